// The stage room's places: the costume opponent in place 0 (its mark, idle motions,
// sticker and profile), the hidden marks of empty places and the spectators' idle motion.
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "character/RoomChar.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "state/ScreenUi.h"
#include "state/room/RoomUi.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "system/MotionLibrary.h"

using namespace screenui;
using roomui::RoomUi;

void CStateMatchRoom_Stage::RefreshControls() {
    CStateMatchRoom::RefreshControls();
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    for (int p = 0; p < kPlayerPlaces; ++p) {
        if (!PlaceShown(*room, p)) {
            Show(Named("charready%d", p), false);
            continue;
        }
        if (p == 0) {
            // The opponent shows the owner's picture where players show their mark.
            Show("charready0", false);
            auto* label = RoomUi::Find<Ctl2D::CCtlLabel>({"master%d", 0});
            Ctl2D::CEftAnimation* bg = label != nullptr ? label->GetBackground() : nullptr;
            if (bg != nullptr && !masterFrames.empty()) {
                bg->SetPicture(masterFrames[0]);
            }
            Show("master0", true);
        }
    }
}

void CStateMatchRoom_Stage::RefreshPlaceNames() {
    const bool opponentMark = IsShown("master0");
    CStateMatchRoom::RefreshPlaceNames();
    Show("master0", opponentMark);
}

void CStateMatchRoom_Stage::RefreshStickers() {
    RefreshStickersFrom(1); // the opponent wears none
}

const CMotion* CStateMatchRoom_Stage::PlaceIdleMotion(int place, const CPlayerInfo& rec) const {
    if (place == 0) {
        return g_pMotionLibrary->GetRandomTrioMotion();
    }
    return CStateMatchRoom::PlaceIdleMotion(place, rec);
}

void CStateMatchRoom_Stage::StepPlayerChar(int place, CRoomChar& ch) {
    ch.UpdateWalk();
    ch.Update();
    ch.UpdatePetExpression();
    // The opponent never plays the random idle actions.
    if (place != 0) {
        ch.UpdateIdle();
    }
}

bool CStateMatchRoom_Stage::OpensProfileOf(int place) const {
    return g_pRoomMgr == nullptr || place != g_pRoomMgr->masterPlace;
}

const CMotion* CStateMatchRoom_Stage::SpectatorIdleMotion(const CPlayerInfo& rec, int place,
                                                          bool entering) const {
    if (!entering && rec.pose == 255 && g_pMotionLibrary != nullptr) {
        return g_pMotionLibrary->GetRandomMotion(2, rec.sex != 0);
    }
    return CStateMatchRoom::SpectatorIdleMotion(rec, place, entering);
}

uint32_t CStateMatchRoom_Stage::SpectatorIdleLoop(const CPlayerInfo& rec) const {
    return rec.pose == 255 ? 0 : 1;
}
