// The match room's places: marks, buttons by role, spectator spots, idle motions.
#include <algorithm>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/RoomChar.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "state/ScreenUi.h"
#include "state/room/RoomUi.h"
#include "state/room/StateMatchRoom.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"

using namespace roomui;
using namespace screenui;

namespace {

// Reads bit 0 of the animation player's flags. A null avatar or an avatar without a player counts
// as not held, so callers need no check of their own.
bool MatchMotionHeld(CAvatar* avatar) {
    CAnimPlayer* player = avatar != nullptr ? avatar->GetAnimPlayer() : nullptr;
    return player != nullptr && (player->GetFlags() & 1u) != 0;
}

// Idle motion categories by outfit 0-4; own clothes take the first of the pair.
uint32_t MatchIdleCategory(uint8_t pose, uint32_t ownClothes) {
    static constexpr uint8_t kOutfitPick[5] = {0, 1, 1, 0, 1};
    if (pose > 4) {
        return ownClothes;
    }
    // The table decides between the caller's category and 17. With ownClothes 2, pose 1 gives 17
    // and pose 3 gives 2; a pose above 4, such as the 255 tested in ShowNewLooks, has already
    // returned 2.
    return kOutfitPick[pose] == 0 ? ownClothes : 17;
}

} // namespace

// Indexed by place - kPlayerPlaces, so the first row belongs to the first spectator place. Callers
// check the place against both bounds before indexing.
const D3DXVECTOR3 CStateMatchRoom::kSpectatorSpots[kPlaces - kPlayerPlaces] = {
    {-152, 0, 118}, {-125, 0, 164}, {-70, 0, 202}, {-37, 0, 154}, {0.5f, 0, 356},
    {30, 0, 273},   {67, 0, 225},   {82, 0, 162},  {132, 0, 132}, {185, 0, 100},
};

// Later calls override earlier ones here, so the order matters: marks of the places first, then
// buttons by role, then the limits for spectators, and last the buttons that stay disabled for
// everybody.
void CStateMatchRoom::RefreshControls() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    const uint8_t own = room->ownPlace;
    for (int p = 0; p < kPlayerPlaces; ++p) {
        ShowPlaceClosed(p, room->placeStates[p] == CRoomMgr::kPlaceClosed);
    }
    int players = 0;
    for (int p = 0; p < kPlayerPlaces; ++p) {
        // Hidden before the skip below, so a place that is no longer shown loses its pet mark even
        // though its ready mark is left alone.
        Show(Named("havepet%d", p), false);
        if (!PlaceShown(*room, p)) {
            continue; // its marks stay as they are
        }
        const CPlayerInfo* rec = room->places[p];
        const std::string ready = Named("charready%d", p);
        auto* label = RoomUi::Find<Ctl2D::CCtlLabel>({"charready%d", p});
        Ctl2D::CEftAnimation* bg = label != nullptr ? label->GetBackground() : nullptr;
        if (bg != nullptr && !readyFrames.empty()) {
            bg->SetPicture(readyFrames[0]);
        }
        Show(ready, true);
        Show(Named("havepet%d", p), rec->shownPet != nullptr);
        // Counts the shown player places. The total decides whether the role buttons are set up
        // and whether a spectator may press play.
        ++players;
    }
    if (EnableScreenWhileOccupied(players)) {
        Show("start", false);
        Show("ready", false);
        Enable("ready", false);
        Enable("songselect", false);
        Enable("changeroomname", false);
        if (own == room->masterPlace) {
            Enable("start", false);
            Enable("songpre", true);
            Enable("songnext", true);
        } else {
            // A player who is not the master can step through songs only while speedSync is 0; the
            // master always gets both buttons.
            Enable("songpre", room->speedSync == 0);
            Enable("songnext", room->speedSync == 0);
        }
    }
    if (own >= kPlayerPlaces) {
        // For a spectator, play is enabled only while fewer than kPlayerPlaces places are shown as
        // occupied. The loop below must follow the role block above, because that block may just
        // have enabled the song step buttons.
        Enable("play", players < kPlayerPlaces);
        for (const char* name : {"songpre", "songnext", "ready", "songselect", "changeroomname"}) {
            Enable(name, false);
        }
    } else {
        Enable("look", true);
    }
    Enable("songselect", false);
    for (const char* t : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        Enable(t, false);
    }
    RefreshPlaceNames();
    RefreshStickers();
}

// The base class runs first, since the loop works on the characters in roomChars. A place without
// a character or pet is skipped.
void CStateMatchRoom::BuildRoomCharacters() {
    CStateRoom::BuildRoomCharacters();
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    // Every pet stays linked under the root; spectators' pets are not drawn.
    for (int p = 0; p < kPlaces; ++p) {
        CRoomChar* ch = roomChars[p];
        CAvatar* pet = ch != nullptr ? ch->GetPetAvatar() : nullptr;
        if (pet == nullptr || g_pRenderQueue == nullptr) {
            continue;
        }
        pet->SetDrawn(p < kPlayerPlaces);
        // The parent test lets this run again after a rebuild without linking the same pet under
        // the root twice.
        if (pet->GetParent() != g_pRenderQueue->GetRoot()) {
            g_pRenderQueue->GetRoot()->AddChild(pet);
        }
    }
}

// Starts a random idle motion for each taken player place, passing over avatars whose motion is
// held. When the library returns no clip, the avatar keeps what it is playing.
void CStateMatchRoom::PlayIdleMotions() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        CAvatar* avatar = roomChars[p] != nullptr ? roomChars[p]->GetAvatar() : nullptr;
        if (rec == nullptr || avatar == nullptr || room->placeStates[p] != CRoomMgr::kPlaceTaken ||
            MatchMotionHeld(avatar)) {
            continue;
        }
        if (const CMotion* clip = PlaceIdleMotion(p, *rec)) {
            avatar->PlayMotion(clip, 0, true, 0, 0);
        }
    }
}

// The place number is not used: only the outfit and sex choose the clip, from category 2 or 17.
// g_pMotionLibrary must be set, which PlayIdleMotions checks before it calls.
const CMotion* CStateMatchRoom::PlaceIdleMotion(int, const CPlayerInfo& rec) const {
    return g_pMotionLibrary->GetRandomMotion(MatchIdleCategory(rec.pose, 2), rec.sex != 0);
}

void CStateMatchRoom::SeatSpectator(int place, bool) {
    // The range is tested before roomChars is indexed, so a player place or a number past the end
    // ends up as null and returns below.
    CRoomChar* ch = place >= kPlayerPlaces && place < kPlaces ? roomChars[place] : nullptr;
    if (ch == nullptr) {
        return;
    }
    const D3DXVECTOR3& at = kSpectatorSpots[place - kPlayerPlaces];
    ch->SetRoomPosition(at.x, at.y, at.z);
    if (CAvatar* avatar = ch->GetAvatar()) {
        avatar->SetPosition(at);
    }
}

const CMotion* CStateMatchRoom::SpectatorIdleMotion(const CPlayerInfo& rec, int,
                                                    bool entering) const {
    if (g_pMotionLibrary == nullptr) {
        return nullptr;
    }
    // An entering spectator gets category 3 whatever the outfit; afterwards the outfit chooses
    // between 3 and 17.
    const uint32_t category = entering ? 3 : MatchIdleCategory(rec.pose, 3);
    return g_pMotionLibrary->GetRandomMotion(category, rec.sex != 0);
}

void CStateMatchRoom::PlaceOwnSpectator(int place) {
    if (place < kPlayerPlaces || place >= kPlaces) {
        return;
    }
    // The unclamped spot is kept as the previous position, and only the current one is clamped.
    // For the first spot, (-152, 0, 118) is kept and (-152, 0, 70) becomes current, before the
    // camera is updated from it.
    previousSpectatorPosition = kSpectatorSpots[place - kPlayerPlaces];
    spectatorPosition = previousSpectatorPosition;
    ClampSpectatorPosition(spectatorPosition);
    UpdateSpectatorCamera();
}

// Limits x and z in place and leaves y as it is.
void CStateMatchRoom::ClampSpectatorPosition(D3DXVECTOR3& p) const {
    p.x = std::clamp(p.x, -300.0f, 258.0f);
    p.z = std::clamp(p.z, -70.0f, 70.0f);
}

void CStateMatchRoom::OnPlaceMoved(CMsg& msg) {
    CStateRoom::OnPlaceMoved(msg);
    // No place switch from this screen: the two buttons stay hidden.
    Show("look", false);
    Show("play", false);
}

void CStateMatchRoom::OnRoomRefreshAck(CMsg&) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    // No random scene or song and no team-button rule: the server keeps them.
    RebuildOrLeave(*room);
    // Runs after the rebuild because it moves the characters in roomChars. Each gets its recorded
    // walk position, with 1 added to the second value, and then ApplyPlaceWalk is run for the
    // place.
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        if (rec != nullptr && roomChars[p] != nullptr) {
            roomChars[p]->SetRoomPosition(WalkValue(*rec, 0), WalkValue(*rec, 1) + 1,
                                          WalkValue(*rec, 2));
            ApplyPlaceWalk(p);
        }
    }
}

void CStateMatchRoom::StyleNameTag(int p, uint8_t team) {
    // Only the colour: height, weight and outline stay as the tags were made.
    static constexpr uint32_t kMatchTagColours[4] = {0xffffffff, 0xffffa500, 0xff4fe400,
                                                     0xff53c8ff};
    for (Ctl2D::CCtlLabel* label : {nameLabels[p], levelLabels[p]}) {
        if (label != nullptr) {
            // Teams 0 to 3 pick their own colour and a larger number falls back to the first: team
            // 1 gives 0xffffa500, team 7 gives 0xffffffff.
            label->m_textColour = kMatchTagColours[team < 4 ? team : 0];
        }
    }
}

// Only a record with pose 255 is redressed; other poses leave the avatar alone. The place is used
// as an index unchecked, so the caller must pass a valid one.
void CStateMatchRoom::ShowNewLooks(int place, const CPlayerInfo* rec) {
    CAvatar* avatar = roomChars[place] != nullptr ? roomChars[place]->GetAvatar() : nullptr;
    if (rec != nullptr && avatar != nullptr && rec->pose == 255) {
        // The archive is selected before Redress, so that whatever it loads is looked up there.
        SetCurrentArc("Datas\\Avatar.bin");
        CAvatar::Redress(rec, avatar);
    }
}
