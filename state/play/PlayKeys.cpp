// The keys of the playing state besides the note lanes: leaving as a spectator, cameras,
// note speed, the item, full-life, ShowTime and drum keys, and the chat keys.
#include <cstdio>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/play/GameplayControls.h"
#include "state/play/PlayScreen.h"
#include "state/play/ScoreReport.h"
#include "state/play/ShowTimeRules.h"
#include "state/play/StateGameplay.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"

namespace {

// These are keyboard scan codes, not Windows virtual-key codes: Enter is 28 here and not 13.
constexpr uint32_t kPlayKeyQ = 16;
constexpr uint32_t kPlayKeyEnter = 28;
constexpr uint32_t kPlayKeySpace = 57;
constexpr uint32_t kPlayKeyF2 = 60;
constexpr uint32_t kPlayKeyF5 = 63;
constexpr uint32_t kPlayKeyF6 = 64;
constexpr uint32_t kPlayKeyUp = 200;
constexpr uint32_t kPlayKeyLeft = 203;
constexpr uint32_t kPlayKeyRight = 205;
constexpr uint32_t kPlayKeyDown = 208;
// The zero key follows the nine, so subtracting this base gives 0 for the key 1 and 9 for the key
// 0.
constexpr uint32_t kPlayKeyOne = 2; // the number row 1-9, 0: codes 2-11
constexpr uint32_t kPlayKeyZero = 11;

// The walk direction of an arrow key (0 up, 1 left, 2 down, 3 right), or -1.
int WalkDirection(uintptr_t key) {
    switch (key) {
    case kPlayKeyUp:
        return 0;
    case kPlayKeyLeft:
        return 1;
    case kPlayKeyDown:
        return 2;
    case kPlayKeyRight:
        return 3;
    default:
        return -1;
    }
}
constexpr uintptr_t kPlayCtrl = 8;

void PlayKeySound(int entry, bool releaseAll, int loop = 0) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, releaseAll, loop);
    }
}

void ShowNamed(const char* name, bool shown) {
    if (Ctl2D::CCtlBase* c = g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr) {
        c->SetVisible(shown);
    }
}

} // namespace

// Does nothing while inputEnabled is 0, a state the lover test switches on for its show. The
// switch handles the fixed keys; the number and arrow keys fall through it and are handled after
// it, since their meaning depends on the mode.
void CStateGameplay::OnShortcutKeyDown(uintptr_t key, uintptr_t flags, uintptr_t) {
    if (inputEnabled == 0) {
        return;
    }
    const CRoomMgr* room = g_pRoomMgr;
    const uint8_t own = room != nullptr ? room->ownPlace : kNone;
    switch (key) {
    case kPlayKeyQ:
        // Seats 0-5 are the playing ones, so Ctrl+Q leaves the game for a watcher and does nothing
        // for a player.
        if ((flags & kPlayCtrl) != 0 && own > 5) {
            CMsg msg;
            msg.ID(3005);
            Send(msg, 1);
            if (g_pZorUIMgr != nullptr) {
                g_pZorUIMgr->MessageBox(0, false);
                g_pZorUIMgr->SetMessageText(plat::Gbk("退回大厅……"));
            }
        }
        break;
    case kPlayKeyEnter:
        // Enter has three uses: without a room or a device list it acts as a game key, in the drum
        // sub mode it is the big hit, and otherwise it goes to the chat panel.
        if (room == nullptr || room->deviceList == 0) {
            GameKey(false);
        } else if (playSubMode == 4) {
            DrumBigHit(false);
        } else if (chatPanel != nullptr) {
            chatPanel->OnShortcutKeyDown(CLobbyChatPanel::kKeyEnter, 0, 0);
        }
        break;
    case kPlayKeySpace:
        GameKey(true);
        break;
    case kPlayKeyF2:
        // The index runs from -1 through 0 to 5 and back to -1, so seven presses make a full
        // round.
        if (++m_cameraIndex > 5) {
            m_cameraIndex = -1;
        }
        if (g_pCameraMgr != nullptr) {
            // Back past the sixth, the stage's own camera list takes over again.
            if (m_cameraIndex < 0) {
                // Note the sense of the flag: false is passed when the stage's list takes over and
                // true when one fixed camera is chosen. If the chosen camera is missing, the index
                // still moves on and the view stays as it is.
                g_pCameraMgr->SetAutoSwitch(false);
            } else if (m_fixedCameras[m_cameraIndex] != nullptr) {
                g_pCameraMgr->SetAutoSwitch(true);
                g_pCameraMgr->ChangeCamera(m_fixedCameras[m_cameraIndex].get());
            }
        }
        break;
    case kPlayKeyF5:
        ChangeNoteSpeed(true);
        break;
    case kPlayKeyF6:
        ChangeNoteSpeed(false);
        break;
    default:
        break;
    }
    if (gameMode == 1) {
        // The waiting members' cheers and walks.
        if (key >= kPlayKeyOne && key <= kPlayKeyZero) {
            SendTeamCheer(static_cast<uint8_t>(key - kPlayKeyOne));
        } else if (WalkDirection(key) >= 0) {
            SendTeamWalkStart(static_cast<uint8_t>(WalkDirection(key)));
        }
    }
    // In mode 1 an up or down key has already started a walk above and still reaches the chat
    // panel.
    if ((key == kPlayKeyUp || key == kPlayKeyDown) && chatPanel != nullptr) {
        chatPanel->OnShortcutKeyDown(key, 0, 0); // recalls only while the edit has the focus
    }
}

void CStateGameplay::OnShortcutKeyUp(uintptr_t key, uintptr_t, uintptr_t) {
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    // Releasing an arrow ends the walk that pressing it began, whichever arrow it is, provided the
    // own player may act at that moment.
    if (inputEnabled != 0 && gameMode == 1 && WalkDirection(key) >= 0 && CanTeamPlayerAct(own)) {
        SendTeamWalkStop();
    }
}

// Shared by Space and by Enter where it serves as a game key. The handlers are asked in a fixed
// order, and one that returns true has claimed the key even if it did nothing with it, so the
// later ones are not reached.
void CStateGameplay::GameKey(bool space) {
    if (gameMode == 5 && spectator == 0) {
        // Slots are tried from 0 to 2 and the first that gives up an item ends the loop, so one
        // press spends at most one item. An empty or refused slot passes the key on to the next.
        for (uint8_t slot = 0; slot < 3; ++slot) {
            if (UseItemKey(slot)) {
                return;
            }
        }
        return;
    }
    if (UseFullLifeItem(space) || StartShowTime(space)) {
        return;
    }
    if (space) {
        DrumBigHit(true);
    }
}

bool CStateGameplay::UseFullLifeItem(bool space) {
    // False leaves the key to ShowTime or the drum hit. With showTime set this always steps aside,
    // and in sub mode 4 it does so for Space, which is the drum key there.
    if (showTime != 0 || gameMode == 5 || playSubMode == 3 || (space && playSubMode == 4) ||
        spectator != 0 || (!space && (playPhase < 3 || playPhase > 5))) {
        return false;
    }
    CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    // The item is spent between -149 and 999 life: at 1000 there is nothing to fill, and -150 or
    // less can no longer be raised. Outside that range the key is still claimed.
    if (ownDancer != nullptr && ownDancer->hp > -150 && ownDancer->hp < 1000 && me != nullptr &&
        me->item100876Count > 0) {
        CMsg msg;
        // The life before the refill is sent, so the message has to be built before hp is set to
        // 1000. A negative value goes out in its unsigned form, for example -20 as 4294967276.
        msg.ID(4070) << static_cast<uint32_t>(ownDancer->hp);
        Send(msg, 0);
        ownDancer->hp = 1000;
        me->item100876Count -= 1;
        PlayKeySound(80, true);
    }
    return true;
}

// False means that ShowTime is off or the player is watching. Otherwise the key is claimed, even
// if ShowTime is already running, no level has been reached or the span comes out empty.
bool CStateGameplay::StartShowTime(bool space) {
    if (showTime == 0 || spectator != 0) {
        return false;
    }
    if (showTimeActive != 0 || ownDancer == nullptr || showTimeLevel == kNone) {
        return true;
    }
    // A level from 3 up falls back to the first duration, which keeps the index inside the three
    // entries used here.
    const uint32_t target =
        static_cast<uint32_t>(showTimeDurations[showTimeLevel < 3 ? showTimeLevel : 0]);
    // The span begins with the next step, not the current one. The callback gives the length of
    // step n in milliseconds, from which ShowTimeSpanFrom works out the last step and the total
    // time for the wanted duration.
    const play::ShowTimeSpan span = play::ShowTimeSpanFrom(
        stepIndex + 1, target, [this](uint32_t n) { return GroupValue(n) * measureMs; });
    showTimeMs = span.ms;
    const uint32_t s = span.lastStep;
    if (showTimeMs == 0) {
        return true;
    }
    // The second value counts the steps: with stepIndex 10 and last step 14 it is 4, for steps 11
    // to 14. The grade log goes with the message and is emptied only after that.
    CMsg msg = play::ShowTimeStart(static_cast<uint8_t>(stepIndex + 1),
                                   static_cast<uint8_t>(s - stepIndex), showTimeLevel, gradeLog);
    Send(msg, 0);
    gradeLog.clear();
    showTimeActive = 1;
    if (noteController != nullptr) {
        noteController->BeginShowTime();
    }
    SwapNotes3D(true);
    // A player who has chosen the fixed view keeps the camera; a missing configuration counts as
    // not fixed.
    if (g_pCameraMgr != nullptr && (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
        g_pCameraMgr->StartAlternateList();
    }
    PlayKeySound(80, true);
    PlayKeySound(81, false, 1);
    PlayKeySound(78, false);
    // Keeps what the gauge holds beyond the level's value: a gauge of 130 at a level value of 100
    // gives 30.
    showTimeBase = ownDancer->gauge - ownDancer->GetLevelValue(showTimeLevel);
    // The banner and the side effects stand over the interface, not in the stage.
    const play::ScreenEffectView front(false);
    // The banner uses slot 4, so stopping slots 0-3 just below does not end it.
    play::StartOnScreen(playEffects[4], 72, front, {-90, 333, 0}, {90, 0, 0}, {50, 50, 50});
    for (int i = 0; i < 4; ++i) {
        playEffects[i].Stop();
    }
    // Enter always brings the side effects, Space only when notes3DOn is 0.
    const bool effects = !space || notes3DOn == 0;
    char name[32];
    if (playSubMode == 0) {
        if (effects) {
            play::StartOnScreen(playEffects[0], 58, front, {-490, -400, 0}, {0, 0, 0},
                                {70, 70, 70});
            play::StartOnScreen(playEffects[1], 58, front, {-130, -400, 0}, {0, 0, 0},
                                {70, 70, 70});
        }
        // The three levels are cleared first and the reached one is shown afterwards. Control
        // names count from 1, so showTimeLevel 0 lights "EnergyLevel1".
        for (int i = 1; i <= 3; ++i) {
            if (auto* bar = PlayControl<Ctl2D::CCtlProgressBar>("EnergyProgress%d", i)) {
                bar->SetPos(0);
            }
            std::snprintf(name, sizeof name, "EnergyEft%d", i);
            ShowNamed(name, false);
            std::snprintf(name, sizeof name, "EnergyLevel%d", i);
            ShowNamed(name, false);
        }
        ShowNamed("space", false);
        std::snprintf(name, sizeof name, "EnergyEft%d", showTimeLevel + 1);
        ShowNamed(name, true);
        std::snprintf(name, sizeof name, "EnergyLevel%d", showTimeLevel + 1);
        ShowNamed(name, true);
    } else if (playSubMode == 1) {
        if (effects) {
            const play::ScreenEffectView lean(true);
            play::StartOnScreen(playEffects[0], 58, lean, {220, -500, 0}, {90, 0, 0},
                                {100, 210, 150});
            play::StartOnScreen(playEffects[1], 58, lean, {-250, -500, 0}, {90, 0, -1.2f},
                                {100, 210, 150});
        }
        ShowNamed("space", false);
        if (auto* e = g_pZorUIMgr != nullptr ? dynamic_cast<Ctl2D::CEftBase*>(
                                                   g_pZorUIMgr->FindEffect("TransShowTimeLean1"))
                                             : nullptr) {
            e->SetStopped(true);
        }
        ShowNamed("light", false);
    }
    return true;
}

// False is returned outside the drum sub mode only; a refused hit returns true as well.
bool CStateGameplay::DrumBigHit(bool space) {
    if (playSubMode != 4) {
        return false;
    }
    // Spectators have no drum flags (display indexes 0-5 only): never a big hit.
    if (spectator != 0 || ownDisplayIndex >= kPlayers) {
        return true;
    }
    // Three conditions for Space: the combo must have grown by 50 since the last big hit, none may
    // be running, and the phase must be 5. With drumCombo at 120 the next one is possible from a
    // combo of 170.
    if (space && (lastCombo < drumCombo + 50 || drumOn[ownDisplayIndex] != 0 || playPhase != 5)) {
        return true;
    }
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    const uint8_t n =
        DrumStepCount(static_cast<int32_t>(note != nullptr ? note->GetLastMeasure() : 0));
    CMsg msg;
    msg.ID(4072) << static_cast<uint8_t>(stepIndex) << n;
    Send(msg, 0);
    // The present combo becomes the base from which the next 50 are counted.
    drumCombo = lastCombo;
    PlayKeySound(80, true);
    PlayKeySound(81, false, 1);
    PlayKeySound(78, false);
    drumOn[ownDisplayIndex] = 1;
    // The flags and the step range are stored by display index, as for the other dancers, and the
    // range is derived from the same n that was sent.
    drumNew[ownDisplayIndex] = 1;
    drumFrom[ownDisplayIndex] = stepIndex;
    drumTo[ownDisplayIndex] = stepIndex + n;
    ShowNamed("DrumSpace", false);
    for (int i = 0; i < 4; ++i) {
        playEffects[i].Stop();
    }
    // Over the interface, beside the note board.
    const play::ScreenEffectView front(false);
    play::StartOnScreen(playEffects[0], 91, front, {100, -230, 0}, {0, 0, 0}, {40, 40, 40});
    play::StartOnScreen(playEffects[1], 91, front, {100, -150, 0}, {0, 180, 180}, {40, 40, 40});
    return true;
}

// Gives 1 to 3 steps, cut off at the last measure. At step 10 a last measure of 20 gives 3, one of
// 11 gives 2 and one of 10 gives 1.
uint8_t CStateGameplay::DrumStepCount(int32_t lastMeasure) const {
    uint8_t n = 1;
    for (uint32_t k = 1; k <= 2; ++k) {
        if (static_cast<int32_t>(stepIndex + k) <= lastMeasure) {
            ++n;
        }
    }
    return n;
}

void CStateGameplay::ChangeNoteSpeed(bool up) {
    // The speed can be changed from phase 3 until the results dialog exists.
    if (playPhase < 3 || resultsDialog != nullptr) {
        return;
    }
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    if (note == nullptr) {
        return;
    }
    note->ChangeSpeed(up);
    PlayKeySound(0, false);
}
