// ShowTime in play: the level reached from the gauge, the local ShowTime's warnings and end,
// other players' ShowTime dances (4047), and the dispatch of this file family's messages.
#include <algorithm>
#include <cstdio>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/play/GameplayControls.h"
#include "state/play/Replay.h"
#include "state/play/ShowTimeRules.h"
#include "state/play/StateGameplay.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "system/PasFile.h"

namespace {

// Turns the energy gauge into ShowTime levels, runs the local player's ShowTime against the clock
// and plays the other players' dances. StepShowTime drives the own side in phase 5: while no
// ShowTime is active, StepShowTimeLevel reads the level from the gauge, and while one runs it
// writes the gauge back from the time left. StartOwnShowTimeDance has to set showTimeClock before
// that countdown moves. OnShowTimeStartAck stores another dancer's step window, which
// StepShowDances opens and closes as stepIndex passes it. A non-zero gaugeIntroClock leaves the
// gauge to the demonstration in StepShowTimeIntro.
void ShowTimeSound(int entry) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, false, 0);
    }
}

void ShowTimeControl(const char* format, int i, bool shown) {
    // The format takes one int. The longest name built in this way, "EnergyLevel3lean", needs 16
    // characters and the terminator; snprintf would cut a longer one and the lookup would then
    // miss.
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    if (Ctl2D::CCtlBase* c = g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr) {
        c->SetVisible(shown);
    }
}

void SetEnergyBar(int i, int32_t pos) {
    if (auto* bar = PlayControl<Ctl2D::CCtlProgressBar>("EnergyProgress%d", i)) {
        bar->SetPos(pos);
    }
}

void ShowOneControl(const char* name, bool shown) {
    if (Ctl2D::CCtlBase* c = g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr) {
        c->SetVisible(shown);
    }
}

// The energy gauge's effect templates by range and the rectangle its indicator is drawn
// in, as the ShowTime layouts give them.
constexpr int kGaugeTemplates[CEftGauge::kRanges] = {67, 59, 66};
constexpr RECT kGaugeRect{22, 14, 510, 29};
constexpr float kGaugeScale = 100.0f;
constexpr uint32_t kGaugeIntroStepMs = 1200;

} // namespace

void CStateGameplay::CreateEnergyGauge(bool shown) {
    // The old gauge goes first, so a second call replaces it. StepShowTimeIntro uses this to put
    // the indicator back to 0 without a slide.
    DropEnergyGauge();
    energyGauge = std::make_unique<CEftGauge>();
    energyGauge->Init(kGaugeTemplates, kGaugeRect, 0, gaugeLevelValues, kGaugeScale, false);
    energyGauge->m_shown = shown;
    energyGauge->SetValue(0);
}

void CStateGameplay::DropEnergyGauge() {
    if (energyGauge != nullptr) {
        energyGauge->Reset();
        energyGauge.reset();
    }
}

void CStateGameplay::StepMoveUpGauge() {
    if (playSubMode != 3 || spectator != 0 || energyGauge == nullptr) {
        return;
    }
    // Shown while the engine shows a MoveUp page; the Space hint for the first measures.
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    const bool page = note != nullptr && note->m_moveUpPage != 0;
    energyGauge->m_shown = page;
    ShowOneControl("MoveUpSpace", page && measureReports <= 4);
    // Update comes before SetValue, so it works on the value given in the previous call; the gauge
    // read below is taken up one call later.
    energyGauge->Update();
    if (ownDancer != nullptr) {
        energyGauge->SetValue(ownDancer->gauge);
    }
}

void CStateGameplay::RegisterPlayExtras() {
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    if (note == nullptr) {
        return;
    }
    // Appended to the engine's handlers, so it runs beside what else is registered there. Without
    // an engine nothing is registered, so this has to follow the engine's creation.
    note->m_onJudge.Append(MakeMemberDelegate(this, &CStateGameplay::OnItemJudge));
    if (gameMode == 5) {
        note->m_onMarkMode5.Append(MakeMemberDelegate(this, &CStateGameplay::OnItemNoteHit));
    }
}

bool CStateGameplay::OnPlayExtraMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 4024:
        OnTickMapAck(msg);
        return true;
    case 4026:
        OnTurnPlateResult(msg);
        return true;
    case 4047:
        OnShowTimeStartAck(msg);
        return true;
    case 4049:
        OnItemAttackAck(msg);
        return true;
    case 4051:
        OnItemEndAck(msg);
        return true;
    case 4053:
        OnItemSelfAck(msg);
        return true;
    default:
        return OnPlayChatMessage(msg);
    }
}

void CStateGameplay::OnShowTimeStartAck(CMsg& msg) {
    play::ShowTimeStartAck v;
    if (!play::ReadShowTimeStartAck(msg, "CStateGameplay::OnShowTimeStartAck", &v) ||
        v.result != 0) {
        return;
    }
    const uint8_t place = v.place, start = v.first, length = v.steps, level = v.level;
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    const uint8_t d = seatToDancer[place];
    // The own dance is started by StartOwnShowTimeDance, so the server's echo of it is ignored
    // here. An index of kPlayers or more means the seat has no dancer.
    if (place == own || d >= kPlayers || dancers[d] == nullptr) {
        return;
    }
    otherShowTimeStart[d] = start;
    // The end is exclusive: a start of 10 and a length of 8 give 18, and StepShowDances keeps the
    // dance through steps 10 to 17.
    otherShowTimeEnd[d] = static_cast<uint8_t>(start + length);
    const auto target = static_cast<uint32_t>(showTimeDurations[level]);
    // The length in milliseconds is not in the message. It is added up from the step lengths,
    // GroupValue(n) * measureMs, beginning at the step after the start.
    const uint32_t sum =
        play::ShowTimeSpanFrom(start + 1u, target, [this](uint32_t n) {
            return GroupValue(n) * measureMs;
        }).ms;
    otherShowTimeMs[d] = sum;
    // StepShowDances starts a dance when a level is pending and none is active. A zero span sets
    // neither, so it starts nothing by itself.
    if (sum != 0) {
        otherShowTimeActive[d] = 0;
        otherShowTimeLevel[d] = level;
    }
}

void CStateGameplay::StartOwnShowTimeDance() {
    // At the step after the key: the local dancer's ShowTime routine of the level spent.
    if (showTimeActive == 0 || showTimeClock != 0 || ownDancer == nullptr) {
        return;
    }
    showTimeClock = FrameTime();
    if (showTimeClock == 0) {
        showTimeClock = 1; // 0 reads as no ShowTime running
    }
    if (CPasFile* set = ownDancer->GetRoutineSet(showTimeLevel)) {
        // The division is done in integers, so the routine gets whole seconds: 12750 ms gives
        // 12.0.
        ownDancer->SetRoutine(set->GetGroup(0), static_cast<float>(showTimeMs / 1000));
        ownDancer->NextStep();
    }
    ownDancer->StartStarEffect();
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    if (replay != nullptr) {
        // Event 22 opens a ShowTime in the replay, and event 23, written where the dance ends,
        // closes it. The routine index is read after SetRoutine so that it belongs to this dance.
        replay->AddEventEx(static_cast<int32_t>(GetPlayTime()), own, 22, showTimeLevel,
                           static_cast<uint8_t>(ownDancer->GetLastRoutineIndex()),
                           static_cast<int32_t>(showTimeMs), 0, 0, 0);
    }
}

void CStateGameplay::StepShowTimeIntro(uint32_t elapsed) {
    // A pet room has its own intro and no gauge.
    if (showTime == 0 || gameMode == 6 || spectator != 0 || elapsed < 800) {
        return;
    }
    // Latched, because ShowEnergyPanel must not run twice: it moves the score panel by a relative
    // amount and restarts the demonstration.
    if (showTimeIntroShown == 0) {
        showTimeIntroShown = 1;
        ShowEnergyPanel();
    }
    if (elapsed >= 6200) {
        return;
    }
    if (playSubMode == 1) {
        gaugeIntroClock = 0; // the dial has no demonstration
        return;
    }
    if (energyGauge == nullptr) {
        return;
    }
    // Up to the second level, then the full gauge, a step each 1200 ms; then back to 0.
    energyGauge->Update();
    // ShowEnergyPanel sets the step to 1, so the first 1200 ms lead to gaugeLevelValues[1] and the
    // next to gaugeLevelValues[2]. The step is then 3 and the branch below waits for the
    // indicator.
    if (gaugeIntroClock != 0 && gaugeIntroStep < 3 &&
        FrameTimeUp(&gaugeIntroClock, kGaugeIntroStepMs)) {
        energyGauge->SetValue(gaugeLevelValues[gaugeIntroStep]);
        ++gaugeIntroStep;
    }
    if (gaugeIntroClock != 0 && gaugeIntroStep >= 3 &&
        energyGauge->GetDisplayedValue() >= gaugeLevelValues[2]) {
        // Clearing the clock hands the gauge back to StepShowTime, which leaves it alone while the
        // demonstration runs.
        gaugeIntroClock = 0;
        CreateEnergyGauge(true); // empty at once, not over the slide
    }
}

void CStateGameplay::ShowEnergyPanel() {
    Ctl2D::CCtlBase* score =
        g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("ShowTimeScore") : nullptr;
    if (playSubMode == 0) {
        ShowOneControl("WinMyEnergy", true);
        CreateEnergyGauge(true);
    } else if (playSubMode == 1) {
        ShowOneControl("WinMyEnergyLean", true);
        if (auto* turn = dynamic_cast<Ctl2D::CEftCircumgyrate*>(
                g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindEffect("CirShowTimeLean") : nullptr)) {
            turn->Start();
        }
        if (score != nullptr) {
            // A relative shift: each call moves the panel another 250 to the left.
            score->m_x -= 250;
        }
    }
    if (score != nullptr) {
        score->SetVisible(true);
    }
    ShowTimeSound(77);
    gaugeIntroClock = std::max<uint32_t>(FrameTime(), 1); // 0 reads as no demonstration
    gaugeIntroStep = 1;
}

void CStateGameplay::StepLevelFlash(uint32_t now) {
    if (levelFlashClock == 0) {
        return;
    }
    // The flashed level's bar (the first when the level went) fills, or empties on a drop.
    const int bar = levelFlash == kNone ? 1 : levelFlash + 1;
    // Unsigned subtraction stays right when the millisecond clock wraps. 200 ms after the start a
    // rise shows 200 and a drop shows 300; both stop changing at 500.
    const uint32_t since = now - levelFlashClock;
    const auto shown = static_cast<int32_t>(std::min<uint32_t>(since, 500));
    SetEnergyBar(bar, levelFlashMode == 1 ? shown : 500 - shown);
    auto* progress = PlayControl<Ctl2D::CCtlProgressBar>("EnergyProgress%d", bar);
    const auto most = static_cast<uint32_t>(std::max(progress != nullptr ? progress->m_max : 0, 0));
    // The lights change once the bar's own maximum has passed in milliseconds. A missing bar
    // counts as 0, so they change at the first later tick. During a ShowTime the change waits.
    if (showTimeActive != 0 || since <= most) {
        return;
    }
    levelFlashClock = 0;
    // All three levels are put out before the reached one is lit, so a rise or a drop leaves a
    // single level shown. With no level left the space hint stays hidden too.
    for (int i = 1; i <= 3; ++i) {
        ShowTimeControl("EnergyEft%d", i, false);
        ShowTimeControl("EnergyLevel%d", i, false);
    }
    ShowOneControl("space", false);
    if (levelFlash != kNone) {
        ShowTimeControl("EnergyEft%d", levelFlash + 1, true);
        ShowTimeControl("EnergyLevel%d", levelFlash + 1, true);
        ShowOneControl("space", true);
    }
}

void CStateGameplay::StepLeanDial() {
    if (playSubMode != 1 || ownDancer == nullptr) {
        return;
    }
    const play::LeanDial dial = play::LeanDialAt(ownDancer->gauge, ownDancer->GetLevelValue(0),
                                                 ownDancer->GetLevelValue(1),
                                                 ownDancer->GetLevelValue(2));
    if (auto* gauge = PlayControl<Ctl2D::CCtlStatic>("Energylean")) {
        if (m_leanGauge[dial.picture] != 0) {
            gauge->SetAniFrames({m_leanGauge[dial.picture]});
        }
    }
    // The turn starts from the dial's current angle, so it is asked for when the target changes
    // and not again in each frame.
    if (dial.angle != leanDialAngle) {
        leanDialAngle = dial.angle;
        if (auto* turn = dynamic_cast<Ctl2D::CEftCircumgyrate*>(
                g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindEffect("CirShowTimeLean") : nullptr)) {
            turn->SetRotation(static_cast<float>(dial.angle),
                              Ctl2D::CEftCircumgyrate::kCurrentAngle, 1);
        }
    }
}

void CStateGameplay::StepShowTime() {
    if (showTime == 0 || spectator != 0 || gameMode == 5 || gameMode == 6 ||
        ownDancer == nullptr || playPhase != 5) {
        return;
    }
    const uint32_t now = FrameTime();
    // The flash is drawn before the level is tested, so a flash begun in this frame shows from the
    // next one. The gauge comes last because StepShowTimeLevel may rewrite the dancer's value.
    StepLeanDial();
    StepLevelFlash(now);
    StepShowTimeLevel(now);
    if (energyGauge != nullptr && gaugeIntroClock == 0) {
        energyGauge->Update();
        energyGauge->SetValue(ownDancer->gauge);
    }
}

void CStateGameplay::StepShowTimeLevel(uint32_t now) {
    if (showTimeActive == 0) {
        const bool lean = playSubMode == 1;
        const auto leanLights = [](int level, bool shown) {
            ShowTimeControl("X%d", level + 1, shown);
            ShowTimeControl("EnergyLevel%dlean", level + 1, shown);
        };
        if (lean) {
            for (int l = 0; l < 3; ++l) {
                leanLights(l, false);
            }
        }
        // The level reached: the highest whose threshold the gauge has met.
        uint8_t level = kNone;
        // Searched from the top so the highest level wins: with thresholds of 1000, 2500 and 5000,
        // a gauge of 3000 fails l = 2 and stops at l = 1.
        for (int l = 2; l >= 0; --l) {
            if (ownDancer->GetLevelValue(l) <= ownDancer->gauge) {
                level = static_cast<uint8_t>(l);
                break;
            }
        }
        if (level == kNone) {
            if (!lean && levelFlash != kNone) {
                // levelFlash is kNone here, which StepLevelFlash takes as the first bar, and mode
                // 0 empties it. The test of levelFlash keeps the flash from restarting in every
                // frame.
                levelFlashClock = now;
                levelFlash = kNone;
                levelFlashMode = 0;
            }
            if (lean) {
                ShowOneControl("light", false);
            }
        } else if (showTimeLevel != kNone && level < showTimeLevel) {
            // Dropped.
            if (lean) {
                leanLights(level, true);
            } else {
                levelFlashClock = now;
                levelFlash = level;
                levelFlashMode = 0;
            }
        } else if (lean) {
            leanLights(level, true);
            ShowOneControl("light", true);
            // showTimeLevel still holds the level of the previous pass, so the sound plays on the
            // rise and not while the level is held.
            if (showTimeLevel == kNone || level > showTimeLevel) {
                ShowTimeSound(79);
            }
        } else if ((levelFlash == kNone || level > levelFlash) && energyGauge != nullptr &&
                   energyGauge->GetDisplayedValue() >= ownDancer->GetLevelValue(level)) {
            // A rise flashes once the gauge's indicator has reached the level.
            levelFlashClock = now;
            for (int i = 1; i <= 3; ++i) {
                SetEnergyBar(i, 0);
            }
            levelFlash = level;
            levelFlashMode = 1;
            ShowTimeSound(79);
        }
        // Stored even while the indicator is still sliding. That is why the rise above compares
        // with levelFlash: by the time the indicator arrives, showTimeLevel already equals the new
        // level.
        showTimeLevel = level;
        return;
    }
    // The clock is 0 until StartOwnShowTimeDance has run. The other two tests keep the division
    // below from a zero length and the level within 0 to 2.
    if (showTimeClock == 0 || showTimeMs == 0 || showTimeLevel > 2) {
        return;
    }
    const int32_t cost = ownDancer->GetLevelValue(showTimeLevel);
    const uint32_t spent = now - showTimeClock;
    const uint32_t remaining = spent < showTimeMs ? showTimeMs - spent : 0;
    if (remaining < 3001 && showTimeWarned[0] == 0) {
        showTimeWarned[0] = 1;
        if (noteController != nullptr) {
            noteController->ShowTimeEnding();
        }
        ShowTimeSound(82);
    }
    if (remaining < 701 && showTimeWarned[1] == 0) {
        showTimeWarned[1] = 1;
        ShowTimeSound(83);
    }
    // The cost drains in proportion to the time left: base 500, cost 2000 and 2000 of 8000 ms left
    // give 500 + 500 = 1000. The product is 64 bits wide so that it can't overflow before the
    // division.
    const int32_t value =
        showTimeBase + static_cast<int32_t>(static_cast<int64_t>(cost) * remaining / showTimeMs);
    ownDancer->gauge = value;
    if (value > showTimeBase) {
        return;
    }
    // The end: back to the idle values with the gauge where the ShowTime left it.
    showTimeActive = 0;
    showTimeClock = 0;
    showTimeMs = 0;
    showTimeLevel = kNone;
    // With the flash level forgotten, a gauge that still meets a threshold counts as a rise and
    // lights its level again.
    levelFlash = kNone;
    showTimeWarned[0] = showTimeWarned[1] = 0;
    for (int i = 1; i <= 3 && playSubMode != 1; ++i) {
        ShowTimeControl("EnergyEft%d", i, false);
        ShowTimeControl("EnergyLevel%d", i, false);
    }
    ShowOneControl("space", false);
    ownDancer->StopStarEffect();
    if (noteController != nullptr) {
        noteController->EndShowTime();
    }
    SwapNotes3D(false);
    for (CEft3DHandle& effect : playEffects) {
        effect.Stop();
    }
    if (g_pCameraMgr != nullptr && (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
        g_pCameraMgr->EndAlternateList();
    }
    if (replay != nullptr && g_pRoomMgr != nullptr) {
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), g_pRoomMgr->ownPlace, 23, 0, 0, 0,
                         0);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopEffects(1);
    }
}

void CStateGameplay::StepShowDances() {
    if (playPhase != 5) {
        return;
    }
    // Walked by place because the replay events carry the place, while the ShowTime arrays are
    // indexed by the dancer.
    for (uint8_t place = 0; place < kPlayers; ++place) {
        const uint8_t d = seatToDancer[place];
        CDancer* dancer = d < kPlayers ? dancers[d] : nullptr;
        if (dancer == nullptr) {
            continue;
        }
        if (otherShowTimeActive[d] == 0 && otherShowTimeLevel[d] != kNone &&
            otherShowTimeStart[d] <= stepIndex && stepIndex < otherShowTimeEnd[d]) {
            const uint8_t level = otherShowTimeLevel[d];
            if (CPasFile* set = dancer->GetRoutineSet(level)) {
                dancer->SetRoutine(set->GetGroup(0),
                                   static_cast<float>(otherShowTimeMs[d] / 1000));
                dancer->NextStep();
            }
            dancer->StartStarEffect();
            if (replay != nullptr) {
                replay->AddEventEx(static_cast<int32_t>(GetPlayTime()), place, 22, level,
                                   static_cast<uint8_t>(dancer->GetLastRoutineIndex()),
                                   static_cast<int32_t>(otherShowTimeMs[d]), 0, 0, 0);
            }
            // Taking the level back to kNone uses the request up, so later passes inside the
            // window don't start the routine again. The end step stays, as the closing branch
            // needs it.
            otherShowTimeActive[d] = 1;
            otherShowTimeLevel[d] = kNone;
            otherShowTimeStart[d] = 0;
            otherShowTimeMs[d] = 0;
        } else if (otherShowTimeActive[d] != 0 && stepIndex >= otherShowTimeEnd[d]) {
            dancer->StopStarEffect();
            otherShowTimeActive[d] = 0;
            otherShowTimeEnd[d] = 0;
            if (replay != nullptr) {
                replay->AddEvent(static_cast<int32_t>(GetPlayTime()), place, 23, 0, 0, 0, 0);
            }
        }
    }
}
