// Places, players and avatars: characters, name tags, bubbles, place marks, stickers,
// the previews, and the place messages 3004, 3007, 3009, 3014, 3022 and 3024.
#include <algorithm>
#include <cstdio>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "character/StageScene.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/OptionDlg.h"
#include "state/room/RoomUi.h"
#include "state/room/StateRoom.h"
#include "system/AnimPlayer.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

using namespace roomui;
using namespace screenui;

namespace {

constexpr const char* kPlacesWho = "CStateRoom places";
// Indexed by team, 0 to 3, as 0xAARRGGBB; entry 0, white, also serves a team value above 3.
constexpr uint32_t kTagTeamColours[4] = {0xffffffff, 0xffffa500, 0xff4fe400, 0xff53c8ff};
constexpr uint32_t kPlaceNoticeColour = 0xff72c2ff;

struct Seat {
    float x, y, z;
};
// Spectator seats by place 6-15: female layout 0, female layout 1, male layout 0, male
// layout 1, outfit wearers.
constexpr Seat kSeats[5][10] = {
    {{-132, 0, 31}, {3, 0, 13}, {-20, 0, 34}, {-51, 0, 46}, {-151, 0, -41}, {-178, 0, -71},
     {49, 0, -70}, {-195, 0, -95}, {98, 0, -99}, {85, 0, -62}},
    {{-132, 0, 31}, {3, 0, 13}, {-20, 0, 34}, {-51, 0, 46}, {-151, 0, -41}, {-178, 0, -71},
     {49, 0, 70}, {-195, 0, -95}, {143, 0, -177}, {141, 0, -110}},
    {{-132, 0, 31}, {3, 0, 12}, {-20, 0, 34}, {-51, 0, 46}, {-150, 0, -41}, {-178, 0, -73},
     {49, 0, -70}, {-195, 0, -95}, {98, 0, -99}, {85, 0, -62}},
    {{-132, 0, 31}, {3, 0, 12}, {-20, 0, 34}, {-51, 0, 46}, {-150, 0, -41}, {-178, 0, -73},
     {49, 0, -70}, {-195, 0, -95}, {124, 0, -158}, {165, 0, -124}},
    {{-123, 0, 2}, {-1, 0, 1}, {-31, 0, 10}, {-77, 0, 18}, {-142, 0, -34}, {-161, 0, -103},
     {54, 0, -71}, {-183, 0, -143}, {167, 0, -152}, {144, 0, -111}},
};
// Outfit seat turns in degrees; kKeepTurn keeps the avatar's rotation.
constexpr float kKeepTurn = 1000.0f;
// Indexed by place - 6: place 6 turns by -39 degrees, place 9 keeps its rotation, place 11 turns
// by 50. SeatSpectator applies these only along with the fifth row of kSeats.
constexpr float kOutfitTurns[10] = {-39,       -129, -41, kKeepTurn, kKeepTurn,
                                    50,        kKeepTurn, -45, kKeepTurn, 109};

// These poses take the outfit row of kSeats in SeatSpectator and a random motion in
// SpectatorIdleMotion, so both must ask here to agree on who is an outfit wearer.
bool WearsSeatedOutfit(uint8_t pose) {
    return pose == 1 || pose == 2 || pose == 4;
}

// True when bit 0 of the anim player's flags is set. A null avatar, or one without a player,
// counts as not held.
bool HeldMotion(CAvatar* avatar) {
    CAnimPlayer* player = avatar != nullptr ? avatar->GetAnimPlayer() : nullptr;
    return player != nullptr && (player->GetFlags() & 1u) != 0;
}

// Accepts null, so callers can pass a pet avatar without first checking that the character has
// one.
void LinkToRoot(CSceneNode* node) {
    if (node != nullptr && g_pRenderQueue != nullptr) {
        g_pRenderQueue->GetRoot()->AddChild(node);
    }
}

// Removes the node only while the root is its parent, so a node that was never linked, or that
// hangs under another node, is left alone.
void UnlinkFromRoot(CSceneNode* node) {
    if (node != nullptr && g_pRenderQueue != nullptr && node->GetParent() == g_pRenderQueue->GetRoot()) {
        g_pRenderQueue->GetRoot()->RemoveChild(node);
    }
}

// Players get bold text in their team's colour; spectators get one smaller, fixed style whatever
// their team. The style depends on the place, so a character that changes place must be labelled
// again.
void StyleNameLabel(Ctl2D::CCtlLabel* label, int place, uint8_t team) {
    if (label == nullptr) {
        return;
    }
    if (place < CStateRoom::kPlayerPlaces) {
        label->m_fontHeight = 14;
        label->m_textColour = kTagTeamColours[team < 4 ? team : 0];
        label->m_outlineStyle = 3;
        label->SetBold();
    } else {
        label->m_fontHeight = 12;
        label->m_weight = 400;
        label->m_textColour = 0xffffea74;
        label->m_outlineStyle = 2;
        label->UpdateFont();
    }
}

} // namespace

// Does nothing for an empty or out-of-range place, so handlers can call it without checking.
// ownRoomChar is only a second pointer to one of these characters and is cleared before the
// delete, or it would be left dangling.
void CStateRoom::DeleteCharacter(int place) {
    if (place < 0 || place >= kPlaces || roomChars[place] == nullptr) {
        return;
    }
    if (roomChars[place] == ownRoomChar) {
        ownRoomChar = nullptr;
    }
    delete roomChars[place];
    roomChars[place] = nullptr;
}

// Clears both the male and the female bubble, since either may have been bound to the last
// occupant. Spectator places are ignored, so callers may pass a place of either kind.
void CStateRoom::ClearPlaceBubbles(int place) {
    if (place < 0 || place >= kPlayerPlaces) {
        return;
    }
    for (Ctl2D::CCtlChatBubble* bubble : {maleBubbles[place], femaleBubbles[place]}) {
        if (bubble != nullptr) {
            bubble->Clear();
            bubble->SetVisible(false);
        }
    }
}

// The sender is a character's address passed as a number. It is compared and never dereferenced,
// so the address of a deleted character gives -1 unless a live one now has it. The null test keeps
// a sender of 0 from matching an empty place.
int CStateRoom::PlaceOfChar(uintptr_t sender) const {
    for (int p = 0; p < kPlaces; ++p) {
        if (reinterpret_cast<uintptr_t>(roomChars[p]) == sender && roomChars[p] != nullptr) {
            return p;
        }
    }
    return -1;
}

// Puts a spectator on the fixed seat for its place, sex and room layout. With outfitTest false an
// outfit wearer gets the ordinary seat, as on entering. It does nothing for player places or when
// the character or its record is absent.
void CStateRoom::SeatSpectator(int place, bool outfitTest) {
    CRoomChar* ch = place >= kPlayerPlaces && place < kPlaces ? roomChars[place] : nullptr;
    CRoomMgr* room = g_pRoomMgr;
    if (ch == nullptr || room == nullptr || room->places[place] == nullptr) {
        return;
    }
    const CPlayerInfo& rec = *room->places[place];
    const int row = place - kPlayerPlaces;
    const bool outfit = outfitTest && WearsSeatedOutfit(rec.pose);
    // Picks the row of kSeats: 4 for an outfit, else 2 for male plus 1 for the second layout. A
    // male at place 14 in layout 1 gets kSeats[3][8], which is (124, 0, -158).
    const int column = outfit ? 4 : (ch->sex == 1 ? 2 : 0) + (room->roomStateByte == 1 ? 1 : 0);
    const Seat& s = kSeats[column][row];
    ch->SetRoomPosition(s.x, s.y, s.z);
    if (CAvatar* avatar = ch->GetAvatar()) {
        avatar->SetPosition(D3DXVECTOR3(s.x, s.y, s.z));
        // The turn replaces the avatar's rotation, and only for outfit wearers; the others keep
        // the one they have.
        if (outfit && kOutfitTurns[row] != kKeepTurn) {
            avatar->SetRotationYawPitchRoll(0, D3DXToRadian(kOutfitTurns[row]), 0);
        }
    }
}

void CStateRoom::StyleNameTag(int p, uint8_t team) {
    StyleNameLabel(nameLabels[p], p, team);
    StyleNameLabel(levelLabels[p], p, team);
}

// Ties the character at a place to its screen controls: name tag, level, team colours, family
// emblem and, for players, the chat bubble. The character and the player record must both exist,
// so it runs after roomChars[p] is set. p itself is not range checked.
void CStateRoom::LabelPlace(int p) {
    CRoomMgr* room = g_pRoomMgr;
    CRoomChar* ch = roomChars[p];
    if (room == nullptr || ch == nullptr || room->places[p] == nullptr) {
        return;
    }
    const CPlayerInfo& rec = *room->places[p];
    if (nameTagWindows[p] != nullptr) {
        nameTagWindows[p]->SetVisible(true);
        // UpdateCharacters moves a spectator's tag through this link, so without it the tag would
        // stay where the layout put it.
        ch->label = nameTagWindows[p];
    }
    if (nameLabels[p] != nullptr) {
        nameLabels[p]->SetText(rec.name);
    }
    if (levelLabels[p] != nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "LV: %d", rec.level);
        levelLabels[p]->SetText(text);
    }
    StyleNameTag(p, rec.team);
    if (emblemPictures[p] != nullptr && !emblemFrames.empty()) {
        // An emblem beyond the list shows the last frame, as no emblem does.
        std::size_t frame = emblemFrames.size() - 1;
        if (rec.familyPost != 0 && rec.familyId >= 0 &&
            static_cast<std::size_t>(rec.familyId) < emblemFrames.size()) {
            frame = static_cast<std::size_t>(rec.familyId);
        }
        if (Ctl2D::CEftAnimation* bg = emblemPictures[p]->GetBackground()) {
            bg->SetPicture(emblemFrames[frame]);
        }
    }
    if (p < kPlayerPlaces) {
        // Both bubbles are emptied before one is bound, so that the new occupant does not start
        // with the lines of the last one, who may have been of the other sex.
        ClearPlaceBubbles(p);
        placeBubbles[p] = rec.sex == 0 ? femaleBubbles[p] : maleBubbles[p];
        ch->BindChatControl(placeBubbles[p]);
        // Created hidden; the bubble bound to a character shows its lines (the place's
        // layer still follows the depth test).
        if (placeBubbles[p] != nullptr) {
            placeBubbles[p]->SetVisible(true);
        }
    }
}

// Gives the clip a spectator plays while idle, or null without a motion library or room. p must be
// a spectator place, as the index would go negative below 6. With entering true an outfit wearer
// gets the ordinary clip, which matches the ordinary seat OnPlayerEntered gives.
const CMotion* CStateRoom::SpectatorIdleMotion(const CPlayerInfo& rec, int p, bool entering) const {
    const CRoomMgr* room = g_pRoomMgr;
    if (g_pMotionLibrary == nullptr || room == nullptr) {
        return nullptr;
    }
    const bool male = rec.sex != 0;
    if (!entering && WearsSeatedOutfit(rec.pose)) {
        return g_pMotionLibrary->GetRandomMotion(17, male);
    }
    // The second layout has its own clips for the last two places: there 14 and 15 give 10 and 11,
    // while in the first layout they give 8 and 9. Places 6 to 13 give 0 to 7 in both.
    const int index = room->roomStateByte == 1 && p >= 14 ? p - 4 : p - 6;
    return g_pMotionLibrary->GetMotion(33, static_cast<uint32_t>(index), male);
}

// The start point is the same for every spectator place, so the argument is unused. The position
// is clamped before the camera is updated.
void CStateRoom::PlaceOwnSpectator(int) {
    spectatorPosition = previousSpectatorPosition = D3DXVECTOR3(-50, 0, -100);
    ClampSpectatorPosition(spectatorPosition);
    UpdateSpectatorCamera();
}

// Creates a character for each place that has a player record but no character yet. Existing
// characters are kept, so it can be called again at any time, but it does not refresh them: to
// have one rebuilt, delete it first, as OnPlaceMoved does.
void CStateRoom::BuildRoomCharacters() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    if (g_pUIPicMgr != nullptr) {
        // Loaded before the loop because LabelPlace picks emblem frames from this list and leaves
        // the emblem alone while it is empty.
        g_pUIPicMgr->GetPicture(driven::kEmblemPicture.name, &emblemFrames);
    }
    for (int p = 0; p < kPlaces; ++p) {
        CPlayerInfo* rec = room->places[p];
        if (rec == nullptr) {
            // A place without a record only has its tag hidden here. Deleting the character is
            // left to the handlers for leaving, kicking and moving.
            if (nameTagWindows[p] != nullptr) {
                nameTagWindows[p]->SetVisible(false);
            }
            continue;
        }
        if (roomChars[p] != nullptr) {
            PlayIdleMotions();
            continue;
        }
        CAvatar* avatar = nullptr;
        // Poses 254 and 255 are dressed from the player's own record; any other pose is a preset
        // outfit with a skeleton of its own. ShowNewLooks makes the same split when it redresses.
        if (rec->pose != 255 && rec->pose != 254) {
            const char* name = CAvatar::PoseSkeleton(rec->pose, rec->sex != 0);
            CSkeleton* skeleton =
                name != nullptr && g_pResourceMgr != nullptr ? g_pResourceMgr->GetSkeleton(name) : nullptr;
            if (name != nullptr) {
                avatar = CAvatar::Create(skeleton);
            }
            // Gives back the reference obtained from GetSkeleton. It has to follow Create, which
            // is handed the skeleton.
            if (skeleton != nullptr) {
                skeleton->Release();
            }
            if (avatar != nullptr) {
                avatar->WearPreset(rec->pose, rec->sex != 0 ? 1 : 0);
                avatar->SetBodySize(1.0f, 1.0f);
            }
        } else {
            avatar = CAvatar::CreateFromPlayer(rec);
        }
        auto* ch = roomScene != nullptr ? new CRoomChar(rec, avatar, roomScene->walkMask)
                                        : new CRoomChar(rec, avatar, static_cast<const WalkGrid*>(nullptr));
        // Stored before the calls below, since SeatSpectator and LabelPlace look the character up
        // by its place.
        roomChars[p] = ch;
        ch->doubleClickList.Append(MakeMemberDelegate(this, &CStateRoom::OnCharDoubleClick));
        ch->secondButtonList.Append(MakeMemberDelegate(this, &CStateRoom::OnCharRightClick));
        LinkToRoot(ch->GetPetAvatar());
        if (p == room->ownPlace) {
            ownRoomChar = ch;
            ch->cameraFollow = 1;
            ownHasPet = ch->GetPetAvatar() != nullptr ? 1 : 0;
        }
        // The pet linked above is taken out of the scene root again for spectators, so only
        // players' pets stay there. ownHasPet is set before this and still tells whether the local
        // player has a pet while watching.
        if (p >= kPlayerPlaces) {
            UnlinkFromRoot(ch->GetPetAvatar());
            SeatSpectator(p, true);
            // A motion marked as held is left running and is not replaced by the idle clip.
            if (avatar != nullptr && !HeldMotion(avatar)) {
                if (const CMotion* clip = SpectatorIdleMotion(*rec, p, false)) {
                    avatar->PlayMotion(clip, SpectatorIdleLoop(*rec), true, 0, 0);
                }
            }
        }
        if (rec->pose == 254 && HasCoupleEffect()) {
            ch->StartCoupleEffect(0, 0);
        }
        if (p == room->ownPlace) {
            if (p >= kPlayerPlaces) {
                PlaceOwnSpectator(p);
            }
            if (arrowPictures[p] != nullptr) {
                arrowPictures[p]->SetVisible(true);
            }
        }
        LabelPlace(p);
        // The current archive is shared state, so it is chosen again after the labelling and
        // before the idle motions are started.
        SetCurrentArc("Datas\\Avatar.bin");
        LinkToRoot(avatar);
        PlayIdleMotions();
    }
}

// Replaces whatever stands at the place with a fresh character. The message gives only the place,
// in its second byte; the player's data comes from the room manager, which must have stored the
// record before this runs.
void CStateRoom::OnPlayerEntered(CMsg& msg) {
    CMsgReader r(msg);
    r.Get<uint8_t>();
    const uint8_t p = r.Get<uint8_t>();
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || p >= kPlaces || room == nullptr) {
        return;
    }
    RefreshControls();
    CPlayerInfo* rec = room->places[p];
    // Done before the record is tested, so a place whose record is gone ends up empty and does not
    // keep its former character.
    DeleteCharacter(p);
    if (rec == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    CAvatar* avatar = CAvatar::CreateFromPlayer(rec);
    auto* ch = roomScene != nullptr ? new CRoomChar(rec, avatar, roomScene->walkMask)
                                    : new CRoomChar(rec, avatar, static_cast<const WalkGrid*>(nullptr));
    roomChars[p] = ch;
    ch->doubleClickList.Append(MakeMemberDelegate(this, &CStateRoom::OnCharDoubleClick));
    ch->secondButtonList.Append(MakeMemberDelegate(this, &CStateRoom::OnCharRightClick));
    if (p == room->ownPlace) {
        ownRoomChar = ch;
        ch->cameraFollow = 1;
    }
    if (p >= kPlayerPlaces && avatar != nullptr) {
        // Passing true skips the outfit motion, in step with SeatSpectator(p, false) below.
        // BuildRoomCharacters uses the outfit variants of both; change the two calls together or
        // the clip will not fit the seat.
        if (const CMotion* clip = SpectatorIdleMotion(*rec, p, true)) {
            avatar->PlayMotion(clip, 1, true, 0, 0);
        }
    }
    LabelPlace(p);
    SetCurrentArc("Datas\\Avatar.bin");
    LinkToRoot(avatar);
    PlayIdleMotions();
    // Spectators get a fixed seat and no pet in the scene. Players stand at the position kept in
    // their record, raised by one unit, and then have the place's walk applied.
    if (p >= kPlayerPlaces) {
        UnlinkFromRoot(ch->GetPetAvatar());
        SeatSpectator(p, false);
    } else {
        LinkToRoot(ch->GetPetAvatar());
        ch->SetRoomPosition(WalkValue(*rec, 0), WalkValue(*rec, 1) + 1, WalkValue(*rec, 2));
        ApplyPlaceWalk(p);
    }
    std::string line = ch->name;
    line += plat::Gbk(p < kPlayerPlaces ? " 进入房间游戏" : " 进入房间旁观");
    ChatLine(mainChatList, line.c_str(), kPlaceNoticeColour, nullptr);
}

void CStateRoom::OnPlayerLeft(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t p = r.Get<uint8_t>();
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || room == nullptr) {
        return;
    }
    // Comes before the range check on p, so a change of owner is noted even when the message names
    // no valid place.
    if (room->masterPlace != ownerPlaceSeen && room->masterPlace < kPlayerPlaces) {
        ownerPlaceSeen = room->masterPlace;
    }
    if (p >= kPlaces) {
        return;
    }
    // The chat line takes the name from the character, so it has to be built before
    // DeleteCharacter. A place without a character leaves no line.
    if (roomChars[p] != nullptr) {
        std::string line = roomChars[p]->name;
        line += plat::Gbk(" 离开房间");
        ChatLine(mainChatList, line.c_str(), kPlaceNoticeColour, nullptr);
        DeleteCharacter(p);
    }
    if (p < kPlayerPlaces && placeBubbles[p] != nullptr) {
        placeBubbles[p]->Clear();
        placeBubbles[p]->SetVisible(false);
    }
    if (nameTagWindows[p] != nullptr) {
        nameTagWindows[p]->SetVisible(false);
    }
    RefreshControls();
}

// The message itself only tells of a refused kick, by state 255. What changed is found by going
// through the states of all places in the room manager, so that must be up to date first.
void CStateRoom::OnPlaceStateAck(CMsg& msg) {
    CMsgReader r(msg);
    r.Get<uint8_t>();
    const uint8_t state = r.Get<uint8_t>();
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || room == nullptr) {
        return;
    }
    if (state == 255 && TellsRefusedKick()) {
        Box(1, "该玩家装备防踢卡，无法踢出房间");
    }
    for (int p = 0; p < kPlaces; ++p) {
        switch (room->placeStates[p]) {
        case CRoomMgr::kPlaceOpen:
            ShowPlaceClosed(p, false);
            break;
        case CRoomMgr::kPlaceClosed:
            ShowPlaceClosed(p, true);
            break;
        case CRoomMgr::kPlaceKicked:
            if (p < kPlayerPlaces && room->masterPlace != ownerPlaceSeen) {
                ownerPlaceSeen = room->masterPlace;
            }
            // DeleteCharacter and ClearPlaceBubbles check the place themselves, so a kicked
            // spectator, or a place already emptied, needs no case of its own.
            DeleteCharacter(p);
            ClearPlaceBubbles(p);
            if (nameTagWindows[p] != nullptr) {
                nameTagWindows[p]->SetVisible(false);
            }
            RefreshControls();
            // RefreshControls sets the closed mark of player places only, so the kicked place is
            // shown as open here, whichever kind it is.
            ShowPlaceClosed(p, false);
            break;
        default:
            break;
        }
    }
}

// Handles a change of place, also between playing and watching. The room manager has already
// carried out the move: ownPlace is compared with the target, and the record is looked up at the
// new place.
void CStateRoom::OnPlaceMoved(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t from = r.Get<uint8_t>();
    const uint8_t to = r.Get<uint8_t>();
    r.Get<uint8_t>();
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || room == nullptr) {
        return;
    }
    if (from == room->ownPlace || to == room->ownPlace) {
        // The manager's pointer is dropped before roomCamera is reassigned, because the assignment
        // destroys the old camera and the manager would otherwise still point at it.
        if (g_pCameraMgr != nullptr && g_pCameraMgr->currentCamera == roomCamera.get()) {
            g_pCameraMgr->currentCamera = nullptr;
        }
        roomCamera = std::make_unique<CCamera>(D3DXVECTOR3(0, 65, -240), D3DXVECTOR3(0, 20, 200));
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->ChangeCamera(roomCamera.get());
            g_pCameraMgr->Update();
        }
    }
    if (Find("look") != nullptr && Find("play") != nullptr) {
        Show("look", room->ownPlace < kPlayerPlaces);
        // kNoPlace also lies above the player places, so it is excluded by name; without that
        // test, having no place would look like watching.
        Show("play", room->ownPlace >= kPlayerPlaces && room->ownPlace != kNoPlace);
    }
    if (from < kPlayerPlaces && room->masterPlace != kNoPlace && room->masterPlace != ownerPlaceSeen) {
        ownerPlaceSeen = room->masterPlace;
    }
    if (from < kPlaces) {
        DeleteCharacter(from);
        ClearPlaceBubbles(from);
    }
    // The target being the own place means the local player moved, so the arrow over the old place
    // goes out. BuildRoomCharacters lights the one over the new place.
    if (to == room->ownPlace && from < kPlaces && arrowPictures[from] != nullptr) {
        arrowPictures[from]->SetVisible(false);
    }
    // The character at the old place is gone by now, and this creates one at the new place, where
    // the record has no character yet. Called before the delete, it would leave the old one
    // standing.
    BuildRoomCharacters();
    RefreshControls();
    if (to < kPlaces && room->places[to] != nullptr) {
        if (to >= kPlayerPlaces) {
            SeatSpectator(to, true);
        } else if (roomChars[to] != nullptr) {
            const CPlayerInfo& rec = *room->places[to];
            roomChars[to]->SetRoomPosition(WalkValue(rec, 0), WalkValue(rec, 1) + 1,
                                           WalkValue(rec, 2));
            ApplyPlaceWalk(to);
        }
    }
    for (int p = 0; p < kPlayerPlaces; ++p) {
        Show(Named("AvatarName%d", p), room->places[p] != nullptr);
    }
}

// Takes over a player's new clothes. With no record at the place the rest of the message is not
// read, and ShowNewLooks then only refreshes the stickers.
void CStateRoom::OnPlayerLooksChanged(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t p = r.Get<uint8_t>();
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || p >= kPlaces || room == nullptr) {
        return;
    }
    CPlayerInfo* rec = room->places[p];
    if (rec != nullptr) {
        // Everything is read into locals and checked before the record is touched, so a message
        // that ends early leaves the old looks whole. The reads must keep this order: tone, size,
        // two function items, then one item per part slot.
        uint8_t tone = 0, size = 0;
        uint32_t second = 0, sticker = 0, items[PlayerValues::kPartSlots] = {};
        r >> tone >> size >> second >> sticker;
        for (uint32_t& item : items) {
            r >> item;
        }
        if (!r.Ok()) {
            r.Drop(kPlacesWho);
            return;
        }
        rec->skinTone = tone;
        rec->bodySize = size;
        rec->functionItems[1].itemId = static_cast<int32_t>(second);
        rec->functionItems[14].itemId = static_cast<int32_t>(sticker);
        for (int i = 0; i < PlayerValues::kPartSlots; ++i) {
            rec->equippedItems[i] = static_cast<int32_t>(items[i]);
        }
        // Has to follow the copy above, which overwrites every part slot and would undo the
        // defaults.
        rec->FillDefaultParts();
    }
    ShowNewLooks(p, rec);
}

// Only poses 254 and 255 are redressed, as those avatars are built from the player's items; a
// preset outfit stays as it is. The old parts are cleared before the new ones go on.
void CStateRoom::ShowNewLooks(int place, const CPlayerInfo* rec) {
    CAvatar* avatar = roomChars[place] != nullptr ? roomChars[place]->GetAvatar() : nullptr;
    if (rec != nullptr && avatar != nullptr && (rec->pose == 255 || rec->pose == 254)) {
        avatar->ClearParts();
        SetCurrentArc("Datas\\Avatar.bin");
        CAvatar::Redress(rec, avatar);
    }
    if (rec != nullptr && rec->pose == 254 && roomChars[place] != nullptr) {
        roomChars[place]->StartCoupleEffect(0, 0);
    }
    RefreshStickers();
}

// A negative room number means the player is no longer in a room, so there is nothing to rebuild
// and the state goes the way of a kick.
void CStateRoom::RebuildOrLeave(const CRoomMgr& room) {
    if (room.roomNumber < 0) {
        OnKickedToLobby();
    } else {
        BuildRoomCharacters();
        RefreshControls();
    }
}

void CStateRoom::OnRoomRefreshAck(CMsg&) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    RebuildOrLeave(*room);
    PickRandomScene();
    const bool teams = !(room->showTime == 1 || room->mode == 5);
    for (const char* t : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        Enable(t, teams);
    }
    // Only the room's owner asks for the random song, so that one request goes out and not one
    // from each client. A level filter of 255 asks for none.
    if (room->levelFilter != 255 && room->ownPlace == room->masterPlace) {
        room->RequestRandomSong(0, 0, 0);
    }
    // Players whose characters were kept by BuildRoomCharacters are still where they had walked
    // to, so all are put back to the positions in their records.
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        if (rec != nullptr && roomChars[p] != nullptr) {
            roomChars[p]->SetRoomPosition(WalkValue(*rec, 0), WalkValue(*rec, 1) + 1,
                                          WalkValue(*rec, 2));
            ApplyPlaceWalk(p);
        }
    }
}

// Brings the buttons and place marks in line with the room manager. The blocks run from general to
// special and later ones override earlier ones: owner or guest, then spectator, then server 5. A
// new rule has to go in at the right level or it will be overwritten.
void CStateRoom::RefreshControls() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    const uint8_t own = room->ownPlace;
    Show("look", own < kPlayerPlaces);
    Show("play", own >= kPlayerPlaces && own != kNoPlace);
    for (int p = 0; p < kPlayerPlaces; ++p) {
        ShowPlaceClosed(p, room->placeStates[p] == CRoomMgr::kPlaceClosed);
    }
    int players = 0;
    for (int p = 0; p < kPlayerPlaces; ++p) {
        // Hidden first, so that a place that is not shown keeps no marks from its last occupant.
        Show(Named("paduser%d", p), false);
        Show(Named("havepet%d", p), false);
        if (!PlaceShown(*room, p)) {
            continue;
        }
        const CPlayerInfo& rec = *room->places[p];
        Show(Named("charready%d", p), rec.ready != 0);
        Show(Named("havepet%d", p), rec.shownPet != nullptr);
        Show(Named("paduser%d", p), rec.isListed == 0);
        // For a guest this button works only while not ready; the owner's is not touched here.
        if (p == own && own != room->masterPlace) {
            Enable("help", rec.ready == 0);
        }
        ++players;
    }
    if (EnableScreenWhileOccupied(players)) {
        const bool speedLocked = room->subMode == 3;
        if (own == room->masterPlace) {
            Show("start", true);
            Enable("start", true);
            Show("ready", false);
            Enable("ready", false);
            Enable("songpre", !speedLocked);
            Enable("songnext", !speedLocked);
            Enable("songselect", true);
            Enable("changeroomname", true);
        } else {
            Show("start", false);
            Show("ready", true);
            Enable("ready", true);
            Enable("songselect", false);
            Enable("changeroomname", false);
            // A guest loses the arrows when the speed is synchronised or locked by sub mode 3,
            // while the owner loses them only in sub mode 3.
            const bool arrows = !(room->speedSync != 0 || speedLocked);
            Enable("songpre", arrows);
            Enable("songnext", arrows);
        }
    }
    // A spectator may join while a player place is free: with 5 players the button works, with 6
    // it does not. The count covers the places shown as occupied, and closed places are not taken
    // off.
    if (own >= kPlayerPlaces) {
        Enable("play", players < kPlayerPlaces);
        for (const char* name : {"songpre", "songnext", "ready", "songselect", "changeroomname"}) {
            Enable(name, false);
        }
    } else {
        Enable("look", true);
    }
    const bool teams = !(room->showTime == 1 || room->mode == 5) && own < kPlayerPlaces;
    for (const char* t : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        Enable(t, teams);
    }
    // Comes last because it has to win over the owner's song button and the team buttons enabled
    // above.
    if (room->currentServer == 5) {
        Enable("songselect", false);
        for (const char* t : {"teamA", "teamB", "teamC", "teamFreedom"}) {
            Enable(t, false);
        }
    }
    RefreshPlaceNames();
    RefreshStickers();
}

void CStateRoom::RefreshStickers() {
    RefreshStickersFrom(0);
}

// Shows the stickers from a given place on; a negative start counts as 0. The controls are
// numbered from 1, so place 0 uses AvatarDatoutie1.
void CStateRoom::RefreshStickersFrom(int first) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    for (int p = std::max(first, 0); p < kPlayerPlaces; ++p) {
        auto* control = RoomUi::Find<Ctl2D::CCtlLabel>({"AvatarDatoutie%d", p + 1});
        if (control == nullptr) {
            continue;
        }
        const CPlayerInfo* rec = room->places[p];
        if (rec == nullptr) {
            control->SetVisible(false);
            continue;
        }
        const int32_t sticker = rec->functionItems[14].itemId;
        if (sticker == kNoItem) {
            continue;
        }
        // The UI folder is shared state: it points to the item pictures while the animation is set
        // and goes back to the room's folder afterwards, where later picture loads expect it.
        SetCurrentUIFolder("Item2D_Pack\\");
        if (Ctl2D::CEftAnimation* bg = control->GetBackground()) {
            bg->SetAnimation(GetDressTable().Get(sticker).displayModelName.c_str());
        }
        control->SetVisible(true);
        SetCurrentUIFolder("Room\\");
    }
}

// Moves every character on by one step, then decides whether it is drawn. Without a camera the eye
// is taken as (0, 65, -240), the same point OnPlaceMoved gives a new room camera.
void CStateRoom::UpdateCharacters() {
    CCamera* camera = g_pCameraMgr != nullptr ? g_pCameraMgr->GetCamera() : nullptr;
    const D3DXVECTOR3 eye = camera != nullptr ? camera->GetEye() : D3DXVECTOR3(0, 65, -240);
    const bool modal = g_pZorUIMgr != nullptr && g_pZorUIMgr->IsModalOpen();
    for (int p = 0; p < kPlaces; ++p) {
        CRoomChar* ch = roomChars[p];
        if (ch == nullptr) {
            continue;
        }
        ch->UpdateCoupleEffect();
        if (p < kPlayerPlaces) {
            StepPlayerChar(p, *ch);
        } else if (Ctl2D::CCtlBase* tag = ch->label.Get()) {
            float x = 0, y = 0;
            ch->GetNameTagPos(&x, &y);
            tag->m_x = x;
            tag->m_y = y;
        }
        // While a modal dialog is open the characters get no mouse handling, so a click meant for
        // the dialog does not also reach someone standing behind it.
        if (!modal) {
            ch->HandleMouse();
        }
        // Nearer than 35 units to the eye: neither the avatar nor its tag is drawn.
        const bool drawn = ch->position.z - eye.z >= 35.0f;
        // The distance is measured along z alone. With the eye at -240, a character at -205 is
        // exactly 35 away and still drawn, and one at -206 is not.
        if (CAvatar* avatar = ch->GetAvatar()) {
            avatar->SetDrawn(drawn);
        }
        // The layer with the same number as the place is switched along with the avatar. Here p is
        // a layer index too, so the two numberings must stay equal.
        if (g_pZorUIMgr != nullptr && g_pZorUIMgr->GetLayer(static_cast<uint32_t>(p)) != nullptr) {
            g_pZorUIMgr->GetLayer(static_cast<uint32_t>(p))->SetVisible(drawn);
        }
    }
}

// UpdateCharacters calls this for player places only; spectators sit on fixed seats and take none
// of these steps.
void CStateRoom::StepPlayerChar(int, CRoomChar& ch) {
    ch.UpdateWalk();
    ch.Update();
    ch.UpdateIdle();
    ch.UpdatePetExpression();
}

void CStateRoom::RefreshPlaceMarks() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    const CPlayerInfo* me = Local();
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const std::string ready = Named("charready%d", p), pet = Named("havepet%d", p),
                          master = Named("master%d", p), ha = Named("lightha%d", p),
                          hb = Named("lighthb%d", p), la = Named("lightla%d", p),
                          lb = Named("lightlb%d", p);
        if (!PlaceShown(*room, p)) {
            for (const std::string* n : {&ready, &pet, &master, &ha, &hb, &la, &lb}) {
                Show(*n, false);
            }
            Show(Named("paduser%d", p), false);
            continue;
        }
        const CPlayerInfo& rec = *room->places[p];
        const bool owner = p == room->masterPlace;
        // Sets the frame that matches the player's team. A team beyond the loaded frames leaves
        // the picture as it was and does not read past the list.
        auto frame = [&](RoomUi::Name<Ctl2D::CCtlLabel> name, const std::vector<uint32_t>& frames) {
            auto* label = RoomUi::Find<Ctl2D::CCtlLabel>(name);
            Ctl2D::CEftAnimation* bg = label != nullptr ? label->GetBackground() : nullptr;
            if (bg != nullptr && rec.team < frames.size()) {
                bg->SetPicture(frames[rec.team]);
            }
        };
        frame({"charready%d", p}, readyFrames);
        // The owner has no ready mark, even when the record says ready; the owner's mark is shown
        // instead.
        Show(ready, rec.ready != 0 && !owner);
        Show(pet, rec.shownPet != nullptr);
        frame({"master%d", p}, masterFrames);
        Show(master, owner);
        // The owner and the local player get the lit pair, others the unlit one. The local player
        // is recognised by the record's address, so Local() must return the same object that
        // places[] holds, not a copy.
        const bool lit = owner || &rec == me;
        Show(ha, lit);
        Show(hb, lit);
        Show(la, !lit);
        Show(lb, !lit);
    }
}

// Drops the references DrawPreviews holds on the render surfaces. Direct3D 9 cannot reset a device
// while such render targets are still referenced, so this runs before a reset. The pointers are
// nulled so that nothing is released twice.
void CStateRoom::ReleasePreviewSurfaces() {
    for (IDirect3DSurface9*& s : previewSurfaces) {
        if (s != nullptr) {
            s->Release();
            s = nullptr;
        }
    }
    if (savedBackBuffer != nullptr) {
        savedBackBuffer->Release();
        savedBackBuffer = nullptr;
    }
}

// Draws each player's avatar into a texture of its own and shows that as the picture of the
// place's AvatarView label. The surfaces are kept between calls and fetched again only when
// previewsDirty is set. The render target, viewport and avatar positions are put back before it
// ends.
void CStateRoom::DrawPreviews() {
    CRenderSysD3D* rs = g_pRenderSysD3D;
    if (rs == nullptr || rs->GetDevice() == nullptr) {
        return;
    }
    if (previewsDirty) {
        // GetRenderTarget adds a reference, so the one held from before is released first or it
        // would leak.
        if (savedBackBuffer != nullptr) {
            savedBackBuffer->Release();
            savedBackBuffer = nullptr;
        }
        rs->GetRenderTarget(0, &savedBackBuffer);
    }
    // The frame step runs before the frame's scene begins, and the device draws nothing
    // outside a scene: the previews are a scene of their own (or part of the open one).
    IDirect3DDevice9* device = rs->GetDevice();
    // BeginScene fails when a scene is already open. The result is kept so that EndScene below
    // closes only a scene begun here and not the caller's.
    const bool ownScene = SUCCEEDED(device->BeginScene());
    D3DVIEWPORT9 small{0, 0, 99, 80, 0.0f, 1.0f};
    rs->SetViewport(small);
    for (int p = 0; p < kPlayerPlaces; ++p) {
        if (previewsDirty && g_pTextureMgr != nullptr) {
            if (previewSurfaces[p] != nullptr) {
                previewSurfaces[p]->Release();
                previewSurfaces[p] = nullptr;
            }
            // GetSurfaceLevel adds a reference to the surface, which is held until the next
            // refresh or ReleasePreviewSurfaces.
            if (IDirect3DTexture9* t = g_pTextureMgr->GetTexture(previewTextures[p])) {
                t->GetSurfaceLevel(0, &previewSurfaces[p]);
            }
        }
        const std::string view = Named("AvatarView%d", p + 1);
        CAvatar* avatar = roomChars[p] != nullptr ? roomChars[p]->GetAvatar() : nullptr;
        if (avatar == nullptr || previewSurfaces[p] == nullptr) {
            // With an avatar but no surface the label stays visible with the picture it has;
            // without an avatar it is hidden.
            Show(view, avatar != nullptr);
            continue;
        }
        // The preview frames the head: it is placed at the origin, not the feet.
        const D3DXVECTOR3 saved = avatar->GetLocalPosition();
        // The avatar is the same object that stands in the room, so it is moved only for this
        // drawing and returned to the saved position below. Any early exit added in between must
        // restore it too.
        avatar->SetPosition(0.0f, 0.0f, 0.0f);
        D3DXMATRIX viewMatrix, projection;
        const D3DXVECTOR3 eye(0, 5, -25), at(0, 3, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&viewMatrix, &eye, &at, &up);
        // The aspect 1.2375 is 99 / 80, the size of the small viewport, so change them together.
        // The eye is about 25 units from its target, and at a 45 degree angle that covers roughly
        // 21 units of height.
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.2375f, 5.0f, 75000.0f);
        rs->SetRenderTarget(0, previewSurfaces[p]);
        rs->SetViewMatrix(&viewMatrix);
        rs->SetProjectionMatrix(&projection);
        rs->Clear(3, 0, 1.0f, 0);
        avatar->Render();
        if (auto* label = RoomUi::Find<Ctl2D::CCtlLabel>({"AvatarView%d", p + 1})) {
            if (Ctl2D::CEftAnimation* bg = label->GetBackground()) {
                bg->SetPicture(previewTextures[p]);
            }
        }
        Show(view, true);
        avatar->SetPosition(saved);
    }
    if (ownScene) {
        device->EndScene();
    }
    // The target goes back before the full viewport is set, because in Direct3D 9 setting a render
    // target also resets the viewport.
    if (savedBackBuffer != nullptr) {
        rs->SetRenderTarget(0, savedBackBuffer);
    }
    D3DVIEWPORT9 full{0, 0, 800, 600, 0.0f, 1.0f};
    rs->SetViewport(full);
    // Cleared before the checks below, which set it again when the surfaces are let go, so that
    // the next call fetches new ones.
    previewsDirty = 0;
    if (rs->IsResetFailed()) {
        // The release has to come before RestoreLostDevice, as the held surfaces would make the
        // device's reset fail.
        ReleasePreviewSurfaces();
        rs->RestoreLostDevice();
        rs->SetResetFailed(false);
        previewsDirty = 1;
    } else if (auto* options = dynamic_cast<COptionDlg*>(Dialog(kOptions).get());
               options != nullptr && options->displayChanged) {
        // A changed display setting also makes the held surfaces stale. The dialog's flag is
        // cleared so that this happens once for each change.
        ReleasePreviewSurfaces();
        options->displayChanged = 0;
        previewsDirty = 1;
    }
}
