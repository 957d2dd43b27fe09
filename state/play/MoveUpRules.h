// MoveUp's dance-step clock without a screen: which group of the dance set a step of the
// clock falls in, how far a dancer that follows it may dance, and how it takes its place
// in the group.
#pragma once

#include <cstdint>

class CDancer;
class CPasFile;
struct PasGroup;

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

// The dancer dances `group` with a routine `length` seconds long from `ms` into it: at 0
// the group's first step starts as a step of its own, anywhere else the dancer seeks to it.
// The recorded step (a kind-24 event) is played back the same way.
void DanceGroupFrom(CDancer& d, PasGroup* group, float length, uint32_t ms);

} // namespace play
