// A release: long notes held on the lane are graded by how near their end the key came up.
#include <cstdlib>

#include "note/NewNote.h"

// Grades every note held on the lane. Each outcome moves the note out of HOLDING, so neither a
// second release nor CheckMissed grades it again.
void CNewNote::JudgeKeyUp(int lane) {
    if (lane < 0 || lane >= kLaneCount) {
        return;
    }
    if (!IsKeyboard()) {
        // The dance mat grades long notes at their start only.
        if (m_effects) {
            m_effects->EndHeld(static_cast<int8_t>(lane));
        }
        m_releaseMark[lane] = 1;
        return;
    }
    bool gradedWell = false;
    for (std::size_t i = 0; i < m_held.size(); ++i) {
        HeldNote& held = m_held[i];
        // Rolls are counted by strikes in DrumRollStep, so a release ends the search at the first
        // one.
        if (m_subMode == kSubModeDrum && held.rollFlag) {
            break;
        }
        if (held.lane != lane || held.state != HeldNote::HOLDING) {
            continue;
        }
        // Early and late releases are treated alike, as only the size of the distance is used.
        const int32_t d = std::abs(Distance(held.endTick));
        bool failed = false;
        const auto released = [&] {
            held.state = HeldNote::RELEASED;
            PlayPetSound();
            JudgePerfect(lane, 0);
            gradedWell = true;
        };
        // The inner limit itself is excluded, unlike for a press. With the keyboard windows, 4
        // ticks off is a perfect, 5 to 10 cool, 11 to 16 bad and more a miss; the pet can turn the
        // last two into a perfect.
        if (d < m_judgeWindows[WINDOW_INNER] || m_showTime) {
            held.state = HeldNote::RELEASED;
            JudgePerfect(lane, 0);
            gradedWell = true;
        } else if (d <= m_judgeWindows[WINDOW_THIRD]) {
            held.state = HeldNote::RELEASED;
            Hit();
            LaneSpark(lane);
            Popup(CNoteEffect::kListCool);
            ReportJudge(lane, GRADE_COOL, 0);
            gradedWell = true;
        } else if (d <= m_judgeWindows[WINDOW_SECOND]) {
            if (PetCheck()) {
                released();
            } else {
                held.state = HeldNote::MISSED_END;
                Break();
                LaneSpark(lane);
                Popup(CNoteEffect::kListBad);
                ReportJudge(lane, GRADE_BAD, 0);
                failed = true;
            }
        } else if (PetCheck()) {
            released();
        } else {
            // Reached for a release far before the end as well as far after it, whatever the state
            // is called.
            held.state = HeldNote::RELEASED_LATE;
            Break();
            Popup(CNoteEffect::kListMiss);
            ReportJudge(lane, GRADE_MISS, 0);
            failed = true;
        }
        // A failed release sounds the start word again, unless another note in this same call was
        // graded well.
        if (failed && !gradedWell) {
            PlayNoteSound(held.startWord, static_cast<int>(held.track));
        }
        if (m_effects) {
            m_effects->EndHeld(static_cast<int8_t>(lane));
        }
    }
}
