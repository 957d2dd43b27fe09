// The playing state's judge callbacks, score reports, death check, scoreboard, results and
// message handlers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "2DControl/Control.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/clock/Utilix.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/play/DanceSteps.h"
#include "state/play/GameplayControls.h"
#include "state/play/GradeSteps.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/ScoreFollow.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/AnimPlayer.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/PasFile.h"

namespace {

// ScoreSetText reads colour 0 as "leave the colours alone", so a name colour has to be non-zero to
// take effect. These two go on the own row and on the other rows of the scoreboard.
constexpr uint32_t kOwnNameColour = 0xFFFEFF96u;
constexpr uint32_t kOtherNameColour = 0xFFFFAE11u;
constexpr uint32_t kNameOutline = 0xFFA61B00u;
// OnGradeLife compares this with the item in the local player's function slot 15; without that
// item a positive revive count is not used.
constexpr int32_t kReviveItem = 100889;

// The step, measure and death reports ask this first. When it is false the report is skipped, but
// the local counters and the dance step still move on, so play does not depend on the connection.
bool ScoreConnected() {
    return g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr &&
           g_pKernel->GetNetHandler()->IsConnected();
}

// MoveUp's measure and level bursts stand at a fixed place of the screen: seen from
// (0, 0, -1000) through a frustum of the screen's size, over the interface.
void ScoreScreenBurst(CEft3DHandle& effect, int templateId, const D3DXVECTOR3& at, float scale) {
    // The width and height given to the projection hold at the near plane, 800 from the eye. The
    // plane z = 0 lies 1000 away, so the visible area there is 800 * 1000 / 800 = 1000 wide and
    // 750 high, centred on the origin. A burst at y = -90 therefore stands a little below the
    // middle. The far plane at 1200 leaves 200 of depth on both sides of z = 0.
    D3DXMATRIX view;
    D3DXMATRIX projection;
    const D3DXVECTOR3 eye(0, 0, -1000);
    const D3DXVECTOR3 origin(0, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &origin, &up);
    D3DXMatrixPerspectiveLH(&projection, 800.0f, 600.0f, 800.0f, 1200.0f);
    // The handle is reused from burst to burst, so the one still running is ended before the next
    // starts.
    effect.Stop();
    effect.Start(templateId, at, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(scale, scale, scale),
                 CEft3DHandle::kAlwaysOn, 2, true, &view, &projection);
}

void ScoreSetPending(Ctl2D::CCtlAvtShow* show, int32_t kind, int32_t pet, bool on, bool flag) {
    if (show != nullptr) {
        show->SetPendingObject(kind, pet, on, flag);
    }
}

// A grade's combo: a good one grows it (unless not counted) after the pet's cheer at combos
// past 10 and past 50, and sends its milestones; a lower one ends it.
void ScoreGradeCombo(CDancer& d, uint32_t grade, bool counted, uint32_t lastCombo,
                     Ctl2D::CCtlAvtShow* petShow, CDelegateList& milestones, uint8_t display) {
    // Grades run from 1 (miss) over 2 (bad) and 3 (cool) to 4 (perfect), so this splits off bad
    // and miss. No cheer is asked for on this path; the miss branches of the callers set kind 4
    // themselves.
    if (grade < 3) {
        play::LostGrade(d, counted);
        return;
    }
    // The choice goes by lastCombo, which the caller passes in, and not by the combo GoodGrade is
    // about to grow: 11 to 49 asks for kind 6, 51 and up for kind 5, other values for nothing.
    const int32_t pet = static_cast<int32_t>(d.petKind);
    if (lastCombo > 10 && lastCombo < 50) {
        ScoreSetPending(petShow, 6, pet, 1, 1);
    } else if (lastCombo > 50) {
        ScoreSetPending(petShow, 5, pet, 1, 1);
    }
    play::GoodGrade(d, counted, lastCombo, milestones, display);
}

// Colour 0 changes the text alone, which is how rows are blanked and looker names written. With
// another colour the outline is set along with it.
void ScoreSetText(Ctl2D::CCtlLabel* label, const char* text, uint32_t colour) {
    if (label != nullptr) {
        label->SetText(text);
        if (colour != 0) {
            label->m_textColour = colour;
            label->m_outlineColour = kNameOutline;
        }
    }
}

void ScoreSetNumber(Ctl2D::CCtlNumLabel* num, int32_t v) {
    if (num != nullptr) {
        num->SetValue(v);
    }
}

} // namespace

// ---- judge callbacks

void CStateGameplay::OnJudge(JudgeReport* report) {
    // Judge callback for one note. It logs the grade, hands it to the handler of the mode (team,
    // life or ShowTime gauge) and then checks whether the own dancer's life has just become low.
    const uint32_t grade = report->grade;
    // Stored one lower than judged, so a miss is 0 and a perfect 3. The ShowTime step report sends
    // this log, and SendStepResult empties it afterwards.
    gradeLog.push_back(static_cast<uint8_t>(grade - 1));
    // Taken before the handlers below change the life, because the warning looks for the crossing:
    // 120 to 90 triggers it, 90 to 80 does not.
    const int32_t hpBefore = ownDancer != nullptr ? ownDancer->hp : 0;
    if (gameMode == 1) {
        OnTeamJudge(grade);
    }
    if (gameMode == 0 || gameMode == 2 || gameMode == 5 || gameMode == 6) {
        if (showTime == 0) {
            OnGradeLife(grade);
        } else {
            OnGradeGauge(grade);
        }
    }
    if (spectator != 0 || ownDancer == nullptr) {
        return;
    }
    if (hpBefore >= 100 && ownDancer->hp < 100) {
        // The clock gets a copy of the stamp. The dancer's own stamp is renewed by MarkWarningTime
        // when the voice really plays, so life that swings around 100 cannot repeat the warning
        // within the interval.
        uint32_t stamp = ownDancer->lastWarningTime;
        ILocalTime* clock = FrameClock();
        if (clock != nullptr && clock->IsTimeUp(&stamp, 30001, 0)) {
            m_warningVoice.Open("SE\\VOICE_0012.wav", 0, false, true);
            ownDancer->MarkWarningTime();
        }
    }
}

// Applies one grade to the own dancer in rooms without ShowTime: combo first, then the song
// totals, life, energy and the counts of the current step. The step counts are what SendStepResult
// or SendMeasureResult later reports and clears.
void CStateGameplay::OnGradeLife(uint32_t grade) {
    CDancer* d = ownDancer;
    if (spectator != 0 || d == nullptr) {
        return;
    }
    // In sub-mode 3 single notes neither grow the combo nor change life; OnMeasureJudged counts
    // the combo there, by whole measures.
    const bool moveUp = playSubMode == 3;
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    const uint8_t display = GetDisplayIndex(own);
    const int32_t pet = static_cast<int32_t>(d->petKind);
    ScoreGradeCombo(*d, grade, !moveUp, lastCombo, m_ui->petShow, delegates, display);
    switch (grade) {
    case 4:
        // The song total stops growing once the dancer is out of life, while the step count below
        // still grows. The test stands before AddHp, so it sees the life the note was played with.
        if (d->hp > CDancer::kDeadHp) {
            ++d->perfectCount;
        }
        if (!moveUp) {
            // hpTable runs opposite to the grades: entry 0 is perfect, 1 cool, 2 bad and 3 miss.
            d->AddHp(hpTable[0]);
        }
        d->AddEnergy(2);
        ++stepCounts.perfect;
        break;
    case 3:
        if (d->hp > CDancer::kDeadHp) {
            ++d->coolCount;
        }
        if (!moveUp) {
            d->AddHp(hpTable[1]);
        }
        d->AddEnergy(1);
        ++stepCounts.cool;
        break;
    case 2:
        ++d->badCount;
        if (!moveUp) {
            d->AddHp(hpTable[2]);
        }
        ++stepCounts.bad;
        break;
    // Takes grade 1 and whatever lies outside 2 to 4.
    default: {
        ScoreSetPending(m_ui->petShow, 4, pet, 1, 0);
        play::CountMiss(*d, delegates, display);
        // Sub-mode 4 is spared the miss entry of the table, although its other three entries still
        // apply there.
        if (playSubMode != 3 && playSubMode != 4) {
            d->AddHp(hpTable[3]);
        }
        ++stepCounts.miss;
        break;
    }
    }
    CPlayerInfo* me = screenui::Local();
    // A team fighter has no revive: it goes out with 4014 and 4019.
    if (gameMode != 1 && d->hp <= CDancer::kDeadHp && playSubMode != 3 && playSubMode != 4 &&
        me != nullptr &&
        me->functionItems[15].itemId == kReviveItem && me->reviveCount > 0) {
        // The revive happens on the spot: life goes back to 500 before CheckDeaths can find the
        // dancer at kDeadHp, and the count drops by one without waiting for an answer. OnReviveAck
        // later overwrites the count with the one it receives.
        CMsg msg;
        msg.ID(4074);
        Send(msg, 0);
        d->hp = 500;
        --me->reviveCount;
        screenui::PlaySound(80);
    }
}

// The ShowTime counterpart of OnGradeLife: the grade moves the gauge and leaves life alone.
// Returns the new count of that grade within the current step, or 0 for a spectator or when there
// is no own dancer.
uint32_t CStateGameplay::OnGradeGauge(uint32_t grade) {
    CDancer* d = ownDancer;
    if (spectator != 0 || d == nullptr) {
        return 0;
    }
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    const uint8_t display = GetDisplayIndex(own);
    const int32_t pet = static_cast<int32_t>(d->petKind);
    ScoreGradeCombo(*d, grade, true, lastCombo, m_ui->petShow, delegates, display);
    // Indexed by the grade after it is clamped to 1 to 4, so entry 0 just fills the place: miss
    // -2, bad -1, cool +1, perfect +2. A grade of 0 counts as a miss here. While the own ShowTime
    // dance runs, the gauge stands still.
    static constexpr int32_t kGauge[5] = {0, -2, -1, 1, 2};
    if (showTimeActive == 0) {
        d->AddGauge(kGauge[std::min<uint32_t>(std::max<uint32_t>(grade, 1), 4)]);
    }
    switch (grade) {
    case 4:
        if (d->hp > CDancer::kDeadHp) {
            ++d->perfectCount;
        }
        return ++stepCounts.perfect;
    case 3:
        if (d->hp > CDancer::kDeadHp) {
            ++d->coolCount;
        }
        return ++stepCounts.cool;
    case 2:
        ++d->badCount;
        return ++stepCounts.bad;
    default: {
        ScoreSetPending(m_ui->petShow, 4, pet, 1, 0);
        play::CountMiss(*d, delegates, display);
        return ++stepCounts.miss;
    }
    }
}

// May be called repeatedly. noteStarted is set on each call, while songMarkerSeen lets the rest
// through once: the song resumes, the pet preview appears and the companions leave the stage.
void CStateGameplay::OnSongMarker(int, CNewNote*) {
    noteStarted = 1;
    if (songMarkerSeen != 0) {
        return;
    }
    songMarkerSeen = 1;
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->ResumeSong();
    }
    if (gameMode != 6 && m_ui->petShow != nullptr) {
        m_ui->petShow->SetVisible(true);
    }
    for (CDancer* d : dancers) {
        if (d != nullptr && d->GetCompanion() != nullptr) {
            // The smoke is stopped first so that it can start afresh, and the companion leaves the
            // scene before the new puff begins. A companion without a parent has nothing to leave
            // but still gets the puff. RunResultSteps brings companions back for the closing
            // dance.
            d->StopSmokeEffect();
            if (CSceneNode* parent = d->GetCompanion()->GetParent()) {
                parent->RemoveChild(d->GetCompanion());
            }
            d->StartSmokeEffect();
        }
    }
}

// Judges a whole measure, with grades up to 5. From 3 on the dancer dances this step and the burst
// shows; the combo needs a full 5, and any other grade resets it to 0.
void CStateGameplay::OnMeasureJudged(uint32_t measure, uint32_t grade) {
    CDancer* d = ownDancer;
    if (spectator != 0 || d == nullptr) {
        return;
    }
    d->dancesThisStep = grade >= 3 ? 1 : 0;
    if (grade >= 3) {
        ScoreScreenBurst(measureEffect, 83, D3DXVECTOR3(-25, -90, 0), 25.0f);
    }
    const int32_t pet = static_cast<int32_t>(d->petKind);
    if (grade == 5) {
        ++d->combo;
        // lastCombo is tested first, so with lastCombo 9 the pet gets kind 6 even when the combo
        // has just become 10. Kind 5 follows from the next full measure on.
        if (lastCombo >= 3 && lastCombo < 10) {
            ScoreSetPending(m_ui->petShow, 6, pet, 1, 1);
        } else if (d->combo >= 10) {
            ScoreSetPending(m_ui->petShow, 5, pet, 1, 1);
        }
    } else {
        d->combo = 0;
        ScoreSetPending(m_ui->petShow, 4, pet, 1, 0);
    }
    ++measureReports;
    // Goes last, since the report carries the combo as it was just changed.
    SendMeasureResult(measure, static_cast<uint8_t>(grade));
}

// ---- score reports

void CStateGameplay::SendReady() {
    // Message 4027 is sent with its id alone; nothing is written into it.
    CMsg msg;
    msg.ID(4027);
    Send(msg, 0);
}

// Moves the other dancers to the step the local player has just entered. SendStepResult calls it
// after raising stepIndex, and the queues it reads are filled by OnPlayerScoreNormal with pairs of
// step and dance value.
void CStateGameplay::StepOthers() {
    // Right after the pet set wrapped back, what the others queued before the wrap lies
    // ahead of the local step and would block their queues for good.
    const bool wrapped = petLoops != 0 && g_pRoomMgr != nullptr && g_pRoomMgr->mode == 6;
    for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
        CDancer* d = dancers[i];
        if (i == ownDisplayIndex || d == nullptr || danceSet == nullptr) {
            continue;
        }
        // A report on group n is queued for step n + 2, so steps 0 and 1 can have no queue entry.
        // Those two groups are started directly for the others.
        if (stepIndex < 2) {
            if (stepIndex < GroupCount()) {
                play::StartGroup(*d, *danceSet, stepIndex);
            }
            continue;
        }
        // A dancer in its ShowTime dance takes no queued step and keeps its flag.
        if (d->queuedSteps != 1 || otherShowTimeActive[i] != 0) {
            continue;
        }
        auto& queue = stepQueues[i];
        // After a wrap stepIndex is 4, so an entry for step 40 left from the previous round is
        // thrown out wherever it stands in the queue. Without a wrap the order is rising, and
        // dropping passed steps from the front is enough.
        if (wrapped) {
            std::erase_if(queue, [this](const auto& entry) { return entry.first > stepIndex; });
        } else {
            while (!queue.empty() && queue.front().first < stepIndex) {
                queue.pop_front();
            }
        }
        // An entry for a later step stays queued, and the flag stays set with it, so the dancer is
        // looked at again on the next step. The flag falls once the queue is empty.
        if (!queue.empty() && queue.front().first == stepIndex) {
            d->SetRoutine(danceSet->GetGroup(stepIndex), queue.front().second);
            d->NextStep();
            queue.pop_front();
        }
        if (queue.empty()) {
            d->queuedSteps = 0;
        }
    }
    // Cleared after the loop, because the purge has to reach the queues of all the dancers, and
    // must not be repeated on the following step.
    if (wrapped) {
        petLoops = 0;
    }
}

// Starts the own dancer's next group. OwnNextGroup gets lastStepRate before the new rate replaces
// it, so the dance follows the result of the step before the one just ended. Swapping the two
// would shift it by a step.
void CStateGameplay::StepOwn(float rate) {
    const bool acting = spectator == 0 && ownDancer != nullptr && ownDancer->finishState == 0;
    if (acting && danceSet != nullptr) {
        play::OwnNextGroup(*ownDancer, *danceSet, stepIndex, lastStepRate, showTimeActive != 0);
    }
    if (acting) {
        lastStepRate = rate;
        // The counts are cleared here, at the very end of a step, because SendStepResult needs
        // them for the rate and the report.
        stepCounts.Clear();
    }
}

// Closes a dance step: rate from the counts, report, stepIndex raised, then the others and the own
// dancer moved on. The report must go out before stepIndex changes, and both StepOthers and
// StepOwn expect the new value.
void CStateGameplay::SendStepResult(bool showTimeRoom) {
    const float rate =
        play::StepRate(stepCounts.perfect, stepCounts.cool, stepCounts.bad, stepCounts.miss);
    const uint32_t g = GroupCount();
    if (spectator == 0 && ownDancer != nullptr && ownDancer->finishState == 0) {
        play::ReportedGroup r = play::ReportedGroupOf(danceSet.get(), stepIndex, rate);
        // A pet dance reports no group once its song is over, and wraps back to group 3.
        const bool pet = !showTimeRoom && g_pRoomMgr != nullptr && g_pRoomMgr->mode == 6;
        if (pet && r.ahead) {
            CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
            if (note != nullptr && note->GetState() == CNewNote::STATE_OVER) {
                // The song has run out: the group count itself is sent as the step, with value 0,
                // in place of a real group.
                r.step = g;
                r.value = 0;
            }
        } else if (pet) {
            // The wrap sets 3 and the increment further down makes it 4, the step the dancers then
            // enter. The value is worked out over GroupLength(5) because a receiver queues a
            // report on group 3 for step 3 + 2 = 5. petLoops tells StepOthers to purge its queues.
            stepIndex = 3;
            r.value = play::StepValue(rate, GroupLength(5));
            r.step = 3;
            ++petLoops;
        }
        if (ScoreConnected()) {
            // The two reports differ in what they carry: the ShowTime one has the gauge and the
            // grades of the step, the other one the dancer's life.
            CMsg msg = showTimeRoom
                           ? play::ShowTimeStepReport(r.step, r.value, stepCounts,
                                                      ownDancer->maxCombo,
                                                      static_cast<uint32_t>(ownDancer->gauge),
                                                      gradeLog)
                           : play::StepReport(r.step, r.value, stepCounts, ownDancer->maxCombo,
                                              ownDancer->hp);
            Send(msg, 0);
        }
    }
    // The log covers a single step, so it is emptied even when no report could be sent.
    if (showTimeRoom) {
        gradeLog.clear();
    }
    ++stepIndex;
    // Past the last group there is no length to read, and stepMs keeps the value of the last one.
    if (stepIndex < g) {
        stepMs = GroupValue(stepIndex) * measureMs;
    }
    if (showTimeRoom) {
        // Goes before StepOwn, which hands showTimeActive to OwnNextGroup.
        StartOwnShowTimeDance();
    }
    StepOthers();
    StepOwn(rate);
}

// Closes a measure: reports it, moves the gauge by its counts, shows a level gained and clears the
// counts. Spectators and dancers who have finished are left out.
void CStateGameplay::SendMeasureResult(uint32_t measure, uint8_t grade) {
    CDancer* d = ownDancer;
    if (spectator != 0 || d == nullptr || d->finishState != 0) {
        return;
    }
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    // The measure number comes from the note's position when there is a note, at 192 ticks to the
    // measure and rounded down: tick 400 gives measure 2. The argument is the fallback.
    const uint32_t tickMeasure =
        note != nullptr ? play::PlayTicks(note->GetPosition()) / 192 : measure;
    if (ScoreConnected()) {
        const bool hit =
            play::MeasureHit(stepCounts.perfect, stepCounts.cool, stepCounts.bad, stepCounts.miss);
        // The report carries the gauge as it stood before this measure, since the change is worked
        // out below.
        CMsg msg = play::MeasureReport(tickMeasure, hit, stepCounts, d->combo,
                                       static_cast<uint32_t>(d->gauge), grade);
        Send(msg, 0);
    }
    const uint8_t before = d->GetGaugeLevel();
    const uint32_t wrong = stepCounts.bad + stepCounts.miss;
    // A full gauge loses a flat 100 on a mistake. Otherwise a hit adds 1 and a bad or miss takes
    // 15: six hits and one miss give 6 - 15 = -9. The casts keep that subtraction signed.
    if (d->gauge == d->gaugeMax && wrong != 0) {
        d->AddGauge(-100);
    } else {
        d->AddGauge(static_cast<int32_t>(stepCounts.perfect + stepCounts.cool) -
                    15 * static_cast<int32_t>(wrong));
    }
    const uint8_t level = d->GetGaugeLevel();
    // The burst shows on a rise and not on a fall. The range test guards the three-entry table; a
    // level above 3 would still play the sound.
    if (level > before) {
        static constexpr int kLevelBursts[3] = {84, 86, 87};
        if (level >= 1 && level <= 3) {
            ScoreScreenBurst(levelEffect, kLevelBursts[level - 1], D3DXVECTOR3(-25, -250, 0),
                             200.0f);
        }
        screenui::PlaySound(137);
    }
    if (playSubMode == 3 && note != nullptr) {
        note->m_moveUpLevel = d->GetGaugeLevel();
    }
    stepCounts.Clear();
}

// Lets through the same four modes for which OnJudge handles life and gauge; a team game (mode 1)
// does not get its deaths from here.
void CStateGameplay::CheckDeathsByMode() {
    if (gameMode == 0 || gameMode == 2 || gameMode == 5 || gameMode == 6) {
        CheckDeaths();
    }
}

// Finds dancers out of life and drives the game-over picture through gameOverShow: 0 not begun, 1
// asked for, 2 running, 3 done. ShowResults waits for 3 before it opens the dialog, so this has to
// be called again and again until then.
void CStateGameplay::CheckDeaths() {
    const auto sendDeath = [this] {
        if (ScoreConnected() && ownDancer != nullptr) {
            CMsg msg =
                play::DeathReport(GroupCount(), stepCounts, ownDancer->maxCombo, playSubMode == 3);
            Send(msg, 0);
        }
        // Cleared even when nothing was sent, so the fallen dancer's last counts are not carried
        // into a later report.
        stepCounts.Clear();
    };
    if (spectator == 0) {
        if (playersAtStart == 1) {
            if (ownDancer != nullptr && ownDancer->hp == CDancer::kDeadHp && gameOverShow == 0) {
                sendDeath();
                roundEnd = 1;
                gameOverShow = 1;
                ownDancer->finishState = 3;
            }
        } else if (roundEnd == 3 && gameOverShow == 0) {
            // roundEnd becomes 3 in the loop further down, so for a player in a shared game the
            // picture is asked for on the call after the last dancer falls. A spectator asks for
            // it in the same call.
            gameOverShow = 1;
        }
    }
    if (playersAtStart > 1 || spectator != 0) {
        uint32_t finished = 0;
        uint32_t present = 0;
        for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
            CDancer* d = dancers[i];
            if (d == nullptr) {
                continue;
            }
            ++present;
            // finishState is the mark that a death has been handled: without that test a dead
            // dancer would add to deadCount and send its report again on each call.
            if (d->hp == CDancer::kDeadHp && d->finishState == 0) {
                if (i == ownDisplayIndex) {
                    sendDeath();
                }
                ++deadCount;
                d->finishState = 1;
            }
            finished += d->finishState != 0 ? 1 : 0;
        }
        // Compares with the dancers still present, not with the number at the start, so players
        // who have left do not hold up the end. With nobody present the round is not ended here.
        if (present > 0 && finished == present) {
            roundEnd = 3;
            if (spectator != 0 && gameOverShow == 0) {
                gameOverShow = 1;
            }
        }
    }
    if (gameOverShow == 1) {
        if (CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr) {
            // The notes are ended at once, when the picture begins rather than when it is over.
            note->SetState(CNewNote::STATE_OVER);
        }
        gameOverFrame = 0;
        gameOverShow = 2;
        screenui::PlaySound(44);
        gameOverClock = FrameTime();
    } else if (gameOverShow == 2) {
        ILocalTime* clock = FrameClock();
        if (clock != nullptr && clock->IsTimeUp(&gameOverClock, 300, 1)) {
            // Counts the frames up from 0: with 5 frames it goes 1, 2, 3, 4, 5 and ends at 5. With
            // gameOverFrames 0 the value stays 0, which already meets the test, so the picture
            // ends on the first tick and the remainder by 0 is avoided.
            gameOverFrame = gameOverFrames != 0 ? gameOverFrame % gameOverFrames + 1 : 0;
            if (gameOverFrame >= gameOverFrames) {
                gameOverShow = 3;
            }
        }
    }
    // Applies while some have fallen and others still dance. Once as many are dead as there are
    // players, the game-over path takes over.
    if (deadCount > 0 && static_cast<uint32_t>(deadCount) < playerCount) {
        FinishDeadDancers();
    }
}

// ---- end of the song

bool CStateGameplay::CheckLevelMission() {
    // Collects the own dancer's totals and the room's settings for LevelMissionDone, which
    // decides. Without an own dancer, as for a spectator, the mission counts as not done.
    if (ownDancer == nullptr) {
        return false;
    }
    const CPlayerInfo* me = screenui::Local();
    play::MissionInput in;
    in.level = me != nullptr ? me->level : 0;
    in.songLevel = songLevelValue;
    in.speed = g_pRoomMgr != nullptr ? g_pRoomMgr->roomKind : 0;
    // The rates are asked for when at least one note was judged; with no notes both are 0.
    const bool judged = ownDancer->perfectCount + ownDancer->coolCount + ownDancer->badCount +
                            ownDancer->missCount !=
                        0;
    in.rate = judged ? ownDancer->GetPerfectCoolRate() : 0.0f;
    in.perfectRate = judged ? ownDancer->GetPerfectRate() : 0.0f;
    in.maxCombo = ownDancer->maxCombo;
    in.missCount = ownDancer->missCount;
    in.gameMode = gameMode;
    in.teamLayout = g_pRoomMgr != nullptr ? g_pRoomMgr->teamLayout : 0;
    in.subMode = playSubMode;
    // The lobbies keep both counts: the friend list's and the bag's slots 200 to 399.
    in.friendCount = g_pUserMgr != nullptr ? g_pUserMgr->friendCount : 0;
    in.bagCount = g_pUserMgr != nullptr ? g_pUserMgr->bagSlotItemCount : 0;
    return play::LevelMissionDone(in);
}

// Can be called repeatedly; resultsShown lets it act once. A song danced to its end starts the
// closing steps, and a finished game-over picture opens the dialog directly. While the picture is
// asked for or running (1 or 2) nothing happens and resultsShown stays 0, so a later call tries
// again.
void CStateGameplay::ShowResults() {
    if (resultsShown != 0) {
        return;
    }
    if (gameOverShow == 0) {
        resultsShown = 1;
        resultStep = 1;
        if (showTime != 0) {
            if (auto* energy = m_ui->energyScore) {
                auto* bonus = m_ui->energyBonus;
                // Read before the bonus is sent to 0. The bonus is counted over into the energy
                // score: 300 with a bonus of 40 runs up to 340 while the bonus runs down. The
                // sound is left out when there is nothing to add.
                const int32_t extra = bonus != nullptr ? bonus->m_value : 0;
                energy->AnimateTo(energy->m_value + extra);
                if (bonus != nullptr) {
                    bonus->AnimateTo(0);
                }
                if (extra > 0) {
                    screenui::PlaySound(84);
                }
            }
        }
    } else if (gameOverShow == 3) {
        resultsShown = 1;
        missionDone = CheckLevelMission() ? 1 : 0;
        resultsDialog =
            new CStatisticDlg(static_cast<uint8_t>(gameMode), missionDone, cookyCount);
        resultsDialog->SetSpectator(spectator != 0);
        if (spectator != 0 && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayBgm(-1, 1);
        }
        if (m_ui->win2 != nullptr) {
            m_ui->win2->SetVisible(false);
        }
        // From here to the end of the branch it matches step 6 of RunResultSteps, which opens the
        // same dialog after the closing dance. A change to one is likely to be needed in the
        // other.
        DropEnergyGauge();
        if (g_pRoomMgr != nullptr) {
            g_pRoomMgr->roomMessagesOn = 0;
        }
    }
}

// One closing step per call, by resultStep: 1 tidies up, 4 starts the win and lose clips, 5 waits
// for them, 6 opens the dialog and returns to 0, which is idle. ShowResults sets the 1. Mode 2 has
// its own ending and does not use these steps.
void CStateGameplay::RunResultSteps() {
    if (gameMode == 2) {
        UpdateCoupleEnding();
        UpdateLoverTest();
        return;
    }
    switch (resultStep) {
    case 1:
        if (spectator != 0 && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayBgm(-1, 1);
        }
        resultStep = 4;
        if (gameMode == 5) {
            for (int i = 0; i < 4; ++i) {
                playEffects[i].Stop();
            }
            ShowControl(g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("itemtimer") : nullptr,
                        false);
        }
        if (showTime != 0) {
            // Starts the wait that step 4 keeps, so the last ShowTime moments are not cut off; a
            // stamp of 0 means no wait.
            m_showTimeEnd = FrameTime();
        }
        break;
    case 4: {
        if (m_showTimeEnd != 0 && FrameTime() - m_showTimeEnd < 1000) {
            return;
        }
        if (gameMode == 5 && g_pCameraMgr != nullptr &&
            (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
            // Step 6 ends this list under the same condition. The two have to be kept alike, or
            // the camera would stay in the alternate list.
            g_pCameraMgr->StartAlternateList();
        }
        resultStep = 5;
        // Goes from a place to a display index to the dancer, and gives null for a negative place
        // or one whose dancer has gone.
        const auto dancerAt = [this](int32_t place) -> CDancer* {
            const uint8_t d = place >= 0 ? GetDisplayIndex(static_cast<uint8_t>(place)) : kNone;
            return d < kPlayers ? dancers[d] : nullptr;
        };
        int32_t winner = spotSeat[0];
        if (teamRoom != 0) {
            // The best front spot by score; no dancer counts 0, the earlier spot wins ties.
            uint32_t best = 0;
            for (int k = 0; k < 3; ++k) {
                const CDancer* d = dancerAt(spotSeat[k]);
                const uint32_t score = d != nullptr ? static_cast<uint32_t>(d->score) : 0;
                // The k == 0 part makes the first spot the winner to begin with even at score 0;
                // after that a strictly higher score is needed.
                if (k == 0 || score > best) {
                    best = score;
                    winner = spotSeat[k];
                }
            }
        }
        const uint32_t playTime = GetPlayTime();
        bool ownSounded = false;
        const uint8_t winnerIndex =
            winner >= 0 ? GetDisplayIndex(static_cast<uint8_t>(winner)) : kNone;
        const CDancer* winnerDancer = winnerIndex < kPlayers ? dancers[winnerIndex] : nullptr;
        for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
            CDancer* d = dancers[i];
            if (d == nullptr || d->GetActor() == nullptr) {
                continue;
            }
            // In a team room the dancers with the winner's ringLevel win as well. The winner is
            // excluded, since it is already covered by its index.
            const bool mate = teamRoom != 0 && winnerDancer != nullptr && i != winnerIndex &&
                              d->ringLevel == winnerDancer->ringLevel;
            const bool won = i == winnerIndex || mate;
            // Winners take 35 in mode 5 and 5 elsewhere; losers take 4.
            const uint8_t category = won ? (gameMode == 5 ? 35 : 5) : 4;
            // The last dance step left its own speed: the closing clips play at the plain one.
            if (CAnimPlayer* player = d->GetActor()->GetAnimPlayer()) {
                player->SetSpeed(CAnimPlayer::kSpeed);
            }
            // A pet room's dancer is its pet: the pet's own win or lose clip.
            d->PlayMotionOf(category, 255, gameMode == 6 ? d->petKind : 0);
            if (gameMode != 6 && d->GetCompanion() != nullptr) {
                play::PlayCompanionAction(*d, won ? 5 : 4, 0);
            }
            AddDancerMotionEvent(playTime, static_cast<uint8_t>(i), category, 255);
            if (mate) {
                AddDancerMotionEvent(playTime, static_cast<uint8_t>(i), 5, 255);
            }
            d->resting = 0;
            if (d == ownDancer) {
                screenui::PlaySound(won ? 13 : 14);
                ownSounded = true;
            }
            if (won) {
                d->ShowFinishedEffect();
            }
            // The pet comes back beside its player for the closing dance, in a puff.
            if (gameMode != 6 && d->GetCompanion() != nullptr) {
                d->StopSmokeEffect();
                play::QueueAtFront(d->GetCompanion());
                d->StartSmokeEffect();
                petSmokeOnView = 0;
            }
        }
        if (m_ui->petShow != nullptr) {
            m_ui->petShow->SetVisible(false);
        }
        // The own win or lose sound was not played, because the own dancer is gone or has no
        // actor, so the music call stands in for it. Spectators had theirs in step 1.
        if (!ownSounded && spectator == 0 && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayBgm(-1, 1);
        }
        break;
    }
    case 5:
        for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
            CDancer* d = dancers[i];
            // An index without a dancer or actor counts as ended; otherwise resultDoneCount could
            // not reach playerCount and the results would not come.
            const bool ended = d == nullptr || d->GetActor() == nullptr ||
                               (d->GetActor()->GetMotionFlags() & 1) == 0;
            // One bit per display index makes sure a dancer is counted once, though its clip stays
            // ended on later calls. With three dancers the mask grows to 1 + 2 + 4 = 7.
            if (ended && (m_stepsPlayed & (1u << i)) == 0) {
                m_stepsPlayed = static_cast<uint8_t>(m_stepsPlayed | (1u << i));
                if (d != nullptr) {
                    d->PlayIdle();
                }
                ++resultDoneCount;
            }
        }
        // Not a test for equality: playerCount can drop in OnPlaceLeftAck while those already
        // counted stay counted.
        if (resultDoneCount >= playerCount) {
            resultStep = 6;
        }
        break;
    case 6:
        if (gameMode == 5 && g_pCameraMgr != nullptr &&
            (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
            g_pCameraMgr->EndAlternateList();
        }
        resultStep = 0;
        missionDone = CheckLevelMission() ? 1 : 0;
        resultsDialog =
            new CStatisticDlg(static_cast<uint8_t>(gameMode), missionDone, cookyCount);
        resultsDialog->SetSpectator(spectator != 0);
        if (m_ui->win2 != nullptr) {
            m_ui->win2->SetVisible(false);
        }
        DropEnergyGauge();
        if (g_pRoomMgr != nullptr) {
            g_pRoomMgr->roomMessagesOn = 0;
        }
        break;
    default:
        break;
    }
}

// ---- scoreboard

void CStateGameplay::RefreshScoreboard() {
    // When the couple scoreboard reports false, mode 2 falls through to the ordinary one.
    if (gameMode == 2 && RefreshCoupleScoreboard()) {
        return;
    }
    play::BoardInput in;
    in.players = std::min<uint32_t>(playerCount, kPlayers);
    for (uint32_t i = 0; i < in.players; ++i) {
        in.scores[i] = dancers[i] != nullptr ? static_cast<uint32_t>(dancers[i]->score) : 0;
        in.teams[i] = dancers[i] != nullptr ? dancers[i]->ringLevel : 0;
    }
    // spotList holds places, but ComputeBoard works with display indices, so they are translated
    // through seatToDancer. An unset spot becomes kNoIndex.
    for (int k = 0; k < 3; ++k) {
        in.spots[k] =
            spotList[k] >= 0 && spotList[k] < kPlayers ? seatToDancer[spotList[k]] : play::kNoIndex;
    }
    in.teamRoom = teamRoom;
    board = play::ComputeBoard(in);
    // ComputeBoard may change the flag, and the result is kept: the next refresh starts from it,
    // and RunResultSteps uses it to choose the winner.
    teamRoom = board.teamRoom;
    // Saved before the new rows overwrite them, since the icons are refreshed just for dancers
    // whose row differs.
    uint8_t rowsBefore[kPlayers];
    std::copy(resultRow, resultRow + kPlayers, rowsBefore);
    std::copy(board.rows, board.rows + kPlayers, resultRow);
    // Each row's item icon follows its dancer when the rows change.
    for (uint8_t d = 0; gameMode == 5 && d < kPlayers; ++d) {
        if (resultRow[d] != rowsBefore[d]) {
            RefreshItemIcon(d);
        }
    }
    // The whole board is blanked first and then filled from the places still taken, so a player
    // who left does not linger in a row that nobody takes over.
    for (int r = 0; r < kPlayers; ++r) {
        ScoreSetText(m_ui->nick[r], "", 0);
        ScoreSetText(m_ui->score[r], "", 0);
        if (auto* bar = m_ui->hpBar[r]) {
            bar->SetPos(0);
            bar->SetVisible(false);
        }
    }
    const CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    for (int p = 0; p < kPlayers; ++p) {
        // Three numberings meet here: the place in the room, the display index of its dancer and
        // that dancer's row on the board. A place missing any of them is passed over and its row
        // stays blank.
        const uint8_t d = seatToDancer[p];
        if (room->places[p] == nullptr || d >= kPlayers || dancers[d] == nullptr ||
            board.rows[d] >= kPlayers) {
            continue;
        }
        const uint8_t row = board.rows[d];
        const uint32_t colour = p == room->ownPlace ? kOwnNameColour : kOtherNameColour;
        const CPlayerInfo* player = room->places[p];
        const char* name =
            gameMode == 6 && player->shownPet != nullptr ? player->shownPet->petName : player->name;
        ScoreSetText(m_ui->nick[row], name, colour);
        char text[16];
        std::snprintf(text, sizeof text, "%d", dancers[d]->score);
        ScoreSetText(m_ui->score[row], text, colour);
    }
    if (spectator == 0) {
        const uint8_t ownRow = ownDisplayIndex < kPlayers ? board.rows[ownDisplayIndex] : kNone;
        if (room->teamLayout == 0) {
            ScoreSetNumber(m_ui->playerCount, static_cast<int32_t>(playerCount));
            ScoreSetNumber(m_ui->myCurRank, ownRow + 1);
        } else {
            int32_t spots = 0;
            // Starts from the own row and is replaced when a spot holds a dancer of the own team
            // with a standing of 0 or more. Standings count from 0: 1 is shown as rank 2.
            int32_t standing = ownRow + 1;
            for (int k = 0; k < 3; ++k) {
                // A spot whose whole team has left holds no dancer and counts for no team.
                const uint8_t d = spotList[k] >= 0 && spotList[k] < kPlayers
                                      ? seatToDancer[spotList[k]]
                                      : kNone;
                if (d >= kPlayers || dancers[d] == nullptr) {
                    continue;
                }
                ++spots;
                if (ownDancer != nullptr && dancers[d]->ringLevel == ownDancer->ringLevel &&
                    board.standing[k] >= 0) {
                    standing = board.standing[k] + 1;
                }
            }
            ScoreSetNumber(m_ui->playerCount, spots);
            ScoreSetNumber(m_ui->myCurRank, standing);
        }
    }
}

// Places from 6 on are lookers. Names fill the labels without gaps: with places 6 and 9 taken,
// labels 0 and 1 are used. The limit of 10 is the size of the label array, and the title hides
// when no name was written.
void CStateGameplay::RefreshLookers() {
    for (Ctl2D::CCtlLabel* looker : m_ui->lookers) {
        ScoreSetText(looker, "", 0);
    }
    int written = 0;
    if (g_pRoomMgr != nullptr) {
        for (int p = 6; p < CRoomMgr::kPlaceCount && written < 10; ++p) {
            if (g_pRoomMgr->places[p] != nullptr) {
                ScoreSetText(m_ui->lookers[written++], g_pRoomMgr->places[p]->name, 0);
            }
        }
    }
    if (m_ui->lookerTitle != nullptr) {
        m_ui->lookerTitle->SetVisible(written > 0);
    }
}

// ---- messages

void CStateGameplay::OnNetMessage(CMsg& msg) {
    // The mode's own handler is asked first and can keep a message from the rest. What remains is
    // handled for modes 0, 2, 5 and 6; an id unknown to the switch goes to OnEveryModeMessage and,
    // if not taken, to OnPlayExtraMessage.
    if (OnModeMessage(msg)) {
        return;
    }
    if (gameMode != 0 && gameMode != 2 && gameMode != 5 && gameMode != 6) {
        return;
    }
    switch (msg.GetID()) {
    case 3007:
        OnPlaceLeftAck(msg);
        // Refreshed after the leaver is removed, because OnPlaceLeftAck changes the display
        // indices the board is built from but does not redraw it.
        RefreshScoreboard();
        break;
    case 4015:
        OnPlayerScoreNormal(msg);
        break;
    case 4018:
        OnResultsAck(msg);
        break;
    case 4028:
        OnStartAck(msg);
        break;
    default:
        if (!OnEveryModeMessage(msg)) {
            OnPlayExtraMessage(msg);
        }
        break;
    }
}

// The return value says whether the id was one of these, not whether the message could be read: a
// handler that drops a malformed one still counts as having taken it.
bool CStateGameplay::OnEveryModeMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2030:
        SetServerTimeInPlay(msg);
        return true;
    case 3006:
        OnLeaveRoomAck(msg);
        return true;
    case 4030:
        OnIgnoredAck(msg);
        return true;
    case 4036:
        OnComboMilestoneAck(msg);
        return true;
    case 4045:
        OnMilestoneAck(msg);
        return true;
    case 4071:
        OnItem100876CountAck(msg);
        return true;
    case 4075:
        OnReviveAck(msg);
        return true;
    default:
        return false;
    }
}

// The meaning depends on playPhase. In phase 1 it prompts the tick map, in phase 2 it brings the
// start time and opens the play screen, and in other phases TakeStartTime turns it away.
void CStateGameplay::OnStartAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnStartAck");
        return;
    }
    if (playPhase == 1) {
        if (sceneReady == 0) {
            SendTickMap(); // the room's picks come back as 4024
        }
        return;
    }
    if (!TakeStartTime(start)) {
        return;
    }
    if (playerCount == 0) {
        SendNobodyPlays();
        return;
    }
    // Leaving phase 2 is what makes a repeated start message harmless to the running game, since
    // TakeStartTime accepts one in phase 2 alone.
    playPhase = 3;
    ShowStartScreen(m_ui->pkGame, true);
    if (g_pCameraMgr != nullptr && g_pRoomMgr != nullptr) {
        const uint32_t list = play::CameraListOf(g_pRoomMgr->sceneId, playersAtStart);
        if (gameMode == 5) {
            g_pCameraMgr->LoadItemCameras(list);
            g_pCameraMgr->LoadSceneCameras(52);
        } else {
            g_pCameraMgr->LoadSceneCameras(list);
            g_pCameraMgr->LoadSceneCameras(9);
        }
        g_pCameraMgr->StartMainList();
        // Comes after StartMainList, so the fixed camera replaces the one the list has chosen.
        if (g_pClientConfig != nullptr && g_pClientConfig->IsFixedView()) {
            m_cameraIndex = 0;
            g_pCameraMgr->ChangeCamera(m_fixedCameras[0].get());
        }
    }
    // The start animations of the room's variant; the song panel waits for them.
    m_panelArmed[0] = 1;
    m_panelArmed[1] = 1;
    // One variant is chosen, in this order: ShowTime wins over the pushByte room, and that wins
    // over sub-mode 4. Other rooms start without an extra animation.
    if (showTime != 0) {
        play::StartPlayEffect("TransShowTime1");
        play::StartPlayEffect("Cirwin1");
        play::StartPlayEffect("Cirwin2");
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(78, true, 0);
        }
    } else if (g_pRoomMgr != nullptr && g_pRoomMgr->pushByte != 0) {
        play::StartPlayEffect("TransFamilyBattle1");
    } else if (playSubMode == 4) {
        play::StartPlayEffect("TransDrum1");
    }
}

// Stores the start time and sends 2031 when the state is waiting for it. It leaves playPhase
// alone: the caller has to move it on.
bool CStateGameplay::TakeStartTime(uint32_t start) {
    if (playPhase != 2) {
        return false; // not waiting for the start
    }
    startTime = start;
    CMsg friends;
    friends.ID(2031);
    Send(friends, 1);
    return true;
}

// Shows the play panel, hides the panel passed in and blanks the rows. Names and scores come back
// with the next RefreshScoreboard. lifeBars false leaves both own bars where they are.
void CStateGameplay::ShowStartScreen(Ctl2D::CCtlBase* otherPanel, bool lifeBars) {
    ShowControl(m_ui->win2, true);
    if (lifeBars) {
        for (Ctl2D::CCtlProgressBar* bar : {m_ui->myHp, m_ui->hpEffect}) {
            if (bar != nullptr) {
                bar->SetPos(1000);
            }
        }
    }
    ShowControl(otherPanel, false);
    for (int i = 0; i < kPlayers; ++i) {
        SetLabel(m_ui->nick[i], "");
        SetLabel(m_ui->score[i], "");
        ShowControl(m_ui->hpBar[i], false);
    }
}

// Takes one place's step result. The score is stored for everyone; counts, life or gauge and the
// dance come from here for the other dancers, while the own dancer has them from the judge
// callbacks.
void CStateGameplay::OnPlayerScoreNormal(CMsg& msg) {
    play::PlaceScore s;
    if (!play::ReadPlaceScore(msg, showTime != 0, playSubMode, &s)) {
        return;
    }
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    const uint8_t d = GetDisplayIndex(s.place);
    CDancer* dancer = d < kPlayers ? dancers[d] : nullptr;
    const bool local = s.place == own;
    // Sub-mode 3 stops after the score: no routine is queued or started. The own dancesThisStep is
    // left out because OnMeasureJudged sets it.
    if (playSubMode == 3) {
        if (dancer != nullptr) {
            dancer->score = static_cast<int32_t>(s.score);
            if (!local) {
                dancer->dancesThisStep = s.grade >= 3 ? 1 : 0;
            }
        }
        RefreshScoreboard();
        if (local) {
            if (auto* num = m_ui->myScore) {
                num->AnimateTo(static_cast<int32_t>(s.score));
            }
        }
        return;
    }
    if (local) {
        if (auto* num = m_ui->myScore) {
            num->AnimateTo(static_cast<int32_t>(s.score));
        }
        // Once the results have begun, ShowResults has counted the bonus over to 0; a late report
        // must not put it back.
        if (showTime != 0 && resultStep == 0 && resultsShown == 0) {
            if (auto* num = m_ui->energyScore) {
                num->AnimateTo(static_cast<int32_t>(s.score));
            }
            if (auto* num = m_ui->energyBonus) {
                num->AnimateTo(static_cast<int32_t>(s.bonus));
            }
        }
    }
    if (!local && dancer != nullptr && s.life > CDancer::kDeadHp) {
        dancer->perfectCount += s.counts[0];
        dancer->coolCount += s.counts[1];
        dancer->badCount += s.counts[2];
        dancer->AddMisses(s.misses);
    }
    const uint32_t g = GroupCount();
    // The g >= 2 test guards the unsigned subtraction, which would wrap for fewer groups. With 10
    // groups, reports on 0 to 7 are recorded, as steps 2 to 9.
    if (replay != nullptr && g >= 2 && s.group < g - 2) {
        CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
        const uint32_t position = note != nullptr ? play::PlayTicks(note->GetPosition()) : 0;
        // Recorded before the life is updated below, so the last argument is the life the dancer
        // had until this report.
        replay->AddStepReport({s.place, static_cast<int32_t>(s.group + 2), position, s.length,
                               static_cast<int32_t>(s.score), s.life, 0},
                              GroupLength(1), dancer != nullptr ? dancer->hp : 0);
    }
    if (dancer != nullptr) {
        dancer->score = static_cast<int32_t>(s.score);
    }
    RefreshScoreboard();
    if (dancer == nullptr || local) {
        return;
    }
    if (showTime != 0) {
        // The same field of the message carries the gauge in ShowTime rooms and the life in the
        // others.
        dancer->gauge = s.life;
    } else {
        dancer->hp = s.life;
    }
    const bool pet = g_pRoomMgr != nullptr && g_pRoomMgr->mode == 6;
    switch (play::SyncOf(s.group, g, stepIndex, pet)) {
    case play::Sync::InStep:
        // The report fits the running step: the routine is set at once and sought to the song's
        // elapsed time, so the dancer joins in the middle. The clock difference is scaled by
        // 0.001: 12500 becomes 12.5.
        dancer->SetRoutine(danceSet->GetGroup(s.group), s.length);
        dancer->SeekRoutine(static_cast<float>(FrameTime() - songStartClock) * 0.001f);
        dancer->syncMark = 2;
        break;
    case play::Sync::Ahead:
        // Kept for later: StepOthers plays it when stepIndex reaches the group plus 2. queuedSteps
        // must be set as well, or the queue is not looked at.
        stepQueues[d].emplace_back(s.group + 2, s.length);
        dancer->queuedSteps = 1;
        dancer->syncMark = 1;
        break;
    case play::Sync::Behind:
        // The report came late, so the routine is set and stepped right away, without a seek.
        dancer->SetRoutine(danceSet->GetGroup(s.group), s.length);
        dancer->NextStep();
        dancer->syncMark = 0;
        break;
    case play::Sync::None:
        break;
    }
}

// Removes a player during play. The display indices stay without a gap: the last dancer moves into
// the free one, and everything stored per index has to move with it. With 4 players and index 1
// leaving, dancer 3 becomes dancer 1. A new array kept per display index needs its move here too.
void CStateGameplay::OnPlaceLeftAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnPlaceLeftAck");
        return;
    }
    // In this replay state the message is ignored entirely, so dancers and places stay as they
    // are.
    if (replay != nullptr && replay->GetState() == CReplay::CLOCK) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr && place == room->ownPlace) {
        ChangeTo(3);
    }
    if (room != nullptr && place < CRoomMgr::kPlaceCount) {
        // The record is the user manager's: the place only forgets it.
        room->places[place] = nullptr;
        RefreshLookers();
    }
    if (replay != nullptr) {
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), place, 1, 0, 0, 0, 0);
    }
    const uint8_t d = GetDisplayIndex(place);
    if (d >= kPlayers || playerCount == 0) {
        return;
    }
    // After the decrement playerCount is also the index of the last dancer, the one that may have
    // to move.
    --playerCount;
    const uint8_t last = static_cast<uint8_t>(playerCount);
    if (dancers[d] != nullptr) {
        if (dancers[d]->finishState == 3) {
            rankingOrder.push_back(dancers[d]->score);
        }
        // ownDancer points to the same object as the array entry, so it is cleared before the
        // delete; the other methods test it for null. The score above is likewise saved while the
        // dancer still exists.
        if (dancers[d] == ownDancer) {
            ownDancer = nullptr;
        }
        // The avatar is taken out of the scene before its dancer is deleted, so the scene graph
        // does not keep it as a child.
        if (dancers[d]->GetAvatar() != nullptr && dancers[d]->GetAvatar()->GetParent() != nullptr) {
            dancers[d]->GetAvatar()->GetParent()->RemoveChild(dancers[d]->GetAvatar());
        }
        delete dancers[d];
        dancers[d] = nullptr;
    }
    m_expressionSets[d] = nullptr; // went with the avatar
    m_expressionFrames[d].clear();
    if (last < kPlayers) {
        // Another's ShowTime, item marks and drum flags go with the dancer that takes the
        // index; the leaver's are dropped.
        const auto carry = [d, last](auto& field, auto none) {
            // When the leaver had the last index itself, nothing moves and the field is just
            // reset. In both cases the last entry ends up empty.
            field[d] = d != last ? field[last] : none;
            field[last] = none;
        };
        carry(otherShowTimeStart, uint8_t{0});
        carry(otherShowTimeEnd, uint8_t{0});
        carry(otherShowTimeMs, uint32_t{0});
        carry(otherShowTimeLevel, kNone);
        carry(otherShowTimeActive, uint32_t{0});
        carry(attackMark, uint8_t{0});
        carry(selfMark, uint8_t{0});
        carry(drumOn, uint8_t{0});
        carry(drumNew, uint8_t{0});
        carry(drumFrom, uint32_t{0});
        carry(drumTo, uint32_t{0});
    }
    if (d != last && last < kPlayers) {
        dancers[d] = dancers[last];
        dancers[last] = nullptr;
        m_expressionSets[d] = m_expressionSets[last];
        m_expressionSets[last] = nullptr;
        std::swap(m_expressionFrames[d], m_expressionFrames[last]);
        m_expressionFrames[last].clear();
        m_expressionFrame[d] = m_expressionFrame[last];
        // The steps already queued for the moved dancer go with it; the leaver's, swapped to the
        // old index, are then thrown away.
        std::swap(stepQueues[d], stepQueues[last]);
        stepQueues[last].clear();
        if (dancers[d] != nullptr) {
            if (auto* tag = m_ui->tags[d]) {
                // Tags belong to the index and not to the dancer, so the name and team colour are
                // written anew for the one that moved in.
                tag->SetText(dancers[d]->name);
                tag->m_textColour = kTeamColours[dancers[d]->ringLevel & 3];
            }
            if (dancers[d] == ownDancer && m_ui->arrows[d] != nullptr) {
                m_ui->arrows[d]->SetVisible(true);
            }
        }
    }
    // The last index is empty now whether or not a dancer moved, so its arrow and tag are hidden
    // in both cases.
    if (last < kPlayers) {
        if (m_ui->arrows[last] != nullptr) {
            m_ui->arrows[last]->SetVisible(false);
        }
        if (m_ui->tags[last] != nullptr) {
            m_ui->tags[last]->SetVisible(false);
        }
    }
    // Continues the example: seats 0, 1, 2, 3 become 0, none, 2, 1. Testing for the leaver first
    // also covers d == last, where the seat must become none.
    for (uint8_t& seat : seatToDancer) {
        if (seat == d) {
            seat = kNone;
        } else if (seat == last) {
            seat = d;
        }
    }
    if (spectator == 0 && room != nullptr && room->ownPlace < kPlayers) {
        // Read again from the table, because the own dancer may have been the one that moved.
        ownDisplayIndex = seatToDancer[room->ownPlace];
    }
}

// Result 0 fades out towards state 3. Any other result closes the message box, and the player
// stays in the game.
void CStateGameplay::OnLeaveRoomAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnLeaveRoomAck");
        return;
    }
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    if (result == 0) {
        nextState = 3;
        g_pZorUIMgr->FadeOut(1000);
    } else {
        g_pZorUIMgr->CloseMessageBox();
    }
}

// Fills the open results dialog. Without the dialog the message is dropped, so it must have been
// opened by ShowResults or RunResultSteps before this arrives.
void CStateGameplay::OnResultsAck(CMsg& msg) {
    if (resultsDialog == nullptr) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    // Tells ReadResults which variant of the message to expect; the fields have to match the
    // room's mode for the rows to be read correctly.
    ResultsLayout layout;
    layout.petDance = gameMode == 6;
    layout.showTime = showTime != 0;
    layout.itemBattle = gameMode == 5;
    layout.moveUp = playSubMode == 3;
    std::vector<ResultRow> rows;
    if (!ReadResults(msg, layout, &rows)) {
        return;
    }
    if (room != nullptr) {
        room->gameStarted = 0;
    }
    resultsDialog->SetRowCount(static_cast<int>(rows.size()));
    // Rows for players without a dancer or a board row go below the others: with 3 players left
    // they take rows 3, 4 and so on.
    uint32_t extraRow = playerCount;
    for (ResultRow& row : rows) {
        // Places past the players are empty.
        if (row.place >= kPlayers || room == nullptr) {
            continue;
        }
        const uint8_t team = room->placeBytesA[row.place];
        if (team == 255) {
            continue;
        }
        CompleteResultRow(row, *room);
        if (gameMode == 6) {
            // The pet layout's rows name the shown pet: its name is the second name.
            const CPlayerInfo* player = room->places[row.place];
            std::snprintf(row.record.partnerName, sizeof row.record.partnerName, "%s",
                          player != nullptr && player->shownPet != nullptr
                              ? player->shownPet->petName
                              : "");
        }
        row.record.onlineTimeMode = row.onlineTimeMode;
        row.record.onlineMinutes = static_cast<int32_t>(row.onlineMinutes);
        // With the flag set, a row stands where the scoreboard has its dancer. Otherwise the rows
        // are gathered by team and placed after the loop, since OrderResults needs them together.
        if (roomNamesFlag != 0) {
            const uint8_t d = GetDisplayIndex(row.place);
            if (d < kPlayers && resultRow[d] < kPlayers) {
                resultsDialog->SetPlayerRow(row, resultRow[d]);
            } else {
                resultsDialog->SetPlayerRow(row, static_cast<int>(extraRow++));
            }
        } else {
            m_teamResults[team & 3].push_back(row);
        }
    }
    if (replay != nullptr) {
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, CReplay::kEndKind, 0, 0, 0, 0);
        if (spectator == 0) {
            replay->StartClock();
        }
    }
    if (roomNamesFlag == 0) {
        int index = 0;
        for (const ResultRow* row : OrderResults(m_teamResults)) {
            ResultRow copy = *row;
            resultsDialog->SetPlayerRow(copy, index++);
        }
    }
}

// The replay records the milestone for whichever place it names. The effect is shown for other
// dancers; the own one is skipped.
void CStateGameplay::OnComboMilestoneAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    const uint16_t code = r.Get<uint16_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnComboMilestoneAck");
        return;
    }
    if (replay != nullptr) {
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), place, 6, 0, 0, 0, code);
    }
    const uint8_t d = GetDisplayIndex(place);
    if (d != ownDisplayIndex && d < kPlayers && dancers[d] != nullptr) {
        dancers[d]->ShowComboEffect(code);
    }
}

void CStateGameplay::OnMilestoneAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    const uint16_t code = r.Get<uint16_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnMilestoneAck");
        return;
    }
    // Codes up to 8 go on to the delegates, which the judge callbacks also use for the own
    // dancer's milestones.
    if (code > 8) {
        r.Warn("CStateGameplay::OnMilestoneAck", "code past the milestones ignored");
        return;
    }
    const uint8_t d = GetDisplayIndex(place);
    if (d != ownDisplayIndex && d != kNone) {
        delegates.Fire2(d, code);
    }
}

void CStateGameplay::OnReviveAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t result = r.Get<uint8_t>();
    uint32_t count = 0;
    // The count is read after a success alone; after a failure the known count stays.
    if (result == 0) {
        r >> count;
    }
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnReviveAck");
        return;
    }
    if (result == 0) {
        if (CPlayerInfo* me = screenui::Local()) {
            // A full replacement, not a difference: it corrects whatever OnGradeLife subtracted in
            // the meantime.
            me->reviveCount = static_cast<int32_t>(count);
        }
    }
}

void CStateGameplay::OnItem100876CountAck(CMsg& msg) {
    CMsgReader r(msg);
    // Read to move on to the count behind it; its value is not used.
    r.Get<uint8_t>();
    const uint32_t count = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnItem100876CountAck");
        return;
    }
    if (CPlayerInfo* me = screenui::Local()) {
        me->item100876Count = static_cast<int32_t>(count);
    }
}

// Both values are read first, so a short message is reported in any phase. They reach the timer
// from phase 4 on and until the results dialog is there.
void CStateGameplay::SetServerTimeInPlay(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t a = r.Get<uint32_t>();
    const uint32_t b = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::SetServerTimeInPlay");
        return;
    }
    if (playPhase >= 4 && resultsDialog == nullptr && g_pKernel != nullptr &&
        g_pKernel->GetNormalTimer() != nullptr) {
        g_pKernel->GetNormalTimer()->SetServerTimeInPlay(a, b);
    }
}

// Has no effect on the game; reading the byte just lets a message that is too short be reported.
void CStateGameplay::OnIgnoredAck(CMsg& msg) {
    CMsgReader r(msg);
    r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnIgnoredAck");
    }
}
