// The match's keys, item battle relays and the ShowTime start.
#include <algorithm>
#include <cstdio>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/ItemRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/ScoreReport.h"
#include "state/play/ShowTimeRules.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/MotionLibrary.h"

namespace {

// Turns key presses into item uses, ShowTime starts, camera changes and chat input, and applies
// the item and ShowTime messages that come back. Messages and board neighbours name places, while
// the state arrays go by dancer, so handlers translate with DancerOf before they store anything.
// The own player's self items and ShowTime take effect at once, which is why the matching handlers
// skip the own place. An attack on the own player is only parked as pending here; the timer step
// makes it active. Item messages count only in room mode 5 during round phase 5.
constexpr uintptr_t kMatchKeyQ = 16;
constexpr uintptr_t kMatchKeyEnter = 28;
constexpr uintptr_t kMatchKeySpace = 57;
constexpr uintptr_t kMatchKeyF2 = 60;
constexpr uintptr_t kMatchKeyUp = 200;
constexpr uintptr_t kMatchKeyDown = 208;
// A bit tested in OnKeyDown's flags argument, not a key code like the ones above.
constexpr uintptr_t kMatchCtrl = 8;
// The item battle's opening runs its effect chains this long after the round start.
constexpr uint32_t kItemOpeningMs = 5000;

void MatchItemSound(int entry, bool releaseAll, int loop = 0) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, releaseAll, loop);
    }
}

// The message is dropped without notice when there is no kernel or net handler.
void SendMatchItemMsg(CMsg& msg, int flag) {
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->SendMsg(msg, flag, 0);
    }
}

void StopMatchEffect(Ctl2D::IEffect* effect) {
    if (effect != nullptr) {
        effect->SetStopped(true);
    }
}

} // namespace

// Does nothing while m_keyFlag is 0. Space acts as the game key, and so does Enter as long as the
// room has no deviceList; with one, Enter belongs to the chat.
void CStateGameplayMatch::OnKeyDown(uintptr_t key, uintptr_t flags, uintptr_t) {
    if (m_keyFlag == 0) {
        return;
    }
    const CRoomMgr* room = g_pRoomMgr;
    const uint8_t own = OwnPlace();
    bool itemActed = false;
    const auto gameKey = [&](bool space) {
        if (m_roomMode == 5 && m_isSpectator == 0) {
            // Slots are tried in the order 0, 1, 2 until one acts. A slot that is empty or refused
            // returns false and lets the next one try, so one press uses at most one item.
            for (uint8_t slot = 0; slot < 3 && !itemActed; ++slot) {
                itemActed = UseItemSlot(slot);
            }
            return;
        }
        StartShowTime(space);
    };
    switch (key) {
    case kMatchKeyQ:
        // Ctrl+Q asks to leave only from place 6 upwards. The box put up here stays until
        // OnLeaveAck closes it or fades the screen out.
        if ((flags & kMatchCtrl) != 0 && own >= 6) {
            CMsg msg;
            msg.ID(3005);
            SendMatchItemMsg(msg, 1);
            if (g_pZorUIMgr != nullptr) {
                g_pZorUIMgr->MessageBox(0, false);
                g_pZorUIMgr->SetMessageText(plat::Gbk("退回大厅……"));
            }
        }
        break;
    case kMatchKeyEnter:
        if (room != nullptr && room->deviceList != 0) {
            // The chat panel's Enter: the entry takes the focus when armed, then arms; the
            // panel keeps the flag (an empty entry's Enter disarms it).
            if (m_chatPanel != nullptr) {
                m_chatPanel->OnShortcutKeyDown(CLobbyChatPanel::kKeyEnter, 0, 0);
            } else {
                // The flag is tested before it is set, so without a panel the first Enter arms and
                // a later one moves the focus.
                if (m_chatFocusArmed != 0 && m_screen != nullptr) {
                    if (auto* edit = m_screen->chatEdit) {
                        edit->SetFocus();
                    }
                }
                m_chatFocusArmed = 1;
            }
            m_chatFocus = m_chatFocusArmed;
        } else {
            gameKey(false);
        }
        break;
    case kMatchKeySpace:
        gameKey(true);
        break;
    case kMatchKeyF2:
        // The index runs -1, 0 to 5 and back to -1. At -1 auto switching is turned off and no
        // camera is chosen, so the current one stays.
        if (++m_cameraIndex > 5) {
            m_cameraIndex = -1;
        }
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->SetAutoSwitch(m_cameraIndex >= 0);
            if (m_cameraIndex >= 0 && m_cameras[m_cameraIndex] != nullptr) {
                g_pCameraMgr->ChangeCamera(m_cameras[m_cameraIndex].get());
            }
        }
        break;
    default:
        break;
    }
    if (!itemActed && (key == kMatchKeyUp || key == kMatchKeyDown)) {
        RecallChatLine(key == kMatchKeyUp);
    }
}

void CStateGameplayMatch::OnKeyUp(uintptr_t, uintptr_t, uintptr_t) {}

// Returns true when an item was spent and false when nothing happened, which OnKeyDown uses to
// decide whether to try the next slot. Slots 0 and 2 attack the board neighbours; slot 1 is used
// on the own player.
bool CStateGameplayMatch::UseItemSlot(uint8_t slot) {
    CNoteController* controller = RoundController(m_currentRound);
    CNewNote* note = controller != nullptr ? controller->GetNote() : nullptr;
    const uint8_t me = m_myDancerIndex;
    if (m_roomMode != 5 || m_roundPhase != 5 || note == nullptr || me >= kPlaces ||
        m_dancers[me] == nullptr || slot > 2) {
        return false;
    }
    const uint8_t own = OwnPlace();
    const uint8_t row = OwnRow();
    // Both arrays are flat, 15 pictures a slot with items counted from 1: slot 2 with item 4 is
    // index 2 * 15 + 4 - 1 = 33.
    Ctl2D::CCtlBase* const* pics = m_leanView == 1 ? m_itemPicsLean : m_itemPics;
    if (slot != 1) {
        // Slot 0 aims at the row numbered one lower and slot 2 at the row one higher. An own row
        // that is off the board gives no target.
        const uint8_t target =
            row >= kPlaces ? kNone : PlaceOnRow(static_cast<int32_t>(row) + (slot == 0 ? -1 : 1));
        const uint8_t d = DancerOf(target);
        // A target already under an attack is refused before UseItem is called, so the item stays
        // in the slot.
        if (d < kPlaces && m_attackItemOf[d] != 0) {
            MatchItemSound(94, true);
            return false;
        }
        const uint8_t item = note->UseItem(slot);
        if (item == 0) {
            return false;
        }
        if (target >= kPlaces) {
            return true; // nobody there: spent without a message
        }
        if (item <= 15) {
            Show(pics[slot * 15 + item - 1], false);
        }
        // The target's state is not changed here; m_attackItemOf for another dancer is set when
        // OnItemHitAck reports the hit.
        CMsg msg = play::ItemUseMsg(own, target, item, 0);
        SendMatchItemMsg(msg, 0);
        MatchItemSound(slot == 0 ? 91 : 93, false);
        return true;
    }
    // One self item at a time: while one is running, the press is refused before the next item is
    // taken from the slot.
    if (m_selfItemOf[me] != 0) {
        MatchItemSound(94, true);
        return false;
    }
    const uint8_t item = note->UseItem(1);
    if (item == 0) {
        return false;
    }
    if (item <= 15) {
        Show(pics[15 + item - 1], false);
    }
    CMsg msg = play::ItemUseMsg(own, own, item, 0);
    SendMatchItemMsg(msg, 0);
    MatchItemSound(92, false);
    ShowItemPortrait(own, item);
    m_selfItemOf[me] = item;
    RefreshItemIcon(me);
    // Sets the range to the full 20000 ms; StepItemTimers then moves just the position as the time
    // runs down.
    SetTimerBars(20000, 20000);
    m_selfItemStart = FrameTime();
    StartSelfItemEffects(item);
    // A shield raised while an attack is still pending cancels it before it takes hold. The item
    // number is copied first, because clearing m_pendingItem is what stops StepItemTimers from
    // activating it and the reflection still has to name it.
    if (m_pendingItem != 0 && play::IsShield(item)) {
        controller->StopNoteBlink();
        const uint8_t pending = m_pendingItem;
        m_pendingItem = 0;
        m_pendingTime = 0;
        CMsg took = play::ShieldTookMsg();
        SendMatchItemMsg(took, 0);
        // ShieldTarget chooses between the neighbour one row lower in number and the attacker. A
        // result outside the places means the attack is absorbed without being sent on; otherwise
        // it goes out with the reflected mark 1.
        const uint8_t to = play::ShieldTarget(
            item, row >= kPlaces ? kNone : PlaceOnRow(static_cast<int32_t>(row) - 1),
            m_pendingAttacker);
        if (to < kPlaces) {
            CMsg reflect = play::ItemUseMsg(own, to, pending, 1);
            SendMatchItemMsg(reflect, 0);
        }
    }
    // Item 15 is the one self item that also changes the notes, so it alone is handed to the
    // controller.
    if (item == 15) {
        controller->ApplyItemEffect(15);
    }
    return true;
}

// Hides the other portraits, then shows the given place's avatar with the item's face paint and
// motion. StepItemTimers closes it again once the model's motion flag clears, so no timer is kept
// here.
void CStateGameplayMatch::ShowItemPortrait(uint8_t place, uint8_t item) {
    if (m_screen == nullptr) {
        return;
    }
    for (Ctl2D::CCtlBase* portrait : m_screen->avtTarget) {
        Show(portrait, false);
    }
    const CPlayerInfo* player =
        g_pRoomMgr != nullptr && place < kPlaces ? g_pRoomMgr->places[place] : nullptr;
    auto* view =
        place < kPlaces ? m_screen->avtTarget[place] : nullptr;
    if (view != nullptr && player != nullptr) {
        const bool male = player->sex == 1;
        if (CAvatar* model = view->GetMainModel()) {
            model->SetFacePaint(player->skinTone, item, male ? 1 : 0);
            if (g_pMotionLibrary != nullptr) {
                if (const CMotion* clip = g_pMotionLibrary->GetMotion(34, item, male)) {
                    model->PlayMotion(clip, 1, true, 0, 0);
                }
            }
        }
        view->SetVisible(true);
    }
    Show(m_screen->itemAvatar, true);
}

// An item without templates returns before the stop loop, so effects that are already running
// carry on.
void CStateGameplayMatch::StartSelfItemEffects(uint8_t item) {
    const int* templates = play::SelfItemTemplates(item);
    if (templates == nullptr) {
        return;
    }
    for (CEft3DHandle& effect : m_itemEffects) {
        effect.Stop();
    }
    play::StartSelfItemEffects(m_itemEffects, templates, m_leanView == 1);
}

// Icons are indexed by board row, not by dancer, and a dancer without a row is skipped. ShownItem
// settles which of the two items is drawn; numbers from 16 up fall back to picture 0.
void CStateGameplayMatch::RefreshItemIcon(uint8_t dancer) {
    if (dancer >= kPlaces || m_screen == nullptr || m_boardRow[dancer] >= kPlaces) {
        return;
    }
    const uint8_t shown = play::ShownItem(m_selfItemOf[dancer], m_attackItemOf[dancer]);
    if (Ctl2D::CCtlStatic* icon = m_screen->playItem[m_boardRow[dancer]]) {
        icon->SetAniFrames({m_itemPictures[shown < 16 ? shown : 0]});
    }
}

// Starts the own ShowTime at the level the gauge has reached. Spectators, a ShowTime already
// active and a gauge below the first level are turned away, so m_gaugeLevel is a valid index from
// 0 to 2 in the rest of the method.
void CStateGameplayMatch::StartShowTime(bool) {
    CDancer* me = m_pMyDancer;
    if (m_showTime != 1 || m_isSpectator != 0 || m_showTimeActive != 0 || me == nullptr ||
        m_gaugeLevel > 2) {
        return;
    }
    // The span begins with the next step. The lambda gives a step's length in milliseconds: a
    // group value of 4 with a 500 ms unit is 2000. A negative unit is raised to 0 first, since it
    // would turn into a huge unsigned number.
    const play::ShowTimeSpan span = play::ShowTimeSpanFrom(
        static_cast<uint32_t>(m_stepIndex + 1), m_showTimeLengths[m_gaugeLevel],
        [this](uint32_t n) {
            return GroupValue(n) * static_cast<uint32_t>(std::max(m_stepUnitMs, 0));
        });
    if (span.ms == 0) {
        return;
    }
    m_showTimeLength = span.ms;
    // The second number is a step count: at step 9 with last step 13 the ShowTime starts at step
    // 10 and lasts 13 - 9 = 4 steps.
    CMsg start = play::ShowTimeStart(
        static_cast<uint8_t>(m_stepIndex + 1),
        static_cast<uint8_t>(span.lastStep - static_cast<uint32_t>(m_stepIndex)), m_gaugeLevel,
        m_gradeLog);
    SendMatchItemMsg(start, 0);
    // The grades travelled with the message just sent, so the log is emptied to keep them out of
    // the next one.
    m_gradeLog.clear();
    m_showTimeActive = 1;
    if (CNoteController* controller = RoundController(m_currentRound)) {
        controller->BeginShowTime();
    }
    if (g_pCameraMgr != nullptr &&
        (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
        g_pCameraMgr->StartAlternateList();
    }
    MatchItemSound(80, true);
    MatchItemSound(81, false, 1);
    MatchItemSound(78, false);
    // Fixes where the drain ends: a gauge of 350 with a price of 300 leaves 50. The gauge itself
    // is lowered gradually by StepGaugeDisplay, not here.
    m_gaugeAfterPay = me->gauge - me->GetLevelValue(m_gaugeLevel);
    // The banner and the side effects stand over the interface, not in the stage.
    const play::ScreenEffectView front(false);
    if (m_leanView != 1) {
        play::StartOnScreen(m_showTimeEffect, 72, front, {-90, 333, 0}, {90, 0, 0}, {50, 50, 50});
    }
    // Self items use the same effect handles, so they are stopped before two of them are reused
    // for the side effects.
    for (CEft3DHandle& effect : m_itemEffects) {
        effect.Stop();
    }
    if (m_leanView == 0) {
        play::StartOnScreen(m_itemEffects[0], 58, front, {-490, -400, 0}, {0, 0, 0}, {70, 70, 70});
        play::StartOnScreen(m_itemEffects[1], 58, front, {-130, -400, 0}, {0, 0, 0}, {70, 70, 70});
    } else if (m_leanView == 1) {
        const play::ScreenEffectView lean(true);
        play::StartOnScreen(m_itemEffects[0], 58, lean, {220, -500, 0}, {90, 0, 0},
                            {100, 210, 150});
        play::StartOnScreen(m_itemEffects[1], 58, lean, {-250, -500, 0}, {90, 0, -1.2f},
                            {100, 210, 150});
    }
    if (m_screen == nullptr) {
        return;
    }
    if (m_leanView == 0) {
        // Everything is cleared before the paid level's pictures are shown, since a level
        // animation may have left another level's visible.
        for (int i = 0; i < 3; ++i) {
            if (auto* bar = m_screen->energyProgress[i]) {
                bar->SetPos(0);
            }
            Show(m_screen->energyEft[i], false);
            Show(m_screen->energyLevel[i], false);
        }
        Show(m_screen->space, false);
        Show(m_screen->energyEft[m_gaugeLevel], true);
        Show(m_screen->energyLevel[m_gaugeLevel], true);
    } else if (m_leanView == 1) {
        Show(m_screen->space, false);
        StopMatchEffect(m_screen->transShowTimeLean1);
        Show(m_screen->light, false);
    }
}

// Records when another dancer's ShowTime runs; StepRemoteShowTimes starts the dance when the step
// comes. The own place is skipped because StartShowTime has already acted on it.
void CStateGameplayMatch::OnShowTimeAck(CMsg& msg) {
    play::ShowTimeStartAck v;
    if (!play::ReadShowTimeStartAck(msg, "CStateGameplayMatch::OnShowTimeAck", &v) ||
        v.result != 0 || v.place == OwnPlace()) {
        return;
    }
    const uint8_t d = DancerOf(v.place);
    if (d >= kPlaces || m_dancers[d] == nullptr) {
        return;
    }
    m_remoteShowTimeFirst[d] = v.first;
    m_remoteShowTimeEnd[d] = static_cast<uint8_t>(v.first + v.steps);
    // Without a level of its own the local player counts by the sender's.
    const uint8_t level = m_gaugeLevel <= 2 ? m_gaugeLevel : v.level;
    const uint32_t sum =
        play::ShowTimeSpanFrom(v.first + 1u, m_showTimeLengths[level], [this](uint32_t n) {
            return GroupValue(n) * static_cast<uint32_t>(std::max(m_stepUnitMs, 0));
        }).ms;
    // A span of no length returns before the level is written, and a level below 3 is what lets
    // StepRemoteShowTimes start the dance.
    if (sum == 0) {
        return;
    }
    m_remoteShowTimeLength[d] = sum;
    // Cleared so that a new window can start even if the dancer's last ShowTime has not been
    // stopped yet.
    m_remoteShowTimeDancing[d] = 0;
    m_remoteShowTimeLevel[d] = v.level;
}

// Handles an item at the moment of use, before any hit. Other players' self items are noted, an
// attack on the own player is answered or parked, and attacks on others are left to OnItemHitAck.
void CStateGameplayMatch::OnItemUseAck(CMsg& msg) {
    play::ItemRelay v;
    if (!play::ReadItemRelay(msg, "CStateGameplayMatch::OnItemUseAck", false, &v) ||
        m_roomMode != 5 || m_roundPhase != 5) {
        return;
    }
    const uint8_t own = OwnPlace();
    if (play::IsSelfItem(v.item)) {
        const uint8_t d = DancerOf(v.target);
        if (v.target != own && d < kPlaces) {
            m_selfItemOf[d] = v.item;
        }
        return;
    }
    const uint8_t me = m_myDancerIndex;
    if (!play::IsAttackItem(v.item) || v.target != own || me >= kPlaces) {
        return;
    }
    const uint8_t row = OwnRow();
    // The answer depends on the self item held, on whether the attack was already reflected, and
    // on the two places it could be sent to. A blocked attack never becomes pending.
    const play::AttackAnswer answer = play::AnswerAttack(
        m_selfItemOf[me], v.reflected,
        row >= kPlaces ? kNone : PlaceOnRow(static_cast<int32_t>(row) - 1), v.user);
    if (answer.blocked) {
        CMsg took = play::ShieldTookMsg();
        SendMatchItemMsg(took, 0);
        if (answer.reflectTo < kPlaces) {
            CMsg reflect = play::ItemUseMsg(own, answer.reflectTo, v.item, 1);
            SendMatchItemMsg(reflect, 0);
        }
        return;
    }
    if (CNoteController* controller = RoundController(m_currentRound)) {
        controller->StartNoteBlink();
    }
    // These four fields are the hand-over to StepItemTimers, which waits from m_pendingTime and
    // then sends the attacker and the reflected mark in its report.
    m_pendingItem = v.item;
    m_pendingTime = FrameTime();
    m_pendingAttacker = v.user;
    m_pendingReflected = v.reflected;
    MatchItemSound(100, false);
}

void CStateGameplayMatch::OnItemHitAck(CMsg& msg) {
    play::ItemRelay v;
    if (!play::ReadItemRelay(msg, "CStateGameplayMatch::OnItemHitAck", false, &v) ||
        m_roomMode != 5 || m_roundPhase != 5) {
        return;
    }
    const uint8_t own = OwnPlace();
    // The attacker sees the victim's portrait when an attack of their own lands; one sent on by a
    // shield is left out.
    if (v.user == own && v.reflected == 0) {
        ShowItemPortrait(v.target, v.item);
    }
    const uint8_t d = DancerOf(v.target);
    // The own dancer is skipped because StepItemTimers set its attack item when the pending time
    // ran out.
    if (v.target != own && d < kPlaces) {
        if (play::IsAttackItem(v.item)) {
            m_attackItemOf[d] = v.item;
        }
        RefreshItemIcon(d);
    }
}

// Clears just the kind of item that ended, so if the dancer still holds the other kind, the
// refreshed icon shows that one.
void CStateGameplayMatch::OnItemEndAck(CMsg& msg) {
    play::ItemEnd v;
    if (!play::ReadItemEnd(msg, "CStateGameplayMatch::OnItemEndAck", &v) || m_roomMode != 5 ||
        m_roundPhase != 5) {
        return;
    }
    const uint8_t d = DancerOf(v.place);
    if (v.place == OwnPlace() || d >= kPlaces) {
        return;
    }
    if (play::IsAttackItem(v.item)) {
        m_attackItemOf[d] = 0;
    } else if (play::IsSelfItem(v.item)) {
        m_selfItemOf[d] = 0;
    }
    RefreshItemIcon(d);
}

// A result of 0 sets the next state and fades out over 1000 ms; another value closes the box and
// play goes on. The read is checked before the result is used, so a short message changes nothing.
void CStateGameplayMatch::OnLeaveAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t result = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnLeaveAck");
        return;
    }
    if (result == 0) {
        m_pendingState = 3;
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->FadeOut(1000);
        }
    } else if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
}

// Runs chains of effects by comparing the finished effect's address with the known ones and
// starting its successor. The item slot part comes before the time check because it has to work
// throughout the round, unlike the opening's chains.
void CStateGameplayMatch::OnEffectFinished(uintptr_t effect, uintptr_t, uintptr_t) {
    auto* ended = reinterpret_cast<Ctl2D::IEffect*>(effect);
    if (ended == nullptr || m_screen == nullptr) {
        return;
    }
    Screen& s = *m_screen;
    if (m_showTime != 0 && m_leanView == 1) {
        if (ended == s.transShowTimeLean1) {
            StopMatchEffect(s.transShowTimeLean2);
        } else if (ended == s.transShowTimeLean2) {
            play::StartPlayEffect(s.cirShowTimeLean1);
        } else if (ended == s.cirShowTimeLean1) {
            play::StartPlayEffect(s.cirShowTimeLean2);
        } else if (ended == s.cirShowTimeLean2) {
            play::StartPlayEffect(s.cirShowTimeLean3);
        }
    }
    if (m_roomMode != 5) {
        return;
    }
    for (uint8_t slot = 0; slot < 3; ++slot) {
        if (ended == m_getItemAlpha[slot]) {
            StopMatchEffect(m_getItemScale[slot]);
        } else if (ended == m_getItemScale[slot]) {
            Ctl2D::CCtlBase* const* pics = m_leanView == 1 ? m_itemPicsLean : m_itemPics;
            // Hides the slot's whole block of 15 pictures, 30 to 44 for slot 2, before the slot is
            // opened on the note.
            for (int i = 0; i < 15; ++i) {
                Show(pics[slot * 15 + i], false);
            }
            if (CNewNote* note = RoundNote(m_currentRound)) {
                note->SetItemSlotOpen(slot, 1);
            }
        }
    }
    const uint32_t now = g_pKernel != nullptr && g_pKernel->GetNormalTimer() != nullptr
                             ? g_pKernel->GetNormalTimer()->GetTime()
                             : 0;
    // With a round start at 1000, an effect ending at 5500 still continues its chain, while one
    // ending at 6001 does not.
    if (now - m_roundStartTime > kItemOpeningMs) {
        return; // wrap-safe: a start still ahead reads as far past
    }
    if (ended == s.scaleItem[1]) {
        play::StartPlayEffect(s.scaleItem[2]);
    } else if (ended == s.scaleItem[2]) {
        play::StartPlayEffect(s.scaleItem[3]);
    } else if (ended == s.transItemBattle2) {
        Show(s.itemBattle[0], false);
    }
    // The first star effect leads into a loop in which the other two start each other in turn.
    // Nothing here ends the loop except the time check above.
    for (int k = 0; k < 6; ++k) {
        if (ended == s.scaleItemStar[k] || ended == s.scaleItemStar2[k]) {
            play::StartPlayEffect(s.scaleItemStar1[k]);
        } else if (ended == s.scaleItemStar1[k]) {
            play::StartPlayEffect(s.scaleItemStar2[k]);
        }
    }
}
