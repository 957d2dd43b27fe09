// The match's judging: life or gauge per grade, combo and miss milestones, the step
// reports (4014), death and the out animation, the marked notes of the item battle and
// the marked-note tables (4068/4069).
#include <algorithm>
#include <array>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/DanceSteps.h"
#include "state/play/GradeSteps.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/ScoreReport.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/PasFile.h"
#include "system/UIPicMgr.h"

namespace {

// Bytes per round in the 4069 body, the length OnMarkedNotesAck tests before it reads. It has to
// stay in step with the 16-bit words that one table holds.
constexpr uint32_t kMarkedTableBytes = 120;

// The tally's order is the one GradeLife and JudgeShowTime fill: index 0 is grade 4, index 1 grade
// 3, index 2 grade 2, and index 3 takes any other value.
play::StepCounts JudgeCounts(const uint32_t c[4]) {
    play::StepCounts s;
    s.perfect = c[0];
    s.cool = c[1];
    s.bad = c[2];
    s.miss = c[3];
    return s;
}

} // namespace

void CStateGameplayMatch::SetHpTable(int difficulty) {
    play::HpTableOf(difficulty, m_hpTable);
}

// The unsigned difference stays right when the frame clock wraps: a start of 0xFFFFFFF0 and a
// clock of 0x10 give 32. The out pointer may be null.
uint32_t CStateGameplayMatch::GetElapsedTime(uint32_t* out) const {
    const uint32_t t = FrameTime() - m_gameStartTime;
    if (out != nullptr) {
        *out = t;
    }
    return t;
}

// Answers 0 when the round has no step file, as GroupValue and StepCount do. A step count of 0
// then makes a caller's "step < count" test fail, so no group is asked for.
float CStateGameplayMatch::GroupLength(uint32_t step) const {
    const CPasFile* pas = RoundPas(m_currentRound);
    return pas != nullptr ? pas->GetGroupLength(step) : 0.0f;
}

uint32_t CStateGameplayMatch::GroupValue(uint32_t step) const {
    const CPasFile* pas = RoundPas(m_currentRound);
    return pas != nullptr ? pas->GetGroupValue(step) : 0;
}

uint32_t CStateGameplayMatch::StepCount() const {
    const CPasFile* pas = RoundPas(m_currentRound);
    return pas != nullptr ? pas->GetGroupCount() : 0;
}

// The counts cover one step at a time: StepOwnDancer clears them once the step is reported, and
// SendDeathReport clears them after the final one.
void CStateGameplayMatch::ResetGradeCounts() {
    std::fill(std::begin(m_gradeCount), std::end(m_gradeCount), 0u);
}

// ---- judging

void CStateGameplayMatch::OnJudge(JudgeReport* report) {
    if (report != nullptr) {
        JudgeGrade(static_cast<uint8_t>(report->grade));
    }
}

// Logs the grade one lower (4 is kept as 3), then judges by the room's rule: life when m_showTime
// is 0, gauge when it is 1. The log travels with the ShowTime step report.
void CStateGameplayMatch::JudgeGrade(uint8_t grade) {
    m_gradeLog.push_back(static_cast<uint8_t>(grade - 1));
    // Read before judging, because the judging changes the life and WarnLowLife needs both sides
    // of the change. The 0 for a spectator keeps the warning silent.
    const int32_t hpBefore = m_isSpectator != 0 || m_pMyDancer == nullptr ? 0 : m_pMyDancer->hp;
    if (m_showTime == 0) {
        JudgeNormal(grade);
    } else if (m_showTime == 1) {
        JudgeShowTime(grade);
    }
    WarnLowLife(hpBefore);
}

// Warns on the crossing, not on the level: a fall from 105 to 95 qualifies, a further one from 95
// to 90 does not.
void CStateGameplayMatch::WarnLowLife(int32_t hpBefore) {
    CDancer* d = m_pMyDancer;
    if (m_isSpectator != 0 || d == nullptr || hpBefore < 100 || d->hp >= 100) {
        return;
    }
    // A dancer who hovers around 100 crosses it again and again, so the voice is held to one play
    // in 30 seconds.
    if (FrameTime() - d->lastWarningTime > 30000) {
        m_sound.Open("SE\\VOICE_0012.wav", 0, false, false);
        d->MarkWarningTime();
    }
}

void CStateGameplayMatch::JudgeNormal(uint8_t grade) {
    CDancer* d = m_pMyDancer;
    if (m_isSpectator != 0 || d == nullptr) {
        return;
    }
    // m_myDancerIndex can be kNone after the own place has lost its dancer, so the bound has to be
    // tested before the array is read.
    const bool attacked = m_myDancerIndex < kPlaces && m_attackItemOf[m_myDancerIndex] != 0;
    if (attacked) {
        ++m_attackNotes;
    }
    // While an attack item lies on the own dancer, every note raises m_attackNotes, but only
    // grades 3 and 4 raise m_attackHits; the two together give a hit ratio.
    if (grade >= 3 && attacked) {
        ++m_attackHits;
    }
    GradeCombo(*d, grade);
    // In a match the perfect count sums the bonus the score rows report, not perfects.
    CountGrade(*d, grade, false);
    GradeLife(*d, grade);
}

// With perfects false a grade 4 changes no counter here, since OnScoreBoardAck adds the reported
// bonus to that same field. Any value outside 2 to 4 counts as a miss.
void CStateGameplayMatch::CountGrade(CDancer& d, uint8_t grade, bool perfects) {
    switch (grade) {
    case 4:
        if (perfects) {
            ++d.perfectCount;
        }
        break;
    case 3:
        ++d.coolCount;
        break;
    case 2:
        ++d.badCount;
        break;
    default:
        MissMilestone();
        break;
    }
}

// Grade g from 1 to 4 uses entry 4 - g of both tables: a 3 adds m_hpTable[1] to the life, gives 1
// energy and raises m_gradeCount[1]. Other values share the miss entry, so no index can run out of
// range.
void CStateGameplayMatch::GradeLife(CDancer& d, uint8_t grade) {
    switch (grade) {
    case 4:
        d.AddHp(m_hpTable[0]);
        d.AddEnergy(2);
        ++m_gradeCount[0];
        break;
    case 3:
        d.AddHp(m_hpTable[1]);
        d.AddEnergy(1);
        ++m_gradeCount[1];
        break;
    case 2:
        d.AddHp(m_hpTable[2]);
        ++m_gradeCount[2];
        break;
    default:
        d.AddHp(m_hpTable[3]);
        ++m_gradeCount[3];
        break;
    }
}

// Here the grades move the gauge by +2, +1, -1 and -2 and this method adds no life. A perfect, a
// cool and a miss in a row leave the gauge 1 higher.
void CStateGameplayMatch::JudgeShowTime(uint8_t grade) {
    CDancer* d = m_pMyDancer;
    if (m_isSpectator != 0 || d == nullptr) {
        return;
    }
    GradeCombo(*d, grade);
    // The gauge stands still while the own ShowTime is active, though the grades go on being
    // tallied for the step report.
    const auto gaugeStep = [this, d](int32_t n) {
        if (m_showTimeActive == 0) {
            d->AddGauge(n);
        }
    };
    switch (grade) {
    case 4:
        // A dancer at or below kDeadHp gains no more perfects or cools in the totals. The per-step
        // tally below still counts them.
        if (d->hp > CDancer::kDeadHp) {
            ++d->perfectCount;
        }
        gaugeStep(2);
        ++m_gradeCount[0];
        break;
    case 3:
        if (d->hp > CDancer::kDeadHp) {
            ++d->coolCount;
        }
        gaugeStep(1);
        ++m_gradeCount[1];
        break;
    case 2:
        ++d->badCount;
        gaugeStep(-1);
        ++m_gradeCount[2];
        break;
    default:
        MissMilestone();
        gaugeStep(-2);
        ++m_gradeCount[3];
        break;
    }
}

void CStateGameplayMatch::GradeCombo(CDancer& d, uint8_t grade) {
    if (grade >= 3) {
        // The display combo is clamped first, because a negative one cast to unsigned would turn
        // into a huge combo: -1 would become 4294967295.
        play::GoodGrade(d, true, static_cast<uint32_t>(std::max(m_displayCombo, 0)),
                        m_milestoneEvents, DancerOf(OwnPlace()));
    } else {
        play::LostGrade(d, true);
    }
}

// Tests the dancer itself, so it can be called without a check, and passes the milestone list on
// for the miss count to fire into.
void CStateGameplayMatch::MissMilestone() {
    if (m_pMyDancer != nullptr) {
        play::CountMiss(*m_pMyDancer, m_milestoneEvents, DancerOf(OwnPlace()));
    }
}

// ---- other players' milestones

void CStateGameplayMatch::OnComboAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    const uint16_t level = r.Get<uint16_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnComboAck");
        return;
    }
    // The room mode is tested after the body has been read, so a short message is reported in
    // every mode.
    if (m_roomMode != 0 && m_roomMode != 1 && m_roomMode != 2 &&
        m_roomMode != CRoomMgr::kModeItemBattle) {
        return;
    }
    // Recorded before the own dancer is sorted out below, so the replay also holds the own combo
    // levels.
    if (m_pReplay != nullptr && place < kPlaces) {
        m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), place, 6, 0, 0, 0, level);
    }
    const uint8_t own = OwnPlace();
    // Stays null for the own dancer and for a place without one. Outside mode 1 the dancer indexes
    // are compared, so two places that both map to kNone count as equal and show nothing.
    CDancer* d = nullptr;
    if (m_roomMode == 1) {
        // Dancers by place number: only places that are a dancer index.
        if (place != own && place < m_dancerCount) {
            d = DancerAt(place);
        }
    } else if (DancerOf(place) != DancerOf(own)) {
        d = DancerAt(DancerOf(place));
    }
    if (d != nullptr) {
        d->ShowComboEffect(level);
    }
}

void CStateGameplayMatch::OnMilestoneAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    const uint16_t code = r.Get<uint16_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnMilestoneAck");
        return;
    }
    // The own dancer's milestones are skipped, since GradeCombo and MissMilestone already hand
    // m_milestoneEvents to the local judging and an echo would restart the animation.
    const uint8_t index = DancerOf(place);
    if (index != DancerOf(OwnPlace())) {
        m_milestoneEvents.Fire2(index, code);
    }
}

void CStateGameplayMatch::ShowMilestone(uintptr_t index, uintptr_t code, uintptr_t) {
    // Six dancers, nine codes: anything else names no animation.
    const char* animation = code <= 8 ? play::MilestoneAnimation(static_cast<uint16_t>(code)) : nullptr;
    if (index >= kPlaces || animation == nullptr) {
        return;
    }
    // One start time serves all dancers, so a new milestone for one of them also prolongs the
    // animations already running over the others.
    m_milestoneTime = FrameTime();
    // Emptied first, so that without a picture manager the slot stays empty and
    // StepMilestoneFrames passes over it instead of running the old animation on.
    m_milestoneFrames[index].clear();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(animation, &m_milestoneFrames[index]);
    }
    m_milestoneFrame[index] = 0;
    m_milestoneSizeStep[index] = 0;
}

// ---- step reports

void CStateGameplayMatch::ReportStep() {
    SendStepReport(false);
}

void CStateGameplayMatch::ReportStepShowTime() {
    SendStepReport(true);
}

// Closes the current step and opens the next. The report is built from the old m_stepIndex and the
// finished tally; then the index moves on, the new step gets its duration, and the dancers start
// their next group. StepOwnDancer comes last because it clears the tally.
void CStateGameplayMatch::SendStepReport(bool showTimeRoom) {
    const play::StepCounts counts = JudgeCounts(m_gradeCount);
    const float rate = play::StepRate(counts.perfect, counts.cool, counts.bad, counts.miss);
    const uint32_t g = StepCount();
    // Taken once and reused at the end, so the report and the own dancer's step follow the same
    // answer. A spectator or a finished dancer sends nothing, but the index and the other dancers
    // still move on.
    const bool inPlay = m_isSpectator == 0 && m_pMyDancer != nullptr && m_pMyDancer->finishState == 0;
    if (inPlay) {
        const play::ReportedGroup r = play::ReportedGroupOf(
            RoundPas(m_currentRound), static_cast<uint32_t>(m_stepIndex), rate);
        CMsg msg = showTimeRoom
                       ? play::ShowTimeStepReport(r.step, r.value, counts, m_pMyDancer->maxCombo,
                                                  static_cast<uint32_t>(m_pMyDancer->gauge),
                                                  m_gradeLog)
                       : play::StepReport(r.step, r.value, counts, m_pMyDancer->maxCombo,
                                          m_pMyDancer->hp);
        Send(msg, 0);
        // The log went out whole with this report, so the next one must start empty or its grades
        // would be sent twice.
        if (showTimeRoom) {
            m_gradeLog.clear();
        }
    }
    ++m_stepIndex;
    // After the last step no new duration is computed, though the index still moves past the end.
    // Later users therefore compare it with the group count before they fetch a group.
    if (static_cast<uint32_t>(m_stepIndex) < g) {
        ComputeStepDuration();
    }
    if (showTimeRoom) {
        StartOwnShowTimeDance();
    }
    StepOtherDancers(showTimeRoom);
    StepOwnDancer(rate, inPlay);
}

void CStateGameplayMatch::StartOwnShowTimeDance() {
    // m_showTimeStart is the latch: it is 0 until the dance begins, so later steps of the same
    // ShowTime do not start it again. Levels from 3 up have no routine set here.
    if (m_showTimeActive != 0 && m_showTimeStart == 0 && m_pMyDancer != nullptr &&
        m_gaugeLevel < 3) {
        m_showTimeStart = FrameTime();
        if (CPasFile* set = m_pMyDancer->GetRoutineSet(m_gaugeLevel)) {
            if (set->GetGroupCount() > 0) {
                m_pMyDancer->SetRoutine(set->GetGroup(0),
                                        static_cast<float>(m_showTimeLength / 1000));
                m_pMyDancer->NextStep();
            }
        }
        m_pMyDancer->StartStarEffect();
        if (m_pReplay != nullptr) {
            m_pReplay->AddEventEx(static_cast<int32_t>(GetElapsedTime()), OwnPlace(), 22,
                                  m_gaugeLevel, m_pMyDancer->poseIndex,
                                  static_cast<int32_t>(m_showTimeLength), 0, 0, 0);
        }
    }
}

// Starts the new step for the other dancers from the rates that FollowBoardStep queued. It relies
// on m_stepIndex having been raised already.
void CStateGameplayMatch::StepOtherDancers(bool showTimeRoom) {
    CPasFile* pas = RoundPas(m_currentRound);
    if (pas == nullptr) {
        return;
    }
    const auto step = static_cast<uint32_t>(m_stepIndex);
    for (int i = 0; i < kPlaces; ++i) {
        CDancer* d = m_dancers[i];
        if (i == m_myDancerIndex || d == nullptr) {
            continue;
        }
        // A score for step n is queued for step n + 2, so the earliest queued step is 2. Steps 0
        // and 1 therefore start straight from the step file, without a rate.
        if (step < 2) {
            if (step < pas->GetGroupCount()) {
                play::StartGroup(*d, *pas, step);
            }
            continue;
        }
        // FollowBoardStep sets this flag when it queues a step. Without it the dancer has no
        // queued report and is left as it is.
        if (d->queuedSteps != 1) {
            continue;
        }
        auto& queue = m_remoteSteps[i];
        // Entries for steps already past can no longer be danced in time. They go first, so that
        // the front is this step or a later one.
        while (!queue.empty() && queue.front().step < step) {
            queue.pop_front();
        }
        // The outdated entries were dropped above even for a dancer in its ShowTime, so its queue
        // does not hold old steps when the dance ends.
        const bool dancing = showTimeRoom && m_remoteShowTimeDancing[i] != 0;
        if (dancing) {
            continue; // its ShowTime dance runs on
        }
        if (!queue.empty() && queue.front().step == step && step < pas->GetGroupCount()) {
            d->SetRoutine(pas->GetGroup(step), queue.front().rate);
            d->NextStep();
            queue.pop_front();
        }
        // Turns the flag off with the last entry; the next queued report raises it again.
        if (queue.empty()) {
            d->queuedSteps = 0;
        }
    }
}

void CStateGameplayMatch::StepOwnDancer(float rate, bool inPlay) {
    CPasFile* pas = RoundPas(m_currentRound);
    if (inPlay && pas != nullptr) {
        // m_lastStepRate must be passed before it is replaced below. When step 4 ends, the index
        // is already 5 and the field still holds the rate of step 3, the same two-step delay the
        // other dancers get from their queue.
        play::OwnNextGroup(*m_pMyDancer, *pas, static_cast<uint32_t>(m_stepIndex), m_lastStepRate,
                           m_showTimeActive != 0);
    }
    if (inPlay) {
        m_lastStepRate = rate;
        ResetGradeCounts();
    }
}

// Sends the unfinished step's tally with the round's step count, then clears it so that those
// grades cannot go out again in a step report.
void CStateGameplayMatch::SendDeathReport() {
    if (m_pMyDancer == nullptr) {
        return;
    }
    CMsg msg = play::DeathReport(StepCount(), JudgeCounts(m_gradeCount), m_pMyDancer->maxCombo, false);
    Send(msg, 0);
    ResetGradeCounts();
}

// ---- death

void CStateGameplayMatch::CheckDeath() {
    // MainStep calls this each frame outside a replay. A player who started alone is out at once;
    // with more players the own out animation waits until EveryoneOut has set m_deathState to 3,
    // which this test sees on the following call.
    if (m_isSpectator == 0 && m_pMyDancer != nullptr) {
        if (m_playerCountAtStart == 1) {
            OwnDeathAlone();
        } else if (m_deathState == 3 && m_outState == 0) {
            m_outState = 1;
            m_eliminated = 1;
        }
    }
    // The number of players at the start decides, not the current one, so a match whose other
    // players have left keeps the group rule.
    if (m_playerCountAtStart > 1 || m_isSpectator != 0) {
        MarkNewDeaths();
        uint32_t out = 0, present = 0;
        for (CDancer* d : m_dancers) {
            if (d != nullptr) {
                ++present;
                if (d->finishState != 0) {
                    ++out;
                }
            }
        }
        // Empty slots do not count. Four dancers present need four finish states, and the present
        // > 0 test keeps an empty stage from counting as everyone out.
        if (present > 0 && out == present) {
            EveryoneOut();
        }
    }
    StepOutAnimation();
    // Runs while some, but not all, are dead: states 1 and 2 become 3. MarkNewDeaths counts a
    // dancer only at state 0, so the change cannot count a death twice.
    if (m_deadCount > 0 && m_deadCount < m_dancerCount) {
        MarkDeadDancers();
    }
}

void CStateGameplayMatch::OwnDeathAlone() {
    // Life of -149 is still in play and -150 is out, the limit MarkNewDeaths and FollowCamera use
    // too. The m_outState test lets this run once.
    if (m_pMyDancer->hp < -149 && m_outState == 0) {
        SendDeathReport();
        m_deathState = 1;
        m_outState = 1;
        m_eliminated = 1;
        m_pMyDancer->finishState = 3;
    }
}

// Finds the dancers whose life has just passed the limit. A finish state other than 0 marks those
// already handled, so each death is counted once and the own one is reported once. Returns whether
// the own dancer was among them.
bool CStateGameplayMatch::MarkNewDeaths() {
    bool own = false;
    for (int i = 0; i < kPlaces; ++i) {
        CDancer* d = m_dancers[i];
        if (d == nullptr || d->hp >= -149 || d->finishState != 0) {
            continue;
        }
        if (i == m_myDancerIndex) {
            SendDeathReport();
            own = true;
        }
        ++m_deadCount;
        d->finishState = 1;
    }
    return own;
}

void CStateGameplayMatch::EveryoneOut() {
    m_deathState = 3;
    // A spectator has no own dancer, so CheckDeath's player branch never starts the animation for
    // one; it is started here.
    if (m_isSpectator != 0 && m_outState == 0) {
        m_outState = 1;
        m_eliminated = 1;
    }
}

// m_outState runs from 1 (stop the notes, play the sound) through 2 (show the frames) to 3
// (finished). It depends on m_deathTime being set at the start, from which the first frame is
// timed.
void CStateGameplayMatch::StepOutAnimation() {
    if (m_outState == 1) {
        if (CNewNote* note = RoundNote(m_currentRound)) {
            note->SetState(CNewNote::STATE_OVER);
        }
        m_outFrame = 0;
        m_outState = 2;
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(44, true, 0);
        }
        m_deathTime = FrameTime();
    } else if (m_outState == 2) {
        ILocalTime* clock = FrameClock();
        // Tested before the modulo below, which would otherwise divide by zero.
        if (m_outFrameCount == 0) {
            m_outState = 3; // no animation to show
        } else if (clock != nullptr && clock->IsTimeUp(&m_deathTime, 300, 1)) {
            // With three frames the index goes 0, 1, 2, each held for 300 ms, and on reaching 3
            // the animation ends. Render checks the index against the loaded frames as well.
            m_outFrame = m_outFrame % m_outFrameCount + 1;
            if (m_outFrame >= m_outFrameCount) {
                m_outState = 3;
            }
        }
    }
}

void CStateGameplayMatch::MarkDeadDancers() {
    for (CDancer* d : m_dancers) {
        if (d != nullptr && (d->finishState == 1 || d->finishState == 2)) {
            d->finishState = 3;
        }
    }
}

// ---- item battle marks, readiness and the marked-note tables

void CStateGameplayMatch::OnMarkedNote(int32_t* column) {
    // Takes the item under a marked note in the own row, shows its picture and tells the server.
    // The cell is checked in the room's grid first and then taken from the note, so an item that
    // cannot be shown is not used up.
    if (column == nullptr || m_myDancerIndex >= kPlaces) {
        return;
    }
    const uint8_t row = m_boardRow[m_myDancerIndex];
    CNewNote* note = RoundNote(m_currentRound);
    const CRoomMgr* room = g_pRoomMgr;
    if (row == kNone || note == nullptr || room == nullptr || *column < 0) {
        return;
    }
    // Inside the round's grid only, and only an item the picture tables hold.
    const auto col = static_cast<uint32_t>(*column);
    const uint8_t cell = room->GetRoundGridCell(m_currentRound, row, col);
    // The low six bits hold the item and the top two the slot: 0x83 is item 3 in slot 2. Items 1
    // to 15 and slots 0 to 2 are accepted.
    const uint8_t item = cell & 0x3F;
    const uint8_t slot = cell >> 6;
    if (cell == 0 || item == 0 || item > 15 || slot > 2) {
        return;
    }
    const uint8_t taken = note->TakeRoundItem(row, col, m_currentRound);
    if (taken == 0) {
        return;
    }
    // The byte the note hands over is decoded and checked again, since it, not the grid's copy,
    // picks the picture and goes to the server.
    const uint8_t tItem = taken & 0x3F;
    const uint8_t tSlot = taken >> 6;
    if (tItem == 0 || tItem > 15 || tSlot > 2) {
        return;
    }
    // Fifteen pictures per slot, items counted from 1: slot 2 with item 3 gives 2 * 15 + 3 - 1 =
    // 32, and the highest entry is 44.
    const int entry = tSlot * 15 + tItem - 1;
    const bool lean = room->subMode == 1;
    Show(lean ? m_itemPicsLean[entry] : m_itemPics[entry], true);
    play::StartPlayEffect(m_getItemAlpha[tSlot]);
    play::StartPlayEffect(m_getItemScale[tSlot]);
    if (m_getItemAlpha[tSlot] != nullptr) {
        m_getItemAlpha[tSlot]->SetStopped(true);
    }
    // All three slots are opened before the taken one is closed, so a slot closed by an earlier
    // item opens again and just one stays closed.
    for (uint32_t s = 0; s < 3; ++s) {
        note->SetItemSlotOpen(s, 1);
    }
    note->SetItemSlotOpen(tSlot, 0);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(97 + tSlot, false, 0);
    }
    CMsg msg;
    msg.ID(4062) << row << static_cast<uint8_t>(col) << taken;
    Send(msg, 0);
}

void CStateGameplayMatch::OnSongReady(int, CNewNote*) {
    m_songStarted = 1;
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->ResumeSong();
    }
}

void CStateGameplayMatch::SendReady() {
    CMsg msg;
    msg.ID(4027);
    Send(msg, 0);
}

// Writes a table of the same size for every round, filled with zeros where a round has no notes.
// The tables carry no round number, so their position alone tells the rounds apart.
void CStateGameplayMatch::SendMarkedNotes() {
    CMsg msg;
    msg.ID(4068);
    for (uint8_t r = 0; r < kRounds; ++r) {
        CNewNote* note = RoundNote(r);
        std::array<uint16_t, chart::kMaxMirrorPicks> words{};
        if (note != nullptr) {
            words = note->Chart().MirrorPickWords();
        }
        for (uint16_t w : words) {
            msg << w;
        }
    }
    Send(msg, 1);
}

void CStateGameplayMatch::OnMarkedNotesAck(CMsg& msg) {
    CMsgReader r(msg);
    // Five whole tables or nothing: a short body would overwrite the tables with zeros.
    std::array<std::array<uint16_t, chart::kMaxMirrorPicks>, kRounds> tables{};
    // Fails the reader up front, so a body of 599 bytes, one short of 600, changes nothing. The
    // tables fill local storage and are applied only after the Ok test below.
    if (r.Left() < kMarkedTableBytes * kRounds) {
        r.Fail("shorter than five tables");
    }
    for (auto& table : tables) {
        for (uint16_t& w : table) {
            w = r.Get<uint16_t>();
        }
    }
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnMarkedNotesAck");
        return;
    }
    for (uint8_t round = 0; round < kRounds; ++round) {
        if (CNewNote* note = RoundNote(round)) {
            note->Chart().SetMirrorPickWords(tables[round]);
        }
    }
}
