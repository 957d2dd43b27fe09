// The match's play-time displays: item timers and the item reports 4052/4050, the HP bar,
// the ShowTime gauge with the end of the own ShowTime, and the others' ShowTime dances.
#include <algorithm>
#include <cstdio>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/EftGauge.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/PlayRules.h"
#include "state/play/Replay.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "system/PasFile.h"

namespace {

// Turns the time stamps and counters of the match state into bars, pictures, sounds and network
// reports, with the frame clock deciding what changes. The item part carries an incoming attack
// from pending to active to expired and reports its start and its end. The gauge part derives the
// level from the gauge or, while the own ShowTime runs, drains the gauge until EndOwnShowTime
// clears the shared state and undoes the effects. Other dancers' ShowTimes start and stop by step
// number instead of by time. A zero time stamp or item number means that nothing is running.
void DisplaySound(int index) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(index, true, 0);
    }
}

// The range stays as it was unless setRange is true, so a countdown can move the position without
// rescaling the bar. A null bar is skipped.
void DisplayBar(Ctl2D::CCtlProgressBar* bar, int32_t max, int32_t value, bool setRange) {
    if (bar != nullptr) {
        if (setRange) {
            bar->m_min = 0;
            bar->m_max = max;
        }
        bar->SetPos(value);
    }
}

} // namespace

// A max of 0 keeps the range: a countdown's first call passes its full length, and the later ones
// pass 0 with the time left.
void CStateGameplayMatch::SetTimerBars(int32_t max, int32_t value) {
    DisplayBar(m_screen->itemTimerProgress, max, value, max > 0);
    DisplayBar(m_screen->itemTimerProgress1, max, value, max > 0);
}

// ---- item battle

void CStateGameplayMatch::StepItemTimers() {
    Screen& s = *m_screen;
    // The frame is hidden first and shown again if at least one portrait's model still has motion
    // flag bit 0 set. A portrait whose bit has cleared is hidden, which is how the ones
    // ShowItemPortrait opened go away.
    Show(s.itemAvatar, false);
    for (Ctl2D::CCtlAvtShow* show : s.avtTarget) {
        CAvatar* avatar = show != nullptr ? show->GetMainModel() : nullptr;
        if (avatar == nullptr) {
            continue;
        }
        if ((avatar->GetMotionFlags() & 1) == 0) {
            Show(show, false);
        } else {
            Show(s.itemAvatar, true);
        }
    }
    const uint32_t now = FrameTime();
    const uint8_t me = m_myDancerIndex;
    if (me >= kPlaces) {
        return;
    }
    CNoteController* controller = RoundController(m_currentRound);
    const uint8_t own = OwnPlace();
    const auto rowSlot = [this, me]() -> Ctl2D::CCtlStatic* {
        const uint8_t row = m_boardRow[me];
        return row < kPlaces ? m_screen->playItem[row] : nullptr;
    };
    // An attack stays pending for 2000 ms, during which a shield used in UseItemSlot can still
    // cancel it by clearing m_pendingItem. After that it takes hold here: the blink stops, the hit
    // is reported and the notes get the effect.
    if (m_pendingItem != 0 && m_pendingTime != 0 && now - m_pendingTime >= 2000) {
        if (controller != nullptr) {
            controller->StopNoteBlink();
        }
        m_attackStart = now;
        m_attackItemOf[me] = m_pendingItem;
        CMsg msg;
        msg.ID(4052) << m_pendingAttacker << own << m_pendingItem << m_pendingReflected;
        Send(msg, 0);
        if (controller != nullptr) {
            controller->ApplyItemEffect(m_pendingItem);
        }
        SetTimerBars(8000, 8000);
        m_attackNotes = 0;
        m_attackHits = 0;
        m_pendingItem = 0;
        m_pendingTime = 0;
        m_pendingAttacker = kNone;
        m_pendingReflected = 0;
    }
    if (m_attackItemOf[me] != 0 && m_attackStart != 0) {
        const uint32_t spent = now - m_attackStart;
        // The attack lasts 8000 ms. While a self item is held the attack leaves the timer bars
        // alone, because the self item's countdown below writes to the same two bars.
        if (spent < 8000) {
            if (m_selfItemOf[me] == 0) {
                SetTimerBars(0, static_cast<int32_t>(8000 - spent));
            }
        } else {
            const uint8_t item = m_attackItemOf[me];
            if (controller != nullptr) {
                controller->ClearItemEffect(item);
            }
            // Whole percent of the notes hit under the attack, rounded down: 3 hits of 8 notes
            // give 300 / 8 = 37. With no notes counted it is 0, which also avoids a division by
            // zero.
            const auto percent =
                static_cast<uint8_t>(m_attackNotes != 0 ? m_attackHits * 100 / m_attackNotes : 0);
            CMsg msg;
            msg.ID(4050) << own << item << percent;
            Send(msg, 0);
            m_attackItemOf[me] = 0;
            // The attack's number is cleared first, so the row falls back to the self item still
            // held, or to picture 0 if there is none.
            SetPicture(rowSlot(), m_itemPictures[m_selfItemOf[me] < 16 ? m_selfItemOf[me] : 0]);
            m_attackStart = 0;
        }
    }
    if (m_selfItemOf[me] != 0 && m_selfItemStart != 0) {
        const uint32_t spent = now - m_selfItemStart;
        // A self item lasts 20000 ms; 5000 ms in, the bars stand at 15000. Its end report carries
        // 0 where the attack's carries the hit percentage.
        if (spent < 20000) {
            SetTimerBars(0, static_cast<int32_t>(20000 - spent));
        } else {
            const uint8_t item = m_selfItemOf[me];
            if (controller != nullptr) {
                controller->ClearItemEffect(15);
            }
            CMsg msg;
            msg.ID(4050) << own << item << uint8_t{0};
            Send(msg, 0);
            m_selfItemOf[me] = 0;
            SetPicture(rowSlot(), m_itemPictures[m_attackItemOf[me] < 16 ? m_attackItemOf[me] : 0]);
            m_selfItemStart = 0;
            for (CEft3DHandle& e : m_itemEffects) {
                e.Stop();
            }
        }
    }
}

// ---- life

void CStateGameplayMatch::StepHpDisplay() {
    if (m_pMyDancer == nullptr) {
        return;
    }
    Screen& s = *m_screen;
    const int32_t hp = m_pMyDancer->hp;
    DisplayBar(s.myHp, 0, hp, false);
    if (hp <= CDancer::kDeadHp) {
        Show(s.hpEffect, false);
    } else if (s.hpEffect != nullptr && s.myHp != nullptr) {
        // The glow rides the bar's end, never left of the bar.
        const int32_t barWidth = s.myHp->Width();
        const int32_t ownWidth = s.hpEffect->Width();
        // The scale has 1150 units and starts at -150. With a 230 wide bar and a 40 wide glow, hp
        // 425 gives 575 * 230 / 1150 = 115, plus 14, minus 40, so the glow starts 89 right of the
        // bar's left edge.
        const float x = static_cast<float>((hp + 150) * barWidth / 1150 + 14 - ownWidth) + s.myHp->m_x;
        s.hpEffect->m_x = std::max(x, s.myHp->m_x);
        // The glow is a progress bar too. Its position is hp plus the share of its range that 14
        // of its width units stand for.
        if (auto* glow = s.hpEffect) {
            // A bar of no width has no cap to add.
            glow->SetPos(ownWidth > 0 ? (glow->m_max - glow->m_min) * 14 / ownWidth + hp : hp);
        }
    }
    Show(s.myFullHp, hp >= 1000);
}

// ---- the ShowTime gauge

void CStateGameplayMatch::StepGaugeDisplay() {
    CDancer* d = m_pMyDancer;
    if (d == nullptr) {
        return;
    }
    Screen& s = *m_screen;
    const uint32_t now = FrameTime();
    const bool normal = m_leanView == 0;
    const bool lean = m_leanView == 1;
    // StartShowTime sets the active flag but not the start time, so this branch goes on running
    // until m_showTimeStart is set as well.
    if (m_showTimeActive == 0 || m_showTimeStart == 0) {
        if (lean) {
            for (int k = 0; k < 3; ++k) {
                Show(s.x[k], false);
                Show(s.energyLevelLean[k], false);
            }
        }
        uint8_t level = kNone;
        // Searching from the top finds the highest level paid for: with thresholds 100, 200 and
        // 300, a gauge of 250 gives level 1.
        for (int l = 2; l >= 0; --l) {
            if (d->GetLevelValue(l) <= d->gauge) {
                level = static_cast<uint8_t>(l);
                break;
            }
        }
        if (level != kNone) {
            if (m_gaugeLevel != kNone && level < m_gaugeLevel) {
                if (normal) {
                    m_levelAnimStart = now;
                    m_levelAnimLevel = level;
                    m_levelAnimRising = 0;
                }
            } else if (normal && m_pGauge != nullptr) {
                // The rise waits until the drawn gauge, not just the real one, has reached the
                // threshold. The comparison with m_levelAnimLevel keeps a level already animated
                // from restarting on the next step.
                if (m_pGauge->GetDisplayedValue() >= d->GetLevelValue(level) &&
                    (m_levelAnimLevel == kNone || level > m_levelAnimLevel)) {
                    m_levelAnimStart = now;
                    m_levelAnimLevel = level;
                    m_levelAnimRising = 1;
                    for (Ctl2D::CCtlProgressBar* bar : s.energyProgress) {
                        DisplayBar(bar, 0, 0, false);
                    }
                    DisplaySound(79);
                }
            }
            if (lean) {
                Show(s.x[level], true);
                Show(s.energyLevelLean[level], true);
                Show(s.light, true);
                // This compares with the level of the previous step, so it has to come before
                // m_gaugeLevel is overwritten below; otherwise the sound would not play.
                if (m_gaugeLevel == kNone || level > m_gaugeLevel) {
                    DisplaySound(79);
                }
            }
            m_gaugeLevel = level;
        } else {
            m_gaugeLevel = kNone;
            if (normal && m_levelAnimLevel != kNone) {
                m_levelAnimStart = now;
                m_levelAnimLevel = kNone;
                m_levelAnimRising = 0;
            }
            if (lean) {
                Show(s.light, false);
            }
        }
    } else {
        const uint32_t spent = now - m_showTimeStart;
        const uint32_t remaining = spent < m_showTimeLength ? m_showTimeLength - spent : 0;
        // The done flags make each cue play once per ShowTime, although the condition stays true
        // for the rest of it. ResetOwnShowTime rearms them.
        if (remaining < 3001 && m_endingCueDone == 0) {
            m_endingCueDone = 1;
            if (CNoteController* c = RoundController(m_currentRound)) {
                c->ShowTimeEnding();
            }
            DisplaySound(82);
        }
        if (remaining < 701 && m_finalCueDone == 0) {
            m_finalCueDone = 1;
            DisplaySound(83);
        }
        // The level's threshold is also its price, and it drains evenly. With a price of 300, 50
        // left after paying and half the time remaining, the gauge reads 150 + 50 = 200. The
        // product is taken in 64 bits so that it cannot overflow.
        const int32_t cost = m_gaugeLevel < 3 ? d->GetLevelValue(m_gaugeLevel) : 0;
        int32_t value = m_gaugeAfterPay;
        if (remaining > 0 && m_showTimeLength > 0) {
            value = static_cast<int32_t>(static_cast<int64_t>(cost) * remaining / m_showTimeLength) +
                    m_gaugeAfterPay;
        }
        if (value <= m_gaugeAfterPay) {
            // The value is copied before EndOwnShowTime, which zeroes m_gaugeAfterPay; the dancer
            // then keeps what was left after paying.
            value = m_gaugeAfterPay;
            EndOwnShowTime();
        }
        d->gauge = value;
    }
    if (m_pGauge != nullptr && m_introStepTime == 0) {
        m_pGauge->Update();
        m_pGauge->SetValue(d->gauge);
    }
    if (lean && m_introStepTime == 0) {
        const play::LeanDial dial =
            play::LeanDialAt(d->gauge, d->GetLevelValue(0), d->GetLevelValue(1), d->GetLevelValue(2));
        auto* turn = dynamic_cast<Ctl2D::CEftCircumgyrate*>(s.cirShowTimeLean);
        // The rotation is set again only when the angle differs from the last one set, so an
        // unchanged gauge does not restart the turn.
        if (turn != nullptr && dial.angle != m_leanDialAngle) {
            m_leanDialAngle = dial.angle;
            turn->SetRotation(static_cast<float>(dial.angle), Ctl2D::CEftCircumgyrate::kCurrentAngle, 1);
        }
        if (dial.picture >= 0 && dial.picture < 17) {
            SetPicture(s.energyLean, m_leanPictures[dial.picture]);
        }
    }
    StepLevelAnimation();
}

// Plays the level bar's rise or fall with milliseconds as the bar position: 200 ms in, a rising
// bar stands at 200 and a falling one at 500 - 200 = 300. A start time of 0 means no animation is
// running.
void CStateGameplayMatch::StepLevelAnimation() {
    if (m_levelAnimStart == 0) {
        return;
    }
    Screen& s = *m_screen;
    const uint32_t now = FrameTime();
    const uint32_t since = now - m_levelAnimStart;
    const uint8_t level = m_levelAnimLevel;
    if (m_levelAnimRising != 0) {
        if (level < 3) {
            DisplayBar(s.energyProgress[level], 0, static_cast<int32_t>(since), false);
        }
    } else {
        // Falling below the first level leaves no level to index with, so the first bar is the one
        // that empties.
        const int bar = level < 3 ? level : 0;
        DisplayBar(s.energyProgress[bar], 0, static_cast<int32_t>(m_levelAnimStart + 500 - now), false);
    }
    auto* first = s.energyProgress[0];
    const int32_t max = first != nullptr ? first->m_max : 0;
    // The first bar's maximum doubles as the duration in milliseconds. The final pictures are held
    // back while a ShowTime is active, since StartShowTime has set its own.
    if (m_showTimeActive == 0 && max > 0 && since > static_cast<uint32_t>(max)) {
        m_levelAnimStart = 0;
        for (int k = 0; k < 3; ++k) {
            Show(s.energyEft[k], false);
            Show(s.energyLevel[k], false);
        }
        Show(s.space, false);
        if (level < 3) {
            Show(s.energyEft[level], true);
            Show(s.energyLevel[level], true);
            Show(s.space, true);
        }
    }
}

// Returns the ShowTime state to idle without touching the dancer's gauge. With both levels at
// kNone, the next StepGaugeDisplay works the level out afresh.
void CStateGameplayMatch::ResetOwnShowTime() {
    m_showTimeActive = 0;
    m_showTimeStart = 0;
    m_showTimeLength = 0;
    m_gaugeAfterPay = 0;
    m_endingCueDone = 0;
    m_finalCueDone = 0;
    m_levelAnimStart = 0;
    m_gaugeLevel = kNone;
    m_levelAnimLevel = kNone;
    m_levelAnimRising = 1;
    Show(m_screen->space, false);
}

// Undoes what StartShowTime began. The tests on the lean view and the fixed camera repeat the ones
// made there, so only what could have been started is stopped.
void CStateGameplayMatch::StopOwnShowTimeEffects() {
    if (m_pMyDancer != nullptr) {
        m_pMyDancer->StopStarEffect();
    }
    if (CNoteController* c = RoundController(m_currentRound)) {
        c->EndShowTime();
    }
    for (CEft3DHandle& e : m_itemEffects) {
        e.Stop();
    }
    if (m_leanView != 1) {
        m_showTimeEffect.Stop();
    }
    if (g_pCameraMgr != nullptr && (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
        g_pCameraMgr->EndAlternateList();
    }
}

// Runs when the gauge has drained to its paid level. The replay gets event 23, the same end event
// that StepRemoteShowTimes records for other dancers.
void CStateGameplayMatch::EndOwnShowTime() {
    Screen& s = *m_screen;
    ResetOwnShowTime();
    if (m_leanView != 1) {
        for (int k = 0; k < 3; ++k) {
            Show(s.energyEft[k], false);
            Show(s.energyLevel[k], false);
        }
    }
    StopOwnShowTimeEffects();
    if (m_pReplay != nullptr) {
        m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), OwnPlace(), 23, 0, 0, 0, 0);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopEffects(1);
    }
}

// ---- the others' ShowTime dances

void CStateGameplayMatch::StepRemoteShowTimes() {
    const auto step = static_cast<uint32_t>(m_stepIndex);
    for (int i = 0; i < kPlaces; ++i) {
        CDancer* d = m_dancers[i];
        if (d == nullptr || i == m_myDancerIndex) {
            continue;
        }
        uint8_t place = kNone;
        // Replay events name a place while the arrays here go by dancer, so the place is looked up
        // in reverse; it stays kNone if no place holds this dancer.
        for (int p = 0; p < kPlaces; ++p) {
            if (m_placeToDancer[p] == i) {
                place = static_cast<uint8_t>(p);
            }
        }
        // The window includes its first step and excludes its end: first 10 and end 14 cover steps
        // 10 to 13. If the step is already past the end, the dance does not start.
        if (m_remoteShowTimeDancing[i] == 0 && m_remoteShowTimeLevel[i] < 3 &&
            m_remoteShowTimeFirst[i] <= step && step < m_remoteShowTimeEnd[i]) {
            const uint8_t level = m_remoteShowTimeLevel[i];
            if (CPasFile* set = d->GetRoutineSet(level)) {
                if (set->GetGroupCount() > 0) {
                    // The integer division drops part seconds before the conversion, so 7900 ms is
                    // passed as 7.
                    d->SetRoutine(set->GetGroup(0),
                                  static_cast<float>(m_remoteShowTimeLength[i] / 1000));
                    d->NextStep();
                }
            }
            d->StartStarEffect();
            if (m_pReplay != nullptr) {
                m_pReplay->AddEventEx(static_cast<int32_t>(GetElapsedTime()), place, 22, level,
                                      d->poseIndex, static_cast<int32_t>(m_remoteShowTimeLength[i]),
                                      0, 0, 0);
            }
            m_remoteShowTimeDancing[i] = 1;
            // Clearing the level keeps the start from firing again. The end step is left in place
            // because the stop branch below still needs it.
            m_remoteShowTimeLevel[i] = kNone;
            m_remoteShowTimeFirst[i] = 0;
            m_remoteShowTimeLength[i] = 0;
        } else if (m_remoteShowTimeDancing[i] != 0 && step >= m_remoteShowTimeEnd[i]) {
            d->StopStarEffect();
            m_remoteShowTimeDancing[i] = 0;
            m_remoteShowTimeEnd[i] = 0;
            if (m_pReplay != nullptr) {
                m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), place, 23, 0, 0, 0, 0);
            }
        }
    }
}
