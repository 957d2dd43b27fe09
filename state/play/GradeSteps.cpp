/*
 * Applies a judged grade to the dancer's combo, energy and misses. When a count lands on a
 * milestone, its code goes to the screen UI first and then to the delegates, while a sentinel code
 * sends nothing.
 */
#include "state/play/GradeSteps.h"

#include "2DControl/Delegate.h"
#include "character/Dancer.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/play/PlayRules.h"

namespace play {

void GoodGrade(CDancer& d, bool counted, uint32_t lastCombo, CDelegateList& milestones,
               uint8_t display) {
    if (counted) {
        ++d.combo;
        d.UpdateMaxCombo();
    }
    // Both lookups use `lastCombo`, not `d.combo`, so an uncounted grade can still announce a
    // milestone.
    const uint16_t code = ComboCode(lastCombo);
    if (code != kNoCode) {
        CMsg msg;
        msg.ID(4035) << code;
        screenui::Send(msg, 0);
        d.ShowComboEffect(code);
    }
    const uint16_t milestone = ComboMilestone(lastCombo);
    if (milestone != kNoCode) {
        CMsg msg;
        msg.ID(4044) << milestone;
        screenui::Send(msg, 0);
        milestones.Fire2(display, milestone);
    }
}

void LostGrade(CDancer& d, bool counted) {
    if (counted) {
        d.combo = 0;
    }
    // Only a completely full energy is lost; a partly filled one stays.
    if (d.energy == d.maxEnergy) {
        d.energy = 0;
    }
}

void CountMiss(CDancer& d, CDelegateList& milestones, uint8_t display) {
    const uint16_t code = d.AddMisses(1);
    if (code == CDancer::kNoMilestone) {
        return;
    }
    CMsg msg;
    msg.ID(4044) << code;
    screenui::Send(msg, 0);
    milestones.Fire2(display, code);
}

} // namespace play
