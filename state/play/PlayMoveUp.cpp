// MoveUp's dance-step clock: the steps of the dance set run on their own clock, and each
// dancer dances on only while its player's last measure was good enough.
#include "character/Dancer.h"
#include "state/play/DanceSteps.h"
#include "state/play/MoveUpRules.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "system/FrameClock.h"
#include "system/PasFile.h"

void CStateGameplay::StepMoveUpDance() {
    ILocalTime* clock = FrameClock();
    // A step of no length would step every frame.
    if (measureMs == 0 || clock == nullptr ||
        !clock->IsTimeUp(&sevenLaneStartClock, measureMs, 1)) {
        return;
    }
    ++stepIndex;
    if (danceSet == nullptr) {
        return;
    }
    const play::MoveUpStep step = play::MoveUpStepOf(*danceSet, stepIndex, measureMs);
    if (!step.found) {
        return;
    }
    for (uint8_t place = 0; place < kPlayers; ++place) {
        const uint8_t d = seatToDancer[place];
        CDancer* dancer = d < kPlayers ? dancers[d] : nullptr;
        if (dancer == nullptr || dancer->dancesThisStep == 0) {
            continue;
        }
        play::DanceGroupFrom(*dancer, danceSet->GetGroup(step.group), step.length,
                             step.fromStart ? 0 : step.seekMs);
        if (replay != nullptr) {
            replay->AddRoutineEvent(static_cast<int32_t>(GetPlayTime()), place, 24,
                                    static_cast<int32_t>(step.group),
                                    static_cast<int32_t>(step.seekMs), step.length);
        }
    }
}
