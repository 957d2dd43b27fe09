/*
 * Finds the group that holds a step by passing over whole groups, then derives the seek time and
 * allowed length from the steps into it.
 */
#include "state/play/MoveUpRules.h"

#include "system/PasFile.h"

namespace play {

MoveUpStep MoveUpStepOf(const CPasFile& set, uint32_t step, uint32_t stepMs) {
    MoveUpStep out;
    uint32_t first = 0;
    for (uint32_t g = 0; g < set.GetGroupCount(); ++g) {
        const uint32_t count = set.GetGroupValue(g);
        if (count == 0) {
            return out;
        }
        // With groups of 4 and 8 steps, step 6 passes the first and lands 2 steps into the second,
        // so seekMs is 2 x stepMs.
        if (step - first >= count) {
            first += count;
            continue;
        }
        const uint32_t into = step - first;
        out.found = true;
        out.group = g;
        out.seekMs = stepMs * into;
        if (into + 1 == count) {
            out.length = set.GetGroupLength(g) + 0.1f;
        } else if (into > 0) {
            out.length = static_cast<float>(stepMs * (into + 1)) / 1000.0f + 0.1f;
        } else {
            out.length = static_cast<float>(stepMs) / 1000.0f + 0.1f;
            out.fromStart = true;
        }
        return out;
    }
    return out;
}

} // namespace play
