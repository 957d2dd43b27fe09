// The team mode's waiting members: cheers (4031/4032 with their chat line) and walks
// (4033/4034) asked of the server and played on its echo.
#include <cmath>
#include <string>

#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "state/play/Replay.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "state/play/TeamRules.h"

// Lets team members who are not fighting cheer and walk about the stage. CanTeamPlayerAct is the
// gate: the senders ask it for the own place, and OnTeamWalkAck asks it again for the place in the
// echo. A cheer or a walk start sets a pending byte on the dancer, which holds back further
// requests, and the movement itself begins in the two Ack handlers. Those also write it to the
// replay.
bool CStateGameplay::CanTeamPlayerAct(uint8_t place) const {
    if (place >= kPlayers) {
        return false;
    }
    const uint8_t slot = GetDisplayIndex(place);
    const CDancer* d = slot < kPlayers ? dancers[slot] : nullptr;
    if (d == nullptr || d == fighterA || d == fighterB) {
        return false;
    }
    if (walkStates[slot] == 1 || walkStates[slot] == 2) {
        return false;
    }
    if (playPhase != 5 && round <= 0) {
        return false;
    }
    // Steps 1, 2 and 4 to 9 of the results block cheers and walks; 0, 3 and the values above 9 let
    // them through.
    switch (resultStep) {
    case 1: case 2: case 4: case 5: case 6: case 7: case 8: case 9:
        return false;
    default:
        return true;
    }
}

void CStateGameplay::SendTeamCheer(uint8_t key) {
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    if (key > 9 || !CanTeamPlayerAct(own)) {
        return;
    }
    // Neither the index nor the pointer needs a test here: CanTeamPlayerAct has already refused a
    // slot out of range or without a dancer.
    CDancer* d = dancers[GetDisplayIndex(own)];
    if (d->gesturePlaying != 0 || d->gestureByte != 0 || d->walking != 0 || d->walkByte != 0) {
        return;
    }
    CMsg cheer;
    cheer.ID(4031) << key;
    Send(cheer, 0);
    CMsg line;
    line.ID(3011) << std::string(play::CheerText(d->isMale, key));
    Send(line, 0);
    // Marks the cheer as asked for, so pressing again before the echo sends nothing.
    d->gestureByte = 1;
}

void CStateGameplay::SendTeamWalkStart(uint8_t direction) {
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    if (direction > 3 || ownDancer == nullptr || gameMode != 1 || !CanTeamPlayerAct(own)) {
        return;
    }
    CDancer* d = ownDancer;
    if (d->walking != 0 || d->walkByte != 0 || d->gesturePlaying != 0 || d->gestureByte != 0) {
        return;
    }
    CMsg msg;
    // The second byte is the kind that OnTeamWalkAck tells apart: 0 starts a walk, 1 from
    // SendTeamWalkStop ends it.
    msg.ID(4033) << direction << uint8_t{0};
    play::WriteF32(msg, d->stagePosition.x);
    play::WriteF32(msg, d->stagePosition.y);
    play::WriteF32(msg, d->stagePosition.z);
    Send(msg, 0);
    d->walkByte = 1;
}

void CStateGameplay::SendTeamWalkStop() {
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    CDancer* d = ownDancer;
    if (gameMode != 1 || d == nullptr || !CanTeamPlayerAct(own) ||
        (d->walking == 0 && d->walkByte == 0)) {
        return;
    }
    // Called before the position is written, so the message carries the position as this call
    // leaves it.
    d->CheckWalkTarget(d->stagePosition);
    CMsg msg;
    msg.ID(4033) << static_cast<uint8_t>(d->walkDirection) << uint8_t{1};
    play::WriteF32(msg, d->stagePosition.x);
    play::WriteF32(msg, d->stagePosition.y);
    play::WriteF32(msg, d->stagePosition.z);
    Send(msg, 0);
}

void CStateGameplay::OnTeamCheerAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    const uint8_t key = r.Get<uint8_t>();
    if (r.Ok() && key > 9) {
        r.Fail("cheer key above 9");
    }
    if (!r.Ok() || !r.Place(place, kPlayers)) {
        r.Drop("CStateGameplay::OnTeamCheerAck");
        return;
    }
    CDancer* d = dancers[place];
    if (d == nullptr || d->gesturePlaying != 0) {
        return;
    }
    if (replay != nullptr) {
        replay->AddPlaceEvent(static_cast<int32_t>(GetPlayTime()), place, 5, key, 255);
    }
    d->PlayGesture(key);
}

void CStateGameplay::OnTeamWalkAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    const uint8_t direction = r.Get<uint8_t>();
    const uint8_t kind = r.Get<uint8_t>();
    float at[3] = {};
    for (float& v : at) {
        // ReadF32 reads from the message itself, so the reader's state is tested first. After a
        // failed read the rest stay 0 and the message is dropped below.
        if (r.Ok()) {
            play::ReadF32(msg, &v);
        }
    }
    if (r.Ok() && direction > 3) {
        r.Fail("walk direction above 3");
    }
    // A NaN or infinite coordinate would go straight into stagePosition, and the movement
    // calculated from it would never become finite again.
    if (r.Ok() && (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2]))) {
        r.Fail("walk position not finite");
    }
    if (!r.Ok() || !r.Place(place, kPlayers)) {
        r.Drop("CStateGameplay::OnTeamWalkAck");
        return;
    }
    CDancer* d = dancers[place];
    if (d == nullptr || !CanTeamPlayerAct(place)) {
        return;
    }
    const D3DXVECTOR3 to{at[0], at[1], at[2]};
    const auto t = static_cast<int32_t>(GetPlayTime());
    if (kind == 0) {
        // The sender's position is taken over before the walk begins, so the figure starts from
        // the same spot here as there.
        d->stagePosition = to;
        if (replay != nullptr) {
            replay->AddWalkEvent(t, place, 8, direction, at[0], at[1], at[2]);
        }
        d->Walk(direction);
    } else if (kind == 1) {
        // A stop turns the dancer and passes the final position to CheckWalkTarget; stagePosition
        // is not set directly. Kinds other than 0 and 1 do nothing.
        d->SetFacing(direction);
        d->CheckWalkTarget(to);
        if (replay != nullptr) {
            replay->AddWalkEvent(t, place, 9, direction, at[0], at[1], at[2]);
        }
    }
}
