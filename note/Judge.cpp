// A press on a lane: the nearest pending note is taken and graded by its distance.
#include <cstdlib>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NewNoteSound.h"

namespace {

constexpr int kSoundMoveUpGood = 133;
constexpr int kSoundMoveUpPerfect = 134;
constexpr int kSoundMoveUpPerfect2 = 135;
constexpr int kSoundMoveUpPerfect4 = 136;
constexpr int kLaneMarkPeriod = 30;

} // namespace

// Only the first miss of a lock acts: it breaks the run, shows the miss and sets m_inputLock, and
// further calls return at once. CheckMissed clears the lock when a measure-lane tap passes
// unplayed. On difficulty 0 it does nothing at all.
void CNewNote::LockMiss() {
    if (m_difficulty != 0 && !m_inputLock) {
        Break();
        Popup(CNoteEffect::kListMiss);
        m_inputLock = 1;
        m_perfectStreak = 0;
        if (!m_stopped) {
            PlayEffect(kSoundMoveUpMiss);
        }
    }
}

// Takes the nearest note off the lane, grades it in one of five ways (masked, move-up measure
// lane, other move-up lanes, show time, ordinary), then updates the long note or lane copy, plays
// the sound and counts a drum-roll strike.
void CNewNote::JudgeKeyDown(int lane, bool withSound) {
    // While locked, presses are dropped before any note is taken, so the pending notes are left
    // for CheckMissed.
    if (g_pRoomMgr && g_pRoomMgr->songLevel != 0 && m_inputLock) {
        return;
    }
    if (lane < 0 || lane >= kLaneCount) {
        return;
    }
    std::vector<PendingNote>& pending = m_pending[lane];
    // With nothing to hit, the key repeats the last word kept for its lane. A drum strike can
    // still count for a running roll, whose start may already have left the list.
    if (pending.empty()) {
        if (withSound && IsKeyboard()) {
            PlayNoteSound(m_laneWord[lane], lane + static_cast<int>(chart::kFirstLaneTrack));
        }
        if (m_subMode == kSubModeDrum) {
            DrumRollStep(lane);
        }
        return;
    }

    // The nearest note, the earlier one on a tie.
    std::size_t best = 0;
    for (std::size_t i = 1; i < pending.size(); ++i) {
        if (std::abs(Distance(pending[i].AbsoluteTick())) <
            std::abs(Distance(pending[best].AbsoluteTick()))) {
            best = i;
        }
    }
    // A copy, since the erase below invalidates references into the list.
    const PendingNote note = pending[best];
    if (!note.drumLong) {
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(best));
    }
    const uint32_t kind = chart::WordKind(note.word);
    // Long ends are graded by JudgeKeyUp or CheckMissed, so a press that lands on one gives no
    // grade and no sound.
    if (kind == chart::kKindLongEnd) {
        return;
    }
    const NoteRecord* record = m_chart.Record(note.measure, note.track);
    const int step = record ? record->StepAt(note.tick) : -1;
    const int32_t serial = step >= 0 ? record->serials[step] : -1;
    const uint32_t mark = static_cast<uint32_t>(step >= 0 ? record->MarkAt(step) : 0);
    // Stored before grading, so the lane takes this note's sound even when the press earns no
    // grade.
    m_laneWord[lane] = note.word;
    const int32_t d = Distance(note.AbsoluteTick());
    const int32_t ad = std::abs(d);
    // The grade goes to the note's track, which is kept apart from the pressed lane: reportLane
    // finds the held note and the grade slot, lane drives the sparks and the pet's perfect.
    const int reportLane = static_cast<int>(note.track) - static_cast<int>(chart::kFirstLaneTrack);
    const bool longPart = kind == chart::kKindLongStart;
    const int32_t outer = m_judgeWindows[WINDOW_OUTER];
    const int32_t second = m_judgeWindows[WINDOW_SECOND];
    const int32_t third = m_judgeWindows[WINDOW_THIRD];
    const int32_t inner = m_judgeWindows[WINDOW_INNER];
    // False means that no grade was given, and it skips the long-note and lane-copy updates below.
    bool judged = true;

    uint8_t* flags = m_chart.NoteFlags(serial);
    // A masked note turns the windows round. With the keyboard's 20 and 16, a press 18 ticks away
    // is a perfect, while one 3 ticks away breaks the run unless the pet check succeeds.
    if (flags && flags[chart::kFlagMasked] && !flags[chart::kFlagMaskedUsed]) {
        if (ad > outer) {
            judged = false;
        } else if (ad > second) {
            Hit();
            ++m_perfectStreak;
            Popup(CNoteEffect::kListPerfect);
            ReportJudge(reportLane, GRADE_PERFECT, 0);
            if (!longPart && m_effects) {
                // There are six receptor columns for the marks, so lanes from 6 up share column 5.
                m_effects->StartLaneMark(m_receptorAnchor[lane < 6 ? lane : 5].x,
                                         m_receptorAnchor[lane < 6 ? lane : 5].y, kLaneMarkPeriod,
                                         static_cast<int8_t>(lane));
            }
            flags[chart::kFlagMaskedUsed] = 1;
            flags[chart::kFlagMasked] = 0;
        } else if (PetCheck()) {
            PlayPetSound();
            Hit();
            ++m_perfectStreak;
            Popup(CNoteEffect::kListPerfect);
            ReportJudge(reportLane, GRADE_PERFECT, 0);
            if (!longPart) {
                LaneSpark(lane);
            }
            flags[chart::kFlagMaskedUsed] = 1;
        } else {
            Break();
            ReportJudge(reportLane, GRADE_MISS, 0);
            Popup(CNoteEffect::kListMiss);
            if (m_effects) {
                m_effects->StartLaneMark(m_receptorAnchor[lane < 6 ? lane : 5].x,
                                         m_receptorAnchor[lane < 6 ? lane : 5].y, kLaneMarkPeriod,
                                         static_cast<int8_t>(lane));
            }
            flags[chart::kFlagMaskedUsed] = 1;
        }
    } else if (m_subMode == kSubModeMoveUp && reportLane == kMeasureLane) {
        m_moveUpJudgeTime = CNoteEffect::Now();
        // Serves presses more than the widest window early, and also those on either side that lie
        // between windows 1 and 2.
        const auto earlyMiss = [&] {
            Break();
            // When the input is already locked, LockMiss has reset the streak and played this
            // sound.
            if (!m_inputLock) {
                m_perfectStreak = 0;
                if (!m_stopped) {
                    PlayEffect(kSoundMoveUpMiss);
                }
            }
            ReportJudge(kMeasureLane, GRADE_MISS, 0);
            Popup(CNoteEffect::kListMiss);
        };
        // With the windows {0, 20, 16, 10, 5, 1}, a distance of 0 to 1 is the best grade, 2 to 5
        // the next, 6 to 10 cool, 11 to 16 bad and 17 to 20 a miss. Beyond 20 an early press is a
        // miss and a late one gets no grade.
        if (ad > m_moveUpWindows[1]) {
            if (d < 0) {
                earlyMiss();
            } else {
                judged = false;
            }
        } else if (ad <= m_moveUpWindows[5]) {
            Hit();
            ++m_perfectStreak;
            MoveUpSparks();
            Popup(CNoteEffect::kListPerfect);
            // The streak already includes this press: 1 plays the plain sound, 2 and 3 the second
            // one, 4 and more the third.
            PlayEffect(m_perfectStreak >= 4   ? kSoundMoveUpPerfect4
                       : m_perfectStreak >= 2 ? kSoundMoveUpPerfect2
                                              : kSoundMoveUpPerfect);
            ReportJudge(kMeasureLane, GRADE_MOVEUP_BEST, 0);
        } else if (ad <= m_moveUpWindows[4]) {
            // Only the best tier keeps the combo here; this one breaks it although it is reported
            // as GRADE_PERFECT.
            Break();
            MoveUpSparks();
            Popup(CNoteEffect::kListMoveUpCool);
            m_perfectStreak = 0;
            PlayEffect(kSoundMoveUpGood);
            ReportJudge(kMeasureLane, GRADE_PERFECT, 0);
        } else if (ad <= m_moveUpWindows[3]) {
            Break();
            MoveUpSparks();
            Popup(CNoteEffect::kListCool);
            m_perfectStreak = 0;
            PlayEffect(kSoundMoveUpGood);
            ReportJudge(kMeasureLane, GRADE_COOL, 0);
        } else if (ad <= m_moveUpWindows[2]) {
            Break();
            Popup(CNoteEffect::kListBad);
            m_perfectStreak = 0;
            PlayEffect(kSoundMoveUpGood);
            ReportJudge(kMeasureLane, GRADE_BAD, 0);
        } else {
            earlyMiss();
        }
    } else if (m_subMode == kSubModeMoveUp) {
        // The sign matters only outside the widest window: 30 ticks late gives no grade, 30 ticks
        // early falls through to the last branch and locks the input.
        if (ad > outer && d > 0) {
            judged = false;
        } else if (ad <= inner) {
            LaneSpark(lane);
            ReportJudge(reportLane, GRADE_PERFECT, mark);
        } else if (ad <= third) {
            LaneSpark(lane);
            ReportJudge(reportLane, GRADE_COOL, mark);
        } else if (ad <= second) {
            LockMiss();
            ReportJudge(reportLane, GRADE_BAD, mark);
        } else {
            LockMiss();
            ReportJudge(reportLane, GRADE_MISS, 0);
        }
    } else if (m_showTime) {
        // In show time the distance plays no part: any press that takes a note is a perfect.
        JudgePerfect(lane, mark);
    } else {
        const bool drum = m_subMode == kSubModeDrum;
        // PlayDrumSound returns at once outside the drum mode, so the other modes share this path.
        const auto perfect = [&] {
            PlayDrumSound(lane, false);
            JudgePerfect(lane, mark);
        };
        const auto miss = [&] {
            Miss();
            ReportJudge(reportLane, GRADE_MISS, 0);
            Popup(CNoteEffect::kListMiss);
        };
        // With the keyboard windows 5, 10, 16 and 20, a press 4 ticks off is a perfect, 8 is cool,
        // 12 is bad and 18 a miss. From the bad band outwards the pet is asked first and can turn
        // the result into a perfect.
        if (ad <= inner) {
            perfect();
        } else if (ad <= third) {
            Hit();
            PlayDrumSound(lane, false);
            LaneSpark(lane);
            Popup(CNoteEffect::kListCool);
            ReportJudge(reportLane, GRADE_COOL, mark);
        } else if (ad <= second) {
            if (PetCheck()) {
                PlayPetSound();
                perfect();
            } else {
                Break();
                Popup(CNoteEffect::kListBad);
                ReportJudge(reportLane, GRADE_BAD, 0);
            }
        } else if (ad <= outer) {
            if (PetCheck()) {
                PlayPetSound();
                perfect();
            } else if (!drum) {
                miss();
            } else {
                // A drum strike in the outermost band that the pet does not help gets no grade,
                // where the other modes give a miss.
                judged = false;
            }
        } else if (PetCheck()) {
            PlayPetSound();
            perfect();
        } else if (d < 0) {
            // Here the press lies beyond every window: early ones are misses, late ones are left
            // ungraded.
            miss();
        } else {
            judged = false;
        }
    }

    bool sound = withSound && IsKeyboard();
    if (judged) {
        if (longPart) {
            HeldNote* held = FindHeld(reportLane, note.measure, note.AbsoluteTick(), false);
            if (held) {
                // The hold depends on the distance and not on the grade given. A start struck 12
                // ticks off and lifted to perfect by the pet is still BROKEN with a third window
                // of 10, so JudgeKeyUp will skip it.
                if (ad > third && !m_showTime) {
                    held->state = HeldNote::BROKEN;
                    sound = false;
                } else {
                    held->state = HeldNote::HOLDING;
                    if (m_effects) {
                        const int column = m_subMode == kSubModeDrum ? 0 : (lane < 6 ? lane : 5);
                        m_effects->StartHeld(m_receptorAnchor[column].x, m_receptorAnchor[column].y,
                                             kSparkPeriod, CNoteEffect::kListHit,
                                             static_cast<int8_t>(lane));
                    }
                }
            }
        } else if (kind == chart::kKindTap) {
            // Must follow ReportJudge, because it copies the grade which that call left in
            // m_lastGrade.
            SetLaneCopyGrade(note.measure, note.track, note.tick, reportLane);
        }
    }
    if (sound) {
        PlayNoteSound(note.word, static_cast<int>(note.track));
    }
    if (judged && note.drumLong) {
        // A graded roll start stays for further strikes, but the miss check must not
        // grade it again once it passes.
        for (PendingNote& same : m_pending[lane]) {
            if (same.measure == note.measure && same.tick == note.tick &&
                same.track == note.track) {
                same.judged = 1;
            }
        }
    }
    if (m_subMode == kSubModeDrum) {
        DrumRollStep(lane);
    }
}

// Counts one strike on the roll at the front of m_held. Strikes are refused once hitsMade reaches
// hitsWanted or the roll is not in the HOLDING state.
void CNewNote::DrumRollStep(int pad) {
    if (m_held.empty()) {
        return;
    }
    HeldNote& roll = m_held.front();
    if (roll.state != HeldNote::HOLDING || !roll.rollFlag || roll.hitsMade >= roll.hitsWanted) {
        return;
    }
    const int32_t position = static_cast<int32_t>(m_position);
    const int32_t end = static_cast<int32_t>(roll.endTick);
    const bool beforeEnd = position < end;
    // Strikes are still taken a little past the end: with an end at 1000 and an outer window of
    // 20, up to position 1020.
    if (!beforeEnd && position > end + m_judgeWindows[WINDOW_OUTER]) {
        return;
    }
    // The first strike may come from any pad. After that, rollKind 1 refuses pad 0 until the end
    // is reached, and rollKind 2 refuses it from the end onwards.
    if (pad == 0 && roll.hitsMade > 0 &&
        ((roll.rollKind == 1 && beforeEnd) || (roll.rollKind == 2 && !beforeEnd))) {
        return;
    }
    Hit();
    if (m_effects) {
        m_effects->StartHit(m_receptorAnchor[0].x, m_receptorAnchor[0].y, 30, CNoteEffect::kListHit,
                            0);
    }
    ++roll.hitsMade;
    PlayDrumSound(pad, true);
}
