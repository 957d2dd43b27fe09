// The stage run's scoring half: the set-up, the own judging with the stage score and the
// opponent's progress, the tug-of-war bar, the stage events, the song's end and the
// stage-end motions.
#include "state/match/StateGameplayMatch_Stage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchScreen.h"
#include "state/match/StageRules.h"
#include "state/play/DanceSteps.h"
#include "state/play/PlayRules.h"
#include "state/play/Replay.h"
#include "system/FrameClock.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"

namespace {

// Runs one stage from set-up to its end motions. StartStage hooks OnJudge to the chart, so each
// judged note updates combo, counts and life, then the own stage score and the opponent's
// progress, which are drawn as one tug-of-war bar. StepStagePlaying drives the chart, and when it
// is done either asks for the next stage or shows the result. UpdateStageEnd then moves through
// its phases one call at a time, using m_stageEndPhase, until the dialog may open.
constexpr int32_t kStageDeadHp = -150;
constexpr int kStageEndSound = 24;
constexpr int kStageWonSound = 13;
constexpr int kStageLostSound = 14;

void StagePlaySound(int index, bool releaseAll, int loop) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(index, releaseAll, loop);
    }
}

// Targets exist for stage indexes 0 to 4; a higher index or no room gives 0.
int32_t StageTarget(uint8_t stage) {
    return g_pRoomMgr != nullptr && stage < 5 ? g_pRoomMgr->StageTargetScores[stage] : 0;
}

} // namespace

void CStateGameplayMatch_Stage::SetUpStage() {
    m_stageSetUp = true;
    m_roundPhase = 2;
    SendReady();
    // The match's set-up builds the scene, the dancers and the recorder.
    SetUpMatch();
    // Has to follow SetUpMatch, which builds the dancers that m_dancerCount stands for.
    m_freeOutSpots = stage::FreeOutSpots(m_dancerCount);
    const uint8_t own = OwnPlace();
    CRoomMgr* room = g_pRoomMgr;
    const auto portrait = [this](Ctl2D::CCtlStatic* control, std::size_t frame) {
        // A frame past the end of the list leaves the control's picture unchanged.
        if (frame < m_portraitFrames.size()) {
            SetPicture(control, m_portraitFrames[frame]);
        }
    };
    if (room != nullptr && room->places[0] != nullptr) {
        // Frames 2-5 are the four costumes; another name leaves the picture as it is.
        for (std::size_t c = 0; c < 4; ++c) {
            if (std::strncmp(room->places[0]->name, CMotionLibrary::kCostumeNames[c],
                             sizeof room->places[0]->name) == 0) {
                portrait(m_portraitR, 2 + c);
            }
        }
    }
    if (room != nullptr && own < kPlaces && room->places[own] != nullptr) {
        // The player's sex value is itself the frame index, below the costume frames that start at
        // 2.
        portrait(m_portraitL, room->places[own]->sex);
    }
    // An own place outside the player places means this client only watches.
    if (own >= kPlaces) {
        m_isSpectator = 1;
        HideWatcherPanels();
    }
}

void CStateGameplayMatch_Stage::StepDancers() {
    // Nobody moves by score here: every dancer only dances its routine.
    DanceWithLeaders();
}

void CStateGameplayMatch_Stage::OnJudge(JudgeReport* report) {
    if (report == nullptr) {
        return;
    }
    CDancer* d = m_pMyDancer;
    // Life is read before JudgeStage because GradeLife changes it there, and WarnLowLife needs the
    // value from before the note.
    const int32_t hpBefore = m_isSpectator != 0 || d == nullptr ? 0 : d->hp;
    JudgeStage(static_cast<uint8_t>(report->grade));
    WarnLowLife(hpBefore);
}

void CStateGameplayMatch_Stage::JudgeStage(uint8_t grade) {
    CDancer* d = m_pMyDancer;
    if (m_isSpectator != 0 || d == nullptr) {
        return;
    }
    // Combo goes first, since the stage score below uses maxCombo with this note already included.
    // Life goes after the counting, so the note that takes life to -150 is still counted and the
    // ones after it are not.
    GradeCombo(*d, grade);
    // A dancer out of life dances on uncounted: its grades still move its life.
    if (d->hp > kStageDeadHp) {
        CountGrade(*d, grade, true);
    }
    GradeLife(*d, grade);
    // Counted even when the dancer is out of life, so the opponent's progress keeps following the
    // chart.
    ++m_judgedNotes;
    // A negative miss total is raised to 0 before the cast; -1 would otherwise become 4294967295
    // misses.
    m_stageScore = stage::StageScore(d->maxCombo, d->perfectCount, d->coolCount, d->badCount,
                                     static_cast<uint32_t>(std::max(d->missTotal, 0)));
    m_opponentProgress =
        stage::OpponentProgress(StageTarget(m_currentRound), m_judgedNotes, m_noteCount);
    UpdateStageProgress();
}

// The chart may be missing: the song still plays, no judge callbacks are hooked and the note count
// becomes 0. Combo is cleared here, the grade counts in ResetStageCounters, which comes last
// because it also redraws the bar.
void CStateGameplayMatch_Stage::StartStage() {
    CNewNote* note = StartRoundChart();
    if (m_pMyDancer != nullptr) {
        m_pMyDancer->combo = 0;
        m_pMyDancer->maxCombo = 0;
    }
    ShowLifeBar();
    SongRecord rec{};
    RoundSong(m_currentRound, &rec);
    // The routine loaded with the song data is danced as it is.
    PlayRoundSong(rec);
    if (note != nullptr) {
        note->m_onJudge.Append(MakeMemberDelegate(this, &CStateGameplayMatch_Stage::OnJudge));
        note->m_onReady.Append(MakeMemberDelegate(static_cast<CStateGameplayMatch*>(this), &CStateGameplayMatch::OnSongReady));
    }
    m_stepUnitMs = ComputeStepUnit(m_currentRound);
    ComputeStepDuration();
    ResetStageCounters();
}

void CStateGameplayMatch_Stage::ResetStageCounters() {
    CNewNote* note = RoundNote(m_currentRound);
    m_noteCount = note != nullptr ? note->GetNoteCount() : 0;
    m_judgedNotes = 0;
    if (m_pMyDancer != nullptr) {
        m_pMyDancer->perfectCount = 0;
        m_pMyDancer->coolCount = 0;
        m_pMyDancer->badCount = 0;
        m_pMyDancer->missTotal = 0;
    }
    m_stageEndMotionsDone = 0;
    // Both sides start even at 1 until the first judged note replaces the two values.
    m_stageScore = 1;
    m_opponentProgress = 1;
    UpdateStageProgress();
}

void CStateGameplayMatch_Stage::UpdateStageProgress() {
    Ctl2D::CCtlProgressBar* me = m_meProgress;
    Ctl2D::CCtlProgressBar* npc = m_npcProgress;
    if (me == nullptr || npc == nullptr || m_progressCenter == nullptr) {
        return;
    }
    // For whole numbers this is the same limit as kStageDeadHp: -150 is dead, -149 is not.
    const bool ownDead = m_pMyDancer != nullptr && m_pMyDancer->hp < -149;
    const stage::TugOfWar t = stage::StageTug(StageTarget(m_currentRound), m_stageScore,
                                              m_opponentProgress, m_noteCount, ownDead);
    // Both bars are hidden first so that just the leading side's choice from StageTug is visible.
    Show(me, false);
    Show(npc, false);
    Ctl2D::CCtlProgressBar* bar = t.opponentBar ? npc : me;
    Show(bar, true);
    bar->m_min = 0;
    bar->m_max = t.rangeMax;
    bar->SetPos(t.position);
    // The marker is placed along the own bar's position and width even while the opponent's bar is
    // the one shown.
    const int32_t width = me->Width();
    m_progressCenter->m_x = static_cast<float>(stage::MarkerX(
        static_cast<int32_t>(me->m_x), width, m_progressCenter->Width(),
        t.percent));
}

// Looks at the front entry alone and fires at most one per call, so entries must be ordered by
// stage and then by falling remaining time. An entry with value 30 waits at 31 and fires at 30 or
// below.
void CStateGameplayMatch_Stage::FireStageEvent(uint32_t remainingSec) {
    if (m_startEntries.empty()) {
        return;
    }
    const StartEntry& front = m_startEntries.front();
    if (front.marker != m_currentRound || remainingSec > front.value) {
        return;
    }
    if (CNewNote* note = RoundNote(m_currentRound)) {
        note->ShowStageEvent(front.extra);
    }
    // Removed even when the stage has no chart, so the entry cannot hold back the next one.
    m_startEntries.erase(m_startEntries.begin());
}

bool CStateGameplayMatch_Stage::StepStagePlaying() {
    if (StepRoundChart()) {
        if (m_eliminated == 0 && m_currentRound + 1 < kRounds && m_stageResultReceived == 0) {
            // The end motions are started only if the request went through; either way the rest of
            // this step is skipped.
            if (RequestNextRound()) {
                m_stageEndPhase = 1;
            }
            return true;
        }
        ShowStageResult();
    }
    BeginRoundSteps();
    if (m_roundPhase == 5) {
        if (m_isSpectator == 0) {
            StepHpDisplay();
        }
        // No ShowTime in a stage run: the stage's own report.
        StepGroupEnd();
    }
    ShowClockRemaining();
    if (m_roundPhase == 5 && g_pSoundMgr != nullptr) {
        FireStageEvent(static_cast<uint32_t>(g_pSoundMgr->GetSongRemaining()));
    }
    return false;
}

// Each path leaves m_roundPhase at 6. With m_outState 0 it plays the end sound and may start the
// end motions, which open the dialog later; with 3 it opens the final dialog at once; other values
// just change the phase.
void CStateGameplayMatch_Stage::ShowStageResult() {
    if (m_stageDlgMade != 0) {
        m_roundPhase = 6;
        return;
    }
    if (m_outState == 0) {
        if (m_stageEndPhase != 0) {
            m_roundPhase = 6;
            return;
        }
        const bool motions = m_roomMode == 0 && m_playerCountAtStart > 1;
        // Once per stage end unless the end motions start again (each start has its sound).
        if (motions || !m_stageEndSoundPlayed) {
            StagePlaySound(kStageEndSound, true, 1);
            m_stageEndSoundPlayed = true;
        }
        if (motions) {
            m_stageEndPhase = 1;
        }
    } else if (m_outState == 3) {
        m_stageDlgMade = 1;
        OpenStageDialog(1);
    }
    m_roundPhase = 6;
}

// The phases run 1, 4, 5, 6, 7 and back to 0, one per call except that 6 repeats until the dancers
// are done. In room mode 0 with a single player the phase is left untouched.
void CStateGameplayMatch_Stage::UpdateStageEnd() {
    if (m_stageEndPhase == 0 || (m_roomMode == 0 && m_playerCountAtStart <= 1)) {
        return;
    }
    switch (m_stageEndPhase) {
    case 1: {
        // A dancer walking to its out spot starts its walk again from here.
        const uint32_t now = FrameTime();
        for (int i = 0; i < kPlaces; ++i) {
            if (m_dancers[i] != nullptr) {
                m_outTimeOf[i] = now;
            }
        }
        m_stageEndPhase = 4;
        break;
    }
    case 4:
        m_stageEndPhase = 5;
        break;
    case 5: {
        m_stageEndPhase = 6;
        m_stageEndMotionsDone = 0;
        m_stageEndMotionsSeen = 0;
        std::vector<uint32_t> scores;
        for (CDancer* d : m_dancers) {
            // Empty places add a 0 so that the result's index still matches the dancer's index.
            scores.push_back(d != nullptr ? static_cast<uint32_t>(d->score) : 0);
        }
        const std::vector<bool> won = stage::StageWinners(
            scores, static_cast<uint32_t>(StageTarget(m_currentRound)));
        bool ownPlayed = false;
        for (int i = 0; i < kPlaces; ++i) {
            CDancer* d = m_dancers[i];
            CAvatar* model = d != nullptr ? d->GetAvatar() : nullptr;
            // Dancers out of life or already out get no end motion; phase 6 counts them at once.
            if (d == nullptr || d->hp <= kStageDeadHp || d->finishState != 0 || model == nullptr) {
                continue;
            }
            const bool win = static_cast<std::size_t>(i) < won.size() && won[static_cast<std::size_t>(i)];
            CMotion* motion = nullptr;
            if (g_pMotionLibrary != nullptr) {
                // Index 0 takes a motion chosen by stage number; the others draw a random one from
                // group 5 for a win or 4 for a loss, the same numbers the replay event stores.
                if (i == 0) {
                    motion = win ? g_pMotionLibrary->GetCostumeMotion(m_currentRound)
                                 : g_pMotionLibrary->GetPairMotion(m_currentRound);
                } else {
                    motion = g_pMotionLibrary->GetRandomMotion(win ? 5 : 4, d->isMale != 0);
                }
            }
            d->ResetMotionSpeed(); // not the last dance step's tempo
            if (motion != nullptr) {
                model->PlayMotion(motion, 0, true, 0, 0);
            }
            if (win && i != 0) {
                d->ShowFinishedEffect();
            }
            if (m_pReplay != nullptr) {
                m_pReplay->AddPlaceEvent(static_cast<int32_t>(GetElapsedTime()),
                                         PlaceOfDancer(i), 13, win ? 5 : 4, 0);
            }
            if (d == m_pMyDancer) {
                StagePlaySound(win ? kStageWonSound : kStageLostSound, false, 0);
                ownPlayed = motion != nullptr;
            }
        }
        // Reached as well when the own dancer was skipped above, not just when no motion was found
        // for it.
        if (!ownPlayed && m_isSpectator == 0 && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayBgm(-1, 1);
        }
        break;
    }
    case 6:
        // Each dancer counts once: an out one at once, the others when their motion ends;
        // then it rests in a looping idle until the dialog (no leftover steps or end pose).
        for (int i = 0; i < kPlaces; ++i) {
            CDancer* d = m_dancers[i];
            CAvatar* model = d != nullptr ? d->GetAvatar() : nullptr;
            if (d == nullptr || (m_stageEndMotionsSeen & (1u << i)) != 0) {
                continue;
            }
            const bool out = d->hp <= kStageDeadHp || d->finishState != 0;
            if (out || model == nullptr || !model->IsMotionPlaying()) {
                // One bit per place in a byte, enough for eight places: with 0 and 2 done the
                // value is 1 + 4 = 5. The bit keeps a dancer from being counted again on the next
                // call.
                m_stageEndMotionsSeen = static_cast<uint8_t>(m_stageEndMotionsSeen | (1u << i));
                ++m_stageEndMotionsDone;
                d->ResetMotionSpeed();
                d->PlayIdleNow();
            }
        }
        // Empty places are never counted, so the total is compared with the number of dancers
        // rather than the number of places.
        if (m_stageEndMotionsDone >= m_dancerCount) {
            m_stageEndPhase = 7;
        }
        break;
    case 7:
        m_stageEndPhase = 0;
        // The pass verdict may have opened this stage's dialog while the motions ran; the flag
        // prevents a second one from replacing it.
        if (m_stageDlgMade == 0 && m_isSpectator == 0) {
            m_stageDlgMade = 1;
            OpenStageDialog(FinalStageDialog() ? 1 : 0);
        }
        break;
    default:
        m_stageEndPhase = 0;
        break;
    }
}
