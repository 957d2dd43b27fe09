// The turntable result (4026): once per state, the pose each player won and the wheel of
// the local player's prize; the state shows the dialog each frame until it closes.
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/play/StateGameplay.h"
#include "state/play/TurnPlateDlg.h"
#include "system/FrameClock.h"

void CStateGameplay::OnTurnPlateResult(CMsg& msg) {
    if (turnPlateShown != 0) {
        return;
    }
    CMsgReader r(msg);
    std::vector<uint8_t> poses;
    for (uint32_t i = 0; i < playersAtStart && i < kPlayers; ++i) {
        poses.push_back(r.Get<uint8_t>());
    }
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnTurnPlateResult");
        return;
    }
    turnPlateShown = 1;
    turnPlateResult = -1;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        CPlayerInfo* player = g_pRoomMgr != nullptr ? g_pRoomMgr->places[i] : nullptr;
        if (player == nullptr) {
            continue;
        }
        player->pose = poses[i];
        if (poses[i] != 255) {
            turnPlateResult = poses[i];
        }
    }
    turnPlateTime = FrameTime();
    turnPlate = std::make_unique<CTurnPlateDlg>();
    turnPlate->SetResult(turnPlateResult);
}

void CStateGameplay::StepPlayExtras() {
    StepPlayChat();
    if (turnPlate != nullptr) {
        turnPlate->Show();
        if (turnPlate->IsClosed()) {
            turnPlate.reset();
        }
    }
}
