/*
 * Hands a dancer the groups of a dance set and, through StepValue, lets the hit rate set how long
 * the later ones last.
 */
#include "state/play/DanceSteps.h"

#include "character/Dancer.h"
#include "state/play/PlayRules.h"
#include "system/PasFile.h"

namespace play {

void StartGroup(CDancer& d, CPasFile& set, uint32_t group) {
    d.SetRoutine(set.GetGroup(group), set.GetGroupLength(group));
    d.NextStep();
}

void DanceGroupFrom(CDancer& d, PasGroup* group, float length, uint32_t ms) {
    d.SetRoutine(group, length);
    if (ms == 0) {
        d.NextStep();
    } else {
        d.SeekRoutine(static_cast<float>(ms) / 1000.0f);
    }
}

// The count is checked first because the unsigned count - 2 would wrap below two groups. With 10
// groups, step 7 reports step 7 with the length taken from group 9; step 8 reports 10 and 0.
ReportedGroup ReportedGroupOf(const CPasFile* set, uint32_t step, float rate) {
    ReportedGroup r;
    r.step = set != nullptr ? set->GetGroupCount() : 0;
    if (r.step >= 2 && step < r.step - 2) {
        r.ahead = true;
        r.value = StepValue(rate, set->GetGroupLength(step + 2));
        r.step = step;
    }
    return r;
}

void OwnNextGroup(CDancer& d, CPasFile& set, uint32_t step, float lastRate, bool showTimeRuns) {
    if (step >= set.GetGroupCount()) {
        return;
    }
    float value = set.GetGroupLength(step);
    if (step >= 2) {
        value = StepValue(lastRate, value);
    }
    if (!showTimeRuns || step < 2) {
        d.SetRoutine(set.GetGroup(step), value);
        d.NextStep();
    }
}

} // namespace play
