// Notes that pass the judge line unplayed: a note still first in its lane once the
// position is more than the outer window past it.
#include "data/RoomMgr.h"
#include "note/NewNote.h"

// Grades the note of one track that has just left the outer window. It looks at a single tick, so
// a note is found only when a call is made for the tick that lies exactly that far past it.
void CNewNote::CheckMissed(int32_t tick, uint32_t track) {
    // With an outer window of 20, tick 1000 looks at 979. A note there is 21 ticks late, while one
    // at 980 can still be hit.
    int32_t behind = tick - m_judgeWindows[WINDOW_OUTER] - 1;
    // Looking back across a short measure the clock jumped: its missing ticks never played.
    if (m_skippedMeasure >= 0 && behind >= 0 && behind / kTicks == m_skippedMeasure &&
        behind % kTicks >= m_skippedFrom) {
        // With a jump from step 96 over 48 ticks, a look back to step 130 is moved to step 82,
        // which was really played.
        behind -= m_skippedTicks;
    }
    if (behind < 0 || track < chart::kFirstLaneTrack) {
        return;
    }
    const uint32_t measure = static_cast<uint32_t>(behind / kTicks);
    const uint32_t s = static_cast<uint32_t>(behind % kTicks);
    const NoteRecord* record = nullptr;
    int step = -1;
    // Also fills in record and step, which are used below only after the lane proved valid.
    const int lane = NoteLaneAt(measure, s, track, record, step);
    if (lane < 0) {
        return;
    }
    std::vector<PendingNote>& pending = m_pending[lane];
    // A note that a press has already taken is no longer at the front, and this comparison keeps
    // it from being graded twice.
    if (pending.empty() || pending.front().measure != measure || pending.front().tick != s ||
        pending.front().track != track) {
        return;
    }
    const PendingNote note = pending.front();
    pending.erase(pending.begin());
    if (note.judged) {
        return; // a struck drum-roll start: graded at its strike
    }

    const uint32_t kind = chart::WordKind(note.word);
    const int noteLane = static_cast<int>(track - chart::kFirstLaneTrack);
    uint8_t* flags = m_chart.NoteFlags(record->serials[step]);
    // Letting a masked note go by is rewarded, the reverse of a press close to it in JudgeKeyDown.
    if (flags && flags[chart::kFlagMasked] && !flags[chart::kFlagMaskedUsed]) {
        // A masked note nobody could see counts as played.
        Hit();
        ReportJudge(noteLane, GRADE_PERFECT, 0);
        ++m_perfectStreak;
        if (kind != chart::kKindLongStart && kind != chart::kKindLongEnd) {
            Popup(CNoteEffect::kListPerfect);
        }
        flags[chart::kFlagMaskedUsed] = 1;
        return;
    }

    if (kind == chart::kKindLongStart) {
        if (HeldNote* held = FindHeld(noteLane, measure, note.AbsoluteTick(), false)) {
            // BROKEN makes JudgeKeyUp ignore the note. On the keyboard its end is still matched
            // below, so a long note never started costs two misses.
            held->state = HeldNote::BROKEN;
        }
        Break();
        Popup(CNoteEffect::kListMiss);
        ReportJudge(noteLane, GRADE_MISS, 0);
        return;
    }
    if (kind == chart::kKindLongEnd) {
        if (!IsKeyboard()) {
            if (m_effects) {
                m_effects->EndHeld(static_cast<int8_t>(noteLane));
            }
            return;
        }
        for (HeldNote& held : m_held) {
            // HOLDING here means that the key is still down after the outer window has passed.
            // Notes already released have another state and are not graded again.
            if (held.lane == noteLane && held.endTick == note.AbsoluteTick() &&
                (held.state == HeldNote::HOLDING || held.state == HeldNote::BROKEN)) {
                ReportJudge(noteLane, GRADE_MISS, 0);
                Break();
                Popup(CNoteEffect::kListMiss);
                held.state = HeldNote::MISSED_END;
                if (m_effects) {
                    m_effects->EndHeld(static_cast<int8_t>(noteLane));
                }
                break;
            }
        }
        return;
    }
    if (kind != chart::kKindTap) {
        return; // kind 1 notes are never missed
    }

    if (m_subMode == kSubModeMoveUp && noteLane == kMeasureLane) {
        // Read once before the lock is cleared. If LockMiss has already acted, its sound and popup
        // are not repeated here.
        const bool locked = m_inputLock != 0;
        if (!locked) {
            m_perfectStreak = 0;
            if (!m_stopped) {
                PlayEffect(kSoundMoveUpMiss);
            }
        }
        ReportJudge(kMeasureLane, GRADE_MISS, 0);
        Break();
        if (m_difficulty != 0 && !locked) {
            Popup(CNoteEffect::kListMiss);
        }
        SetLaneCopyGrade(measure, track, s, kMeasureLane);
        // The unplayed measure note ends the penalty, so presses count again from here on.
        m_inputLock = 0;
        return;
    }
    if (m_subMode == kSubModeMoveUp) {
        // A missed step locks the input, and later presses can be ignored until the measure-lane
        // note has passed.
        LockMiss();
        ReportJudge(noteLane, GRADE_MISS, 0);
        m_laneWord[lane] = note.word;
        return;
    }
    // The pet is asked once per missed tap. On success the note counts as a full perfect with
    // spark and combo, but without its mark.
    if (PetCheck()) {
        PlayPetSound();
        Hit();
        ++m_perfectStreak;
        Popup(CNoteEffect::kListPerfect);
        ReportJudge(noteLane, GRADE_PERFECT, 0);
        LaneSpark(lane);
        if (flags) {
            flags[chart::kFlagMaskedUsed] = 1;
        }
    } else {
        ReportJudge(noteLane, GRADE_MISS, 0);
        Miss();
        Popup(CNoteEffect::kListMiss);
        // The next press on the lane with nothing pending will sound this missed note.
        m_laneWord[lane] = note.word;
    }
    // Comes last because both branches above must have stored their grade through ReportJudge
    // first.
    SetLaneCopyGrade(measure, track, s, noteLane);
}
