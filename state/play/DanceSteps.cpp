#include "state/play/DanceSteps.h"

#include "character/Dancer.h"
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

} // namespace play
