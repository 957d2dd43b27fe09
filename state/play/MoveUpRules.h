// MoveUp's dance-step clock without a screen: which group of the dance set a step of the
// clock falls in, and how far a dancer that follows it may dance.
#pragma once

#include <cstdint>

class CPasFile;

namespace play {

struct MoveUpStep {
    bool found = false; // false past the set, or at a group of no steps
    uint32_t group = 0;
    float length = 0;       // the routine's length (seconds) from the group's start
    uint32_t seekMs = 0;    // where the dancer is placed in it
    bool fromStart = false; // the group's first step: it starts from its beginning
};

// Step `step` (counted from the song's start, stepMs each) against the groups' step counts,
// walked in order. A dancer may dance up to one step past the clock, with 0.1 s to spare.
MoveUpStep MoveUpStepOf(const CPasFile& set, uint32_t step, uint32_t stepMs);

} // namespace play
