// The stage room's life where it differs from the match room's: entry, the countdown's
// tips, the start push with the stage lists, the start rules and the dispatcher.
#include "state/room/StateMatchRoom_Stage.h"

#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"

using namespace screenui;

namespace {

void SendStageTipRequest(uint8_t kind) {
    CMsg tip;
    tip.ID(2048) << kind;
    Send(tip, 1);
}

} // namespace

CStateMatchRoom_Stage::CStateMatchRoom_Stage() {
    // The room state's layout and main chat list, not the match room's.
    screenLayout = "Room\\ZorRoom.xml";
    mainChatList = "AllChatList";
    playStateId = 12;
}

CStateRoom::SentLines& CStateMatchRoom_Stage::StageHistory() {
    static SentLines lines;
    return lines;
}

std::vector<std::string>& CStateMatchRoom_Stage::StageFriendNames() {
    static std::vector<std::string> names;
    return names;
}

void CStateMatchRoom_Stage::BeforeCharactersBuilt() {
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr && room->places[0] != nullptr && g_pMotionLibrary != nullptr) {
        g_pMotionLibrary->LoadCostumeMotions(room->places[0]->name);
    }
}

void CStateMatchRoom_Stage::SendEntryRequests() {
    // No tip request here: the countdown asks for the tips.
    for (uint16_t id : {uint16_t{4039}, uint16_t{2500}}) {
        CMsg msg;
        msg.ID(id);
        Send(msg, 1);
    }
    CreatePreviewTargets();
    CMsg friends;
    friends.ID(2031);
    Send(friends, 1);
    entryTime = ServerNow();
}

void CStateMatchRoom_Stage::UpdateCountdown() {
    const uint32_t now = ServerNow();
    if (now >= countdownEnd) {
        return;
    }
    const uint32_t remaining = (countdownEnd - now) / 1000;
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr && room->ownPlace == 1 && entryTime != 0) {
        // A tip whose second passes without a frame is not asked for later.
        if (tipPhase == 0 && (now - entryTime) / 1000 == 5) {
            SendStageTipRequest(0);
            tipPhase = 1;
        }
        if (tipPhase == 1 && remaining == 20) {
            SendStageTipRequest(1);
            tipPhase = 2;
        }
    }
    ShowCountdown(remaining);
}

void CStateMatchRoom_Stage::OnMatchStart(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    int32_t targets[CRoomMgr::kStageCount] = {};
    uint32_t male[CRoomMgr::kStageCount] = {};
    uint32_t female[CRoomMgr::kStageCount] = {};
    if (r.Ok() && result == 0) {
        for (int32_t& v : targets) {
            v = r.Get<int32_t>();
        }
        for (uint32_t& v : male) {
            v = r.Get<uint32_t>();
        }
        for (uint32_t& v : female) {
            v = r.Get<uint32_t>();
        }
    }
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || room == nullptr) {
        // Short of its lists: the run would start without its targets.
        r.Drop("CStateMatchRoom_Stage::OnMatchStart");
        return;
    }
    if (result == 0) {
        for (int i = 0; i < CRoomMgr::kStageCount; ++i) {
            room->StageTargetScores[i] = targets[i];
            room->StagePrizeItemsMale[i] = male[i];
            room->StagePrizeItemsFemale[i] = female[i];
        }
    }
    ApplyMatchStart(result, 12);
}

void CStateMatchRoom_Stage::OnStartButtonClick() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    if (room->mode > 2) {
        ZOR_LOG(LOG_WARNING, "CStateMatchRoom_Stage::OnStartButtonClick",
                "OnStartButtonClick Error: Wrong TeamMode! (mode %u)", unsigned{room->mode});
        return;
    }
    CStateMatchRoom::OnStartButtonClick();
}

void CStateMatchRoom_Stage::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 4003) {
        // The scene shown at entry stays.
        OfferToDialogs(msg);
        return;
    }
    CStateMatchRoom::OnNetMessage(msg);
}
