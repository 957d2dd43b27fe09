// Walking: the arrow keys walk the own character (4033 reports, 4034 echoes), a spectator
// moves the camera instead, and the name-tag layers are ordered by depth every frame.
#include <algorithm>
#include <cstring>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "character/RoomChar.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/room/RoomUi.h"
#include "state/room/StateRoom.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"

using namespace roomui;
using namespace screenui;

namespace {

constexpr uint32_t kKeyUp = 200, kKeyLeft = 203, kKeyRight = 205, kKeyDown = 208,
                   kKeyEnter = 28;
// A 16 ms frame moves the view 0.96 units.
constexpr float kSpectatorStep = 0.02f * 3.0f; // units per millisecond

// MoveSpectatorCamera uses the same numbers: 0 and 2 raise and lower z, 1 and 3 lower and raise x.
// The -1 for other keys is also heldDirection's value when no arrow is held.
int ArrowDirection(uintptr_t key) {
    switch (key) {
    case kKeyUp:
        return 0;
    case kKeyLeft:
        return 1;
    case kKeyDown:
        return 2;
    case kKeyRight:
        return 3;
    default:
        return -1;
    }
}

bool EditHasFocus() {
    Ctl2D::CCtlEdit* edit = ChatEdit();
    return edit != nullptr &&
           Ctl2D::GetKeyboardFocus() == static_cast<Ctl2D::IControl*>(edit);
}

bool ModalOpen() {
    return g_pZorUIMgr != nullptr && g_pZorUIMgr->IsModalOpen();
}

// The payload is direction, action (0 starts, 1 stops), then x, y and z as raw floats;
// OnPlaceWalkAck reads the same order with the place in front.
void SendWalk(uint8_t direction, uint8_t action, const D3DXVECTOR3& at) {
    CMsg msg;
    msg.ID(4033) << direction << action;
    msg.WriteData(&at.x, 4).WriteData(&at.y, 4).WriteData(&at.z, 4);
    Send(msg, 0);
}

} // namespace

void CStateRoom::OnShortcutKeyDown(uintptr_t key, uintptr_t, uintptr_t) {
    if (ModalOpen()) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    const uint8_t own = room != nullptr ? room->ownPlace : kNoPlace;
    if (key == kKeyEnter) {
        // This takes two presses: the first finds nothing armed and sets bubbleArmed, the second
        // focuses the player's bubble edit and swaps armed for typing. A spectator stays armed,
        // since only places 0 to 5 have bubbles.
        if (bubbleArmed && own < kPlayerPlaces) {
            const CPlayerInfo* rec = room->places[own];
            Ctl2D::CCtlChatBubble* bubble =
                rec != nullptr && rec->sex == 0 ? femaleBubbles[own] : maleBubbles[own];
            if (bubble != nullptr && bubble->GetEdit() != nullptr) {
                bubble->GetEdit()->SetFocus();
            }
            bubbleArmed = 0;
            bubbleTyping = 1;
        }
        if (!bubbleTyping) {
            bubbleArmed = 1;
        }
        return;
    }
    if (EditHasFocus()) {
        // While the chat edit has focus, no key reaches the walking code below; up and down step
        // through the sent lines instead.
        if (key == kKeyUp || key == kKeyDown) {
            RecallSentLine(key == kKeyUp);
        }
        return;
    }
    const int direction = ArrowDirection(key);
    // Place 255 must be turned away here, or the test below would take it for a spectator.
    if (direction < 0 || own == kNoPlace) {
        return;
    }
    if (own < kPlayerPlaces) {
        heldDirection = direction;
        // Only the running walk is ended here; the flag leaves it to UpdateOwnWalk to start the
        // new direction.
        StopWalk();
        directionChanged = 1;
    } else {
        spectatorDirection = static_cast<uint32_t>(direction);
        // Resetting the clock only when movement begins keeps idle time out of the first step,
        // while a change of direction loses no elapsed time.
        if (!spectatorMoving) {
            spectatorClock = FrameNow();
        }
        spectatorMoving = 1;
    }
}

void CStateRoom::OnShortcutKeyUp(uintptr_t key, uintptr_t, uintptr_t) {
    if (ModalOpen()) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    const uint8_t own = room != nullptr ? room->ownPlace : kNoPlace;
    if (own < kPlayerPlaces) {
        // With up held and then left pressed, heldDirection is 1, so releasing up (0) does not end
        // the walk to the left.
        if (ArrowDirection(key) >= 0 && ArrowDirection(key) == heldDirection) {
            heldDirection = -1;
            StopWalk();
        }
    } else {
        spectatorMoving = 0;
    }
}

// Only asks the server: the character sets off when the echo reaches ApplyPlaceWalk. Until then
// walkByte blocks a second request.
void CStateRoom::StartWalk(int32_t direction) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || room->ownPlace >= kPlayerPlaces || ownRoomChar == nullptr ||
        roomChars[room->ownPlace] == nullptr) {
        return;
    }
    CRoomChar* ch = ownRoomChar;
    if (ch->walking || ch->walkByte || ch->gesturePlaying || ch->gestureByte) {
        return;
    }
    SendWalk(static_cast<uint8_t>(direction), 0, ch->position);
    ch->walkByte = 1;
}

void CStateRoom::StopWalk() {
    CRoomMgr* room = g_pRoomMgr;
    CRoomChar* ch = ownRoomChar;
    // Nothing is sent for a character that neither walks nor has a start pending, so UpdateOwnWalk
    // can call this repeatedly with no key held.
    if (room == nullptr || room->ownPlace >= kPlayerPlaces || ch == nullptr ||
        !(ch->walking || ch->walkByte)) {
        return;
    }
    ch->CheckWalkTarget(ch->position);
    SendWalk(static_cast<uint8_t>(ch->walkDirection), 1, ch->position);
}

void CStateRoom::UpdateOwnWalk() {
    CRoomChar* ch = ownRoomChar;
    if (ch == nullptr) {
        return;
    }
    if (heldDirection == -1) {
        StopWalk();
        return;
    }
    // directionChanged stays set on this path, so a new direction waits until the two marks are no
    // longer both set.
    if (ch->walking && ch->walkByte) {
        return;
    }
    if (!directionChanged) {
        return;
    }
    ch->stopMarked = 1;
    ch->CheckWalkTarget(ch->position);
    SendWalk(static_cast<uint8_t>(ch->walkDirection), 1, ch->position);
    // Cleared before the attempt, so a key press is tried once even if StartWalk refuses it.
    directionChanged = 0;
    StopWalk();
    StartWalk(heldDirection);
}

void CStateRoom::OnPlaceWalkAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t p = r.Get<uint8_t>();
    const uint8_t direction = r.Get<uint8_t>();
    const uint8_t action = r.Get<uint8_t>();
    float at[3] = {};
    for (float& v : at) {
        const uint32_t bits = r.Get<uint32_t>();
        std::memcpy(&v, &bits, sizeof v);
    }
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok()) {
        r.Drop("CStateRoom::OnPlaceWalkAck");
        return;
    }
    if (room == nullptr || p >= kPlayerPlaces || room->places[p] == nullptr) {
        return;
    }
    CPlayerInfo& rec = *room->places[p];
    // The record is updated before the character, so it holds the last report even when the place
    // has no character to move.
    rec.roomFlagA = direction;
    rec.roomFlagB = action;
    for (int i = 0; i < 3; ++i) {
        SetWalkValue(rec, i, at[i]);
    }
    ApplyPlaceWalk(p);
}

void CStateRoom::ApplyPlaceWalk(int place) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || place < 0 || place >= kPlayerPlaces || room->places[place] == nullptr ||
        roomChars[place] == nullptr) {
        return;
    }
    const CPlayerInfo& rec = *room->places[place];
    CRoomChar* ch = roomChars[place];
    const D3DXVECTOR3 at(WalkValue(rec, 0), WalkValue(rec, 1), WalkValue(rec, 2));
    if (rec.roomFlagB == 0) {
        // A start jumps to the reported point before walking; a stop only turns the character and
        // hands the point to CheckWalkTarget.
        ch->position = at;
        ch->Walk(rec.roomFlagA);
    } else if (rec.roomFlagB == 1) {
        ch->SetFacing(rec.roomFlagA);
        ch->CheckWalkTarget(at);
    }
}

void CStateRoom::ClampSpectatorPosition(D3DXVECTOR3& p) const {
    p.x = std::clamp(p.x, -115.0f, 95.0f);
    p.z = std::clamp(p.z, -170.0f, 70.0f);
}

void CStateRoom::MoveSpectatorCamera() {
    if (!spectatorMoving) {
        return;
    }
    const uint32_t now = FrameNow();
    // Unsigned subtraction survives a clock wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const uint32_t elapsed = now - spectatorClock;
    spectatorClock = now;
    const float step = static_cast<float>(elapsed) * kSpectatorStep;
    previousSpectatorPosition = spectatorPosition;
    switch (spectatorDirection) {
    case 0:
        spectatorPosition.z += step;
        break;
    case 2:
        spectatorPosition.z -= step;
        break;
    case 1:
        spectatorPosition.x -= step;
        break;
    case 3:
        spectatorPosition.x += step;
        break;
    default:
        break;
    }
    // Clamping comes before the camera update, so with the bounds above a further step up at z 70
    // changes nothing and the eye does not drift past the edge.
    ClampSpectatorPosition(spectatorPosition);
    UpdateSpectatorCamera();
}

// The eye takes x outright but shifts y and z by the last move, which keeps its distance: z going
// from 0 to 0.96 takes an eye at -300 to -299.04. This relies on previousSpectatorPosition being
// saved before the move.
void CStateRoom::UpdateSpectatorCamera() {
    CCamera* camera = g_pCameraMgr != nullptr ? g_pCameraMgr->currentCamera : nullptr;
    if (camera == nullptr) {
        return;
    }
    const D3DXVECTOR3 eye = camera->GetEye();
    const D3DXVECTOR3 newEye(spectatorPosition.x,
                             eye.y + (spectatorPosition.y - previousSpectatorPosition.y),
                             eye.z + (spectatorPosition.z - previousSpectatorPosition.z));
    const D3DXVECTOR3 target(spectatorPosition.x, spectatorPosition.y + 50, spectatorPosition.z);
    if (!camera->eyeKeys.empty()) {
        camera->eyeKeys.front() = CameraKey{newEye.x, newEye.y, newEye.z, 0};
    }
    if (!camera->targetKeys.empty()) {
        camera->targetKeys.front() = CameraKey{target.x, target.y, target.z, 0};
    }
    camera->offset = D3DXVECTOR3(0, 0, 0);
}

void CStateRoom::SortPlaceLayers() {
    auto depth = [&](int p) { return roomChars[p] != nullptr ? roomChars[p]->screenDepth : 0.0f; };
    for (int i = 1; i < kPlaces; ++i) {
        // Insertion sort on the order left by the previous call, so equal depths keep their order.
        // The entries index roomChars and must be distinct places from 0 to 15.
        const int p = layerOrder[i];
        int j = i - 1;
        // Places without a character first, then characters from farthest to nearest.
        auto before = [&](int a, int b) {
            if (roomChars[a] == nullptr) {
                return false;
            }
            if (roomChars[b] == nullptr) {
                return true;
            }
            return depth(a) < depth(b);
        };
        // A true result moves the earlier entry back a slot: depths 0.2, 0.9 and an empty place
        // end up as empty, 0.9, 0.2.
        while (j >= 0 && before(layerOrder[j], p)) {
            layerOrder[j + 1] = layerOrder[j];
            --j;
        }
        layerOrder[j + 1] = p;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->SetLayerOrder(layerOrder);
    }
}
