// The match room's life: PreLoad, the steps of Initialize and of the frame step that differ
// from the room state's, Leave, Esc, the dispatcher and the dialog step.
#include "state/room/StateMatchRoom.h"

#include <cstdio>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlTextList.h"
#include "ZorUIMgr.h"
#include "character/StageScene.h"
#include "data/ChatHistory.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/room/RoomUi.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/GlowFilter.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"

using namespace roomui;
using namespace screenui;

namespace {

const RoomUi::Name<Ctl2D::CCtlButton> kMatchTeamButtons[] = {"teamA", "teamB", "teamC",
                                                             "teamFreedom"};

// Gives 0 when there is no state manager, which callers treat like any other state: the arrow
// pictures are loaded and the entry sound plays.
uint32_t MatchPreviousStateId() {
    return g_pStateMgr != nullptr ? g_pStateMgr->GetPreviousStateId() : 0;
}

} // namespace

CStateMatchRoom::CStateMatchRoom() {
    screenLayout = "Room\\ZorMatchRoom.xml";
    mainChatList = "ChatList";
    playStateId = 11;
    nameTagOutline = 0xff000000;
}

// The list is a function static returned by reference, so it is shared by all match room objects
// and outlives each of them: lines sent in one room are still there in the next.
CStateRoom::SentLines& CStateMatchRoom::MatchHistory() {
    static SentLines lines;
    return lines;
}

// Kept in a static for the same reason as the sent lines: the names survive the end of the state
// object.
std::vector<std::string>& CStateMatchRoom::MatchFriendNames() {
    static std::vector<std::string> names;
    return names;
}

void CStateMatchRoom::PreLoad() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder : {"room\\", "roomdlg\\", "Emblem\\", "Bubble2\\"}) {
        g_pUIPicMgr->LoadPics(folder);
    }
    // Leave keeps this folder when the state manager reports state 10, so on the way back from 10
    // it is not loaded a second time. The two conditions have to change together.
    if (MatchPreviousStateId() != 10) {
        g_pUIPicMgr->LoadPics("arrow\\");
    }
}

bool CStateMatchRoom::EnterChecks() {
    // No random scene or song: the server picks them.
    CRoomMgr* room = g_pRoomMgr;
    // A negative room number or a kicked own place ends the entry. The place is compared with
    // kPlaces before it is used as an index, so kNoSlot-like values beyond the array are not
    // looked up.
    if (room == nullptr || room->roomNumber < 0 ||
        (room->ownPlace < kPlaces && room->placeStates[room->ownPlace] == CRoomMgr::kPlaceKicked)) {
        OnKickedToLobby();
        return false;
    }
    return true;
}

void CStateMatchRoom::BindControls() {
    Show("chatmodemenu", false);
    Enable("chatmodemenu", false);
    for (const char* name : {"disabble", "revdis", "friendchatmode", "Familychatmode"}) {
        Show(name, false);
    }
    Show("chatmode", true);
    ShowMatchModeMarks();
    Show("songlevel", false);
    // Neither view is shown chosen: the choice counts only when a game starts.
    RoomUi::SetPushed("Lean", false);
    RoomUi::SetPushed("Normal", false);
    CStateRoom* const self = this; // the handlers are the room state's (virtual where they differ)
    Bind("Lean", 2, MakeMemberDelegate(self, &CStateRoom::OnViewButton));
    Bind("Normal", 2, MakeMemberDelegate(self, &CStateRoom::OnViewButton));
    for (const RoomUi::Name<Ctl2D::CCtlButton>& t : kMatchTeamButtons) {
        RoomUi::SetPushed(t, false);
        Bind(t.Text(), 2, MakeMemberDelegate(self, &CStateRoom::OnTeamButton));
        Enable(t.Text(), false);
    }
    // This must follow the loop, which releases all four team buttons including this one. The
    // buttons stay disabled, so the pushed state is only a display here.
    RoomUi::SetPushed("teamFreedom", true);
    // Either label may be null if the layout lacks it; ShowCountdown tests each one before use.
    timeMinuteLabel = RoomUi::Find<Ctl2D::CCtlNumLabel>("time_minute");
    timeSecondLabel = RoomUi::Find<Ctl2D::CCtlNumLabel>("time_second");
    BindPanelButtons();
    BindChatControls();
    BindGameButtons();
    // "look" and "play" do nothing here (no place switch), so they get no handler.
    Enable("invite", false);
    Enable("changeroomname", false);
    // The marks start hidden at every player place. ShowPetMarks brings the pet marks back in the
    // idle step.
    for (int p = 0; p < kPlayerPlaces; ++p) {
        for (const char* f : {"havepet%d", "master%d", "charready%d", "close%d"}) {
            Show(Named(f, p), false);
        }
    }
    // Leaving with effects depends on this handler: OnLeaveRoomAck and OnKickedToLobby leave
    // leavePending alone when the effect is there and rely on its end.
    OnEffectEnd("tranwin12", MakeMemberDelegate(self, &CStateRoom::OnLeaveEffectFinished));
}

// Shows one of four marks: mode 2 shows matchmode2 and hides 0, 1 and 3. A mode outside 0 to 3
// hides them all.
void CStateMatchRoom::ShowMatchModeMarks() {
    const int mode = g_pRoomMgr != nullptr ? g_pRoomMgr->MatchMode : 0;
    for (int i = 0; i < 4; ++i) {
        Show(Named("matchmode%d", i), i == mode);
    }
}

void CStateMatchRoom::InitPanelLabels() {
    // The match room's own outlines, and its song labels keep the layout's.
    ShowRoomLabels(0xff7c0066, 1, 0xff920052);
}

// Needs a room manager, without which EnterChecks refuses the entry. All 26 scene pictures are
// hidden before one is shown, so a scene id above 25 leaves none visible.
void CStateMatchRoom::InitSongAndScene() {
    CRoomMgr* room = g_pRoomMgr;
    for (int i = 0; i <= 25; ++i) {
        Show(Named("scene%d", i), false);
    }
    Show("randomscene", false);
    // The random-scene flag is not read: the server's scene is shown as it is.
    if (room->sceneId <= 25) {
        Show(Named("scene%d", static_cast<int>(room->sceneId)), true);
    }
    ShowHitEffect(room->noteSkin);
    RefreshSongPanel();
}

void CStateMatchRoom::InitTips() {
    InitHornTip();
}

void CStateMatchRoom::InitPlaceButtons() {
    CRoomMgr* room = g_pRoomMgr;
    Show("look", room->ownPlace < kPlayerPlaces);
    // Nothing here shows these again: the server alone starts, seats and keeps the players.
    for (const char* name : {"look", "play", "start", "ready"}) {
        Show(name, false);
    }
    // While "leaveroom" is disabled, OnLeaveRoomClick returns at once, so Esc with no dialog open
    // does nothing either.
    for (const char* name : {"leaveroom", "songselect", "tools"}) {
        Enable(name, false);
    }
}

// Sound 3 is left out when the player comes from state 16.
void CStateMatchRoom::StartRoomSound() {
    if (MatchPreviousStateId() != 16) {
        PlaySound(3);
    }
}

void CStateMatchRoom::SendEntryRequests() {
    for (uint16_t id : {uint16_t{2048}, uint16_t{4039}, uint16_t{2500}}) {
        CMsg msg;
        msg.ID(id);
        Send(msg, 1);
    }
    CreatePreviewTargets();
    CMsg friends;
    friends.ID(2031);
    Send(friends, 1);
}

void CStateMatchRoom::StepViewButtons() {
    // The saved view is left alone: the choice here counts only when a game starts.
    ShowViewButtons(false);
}

void CStateMatchRoom::StepAfterCharacters() {
    // The time labels are left alone until a 2501 message has given an end time.
    if (countdownActive) {
        UpdateCountdown();
    }
}

void CStateMatchRoom::StepIdle() {
    PlayIdleMotions();
    ShowPetMarks();
}

void CStateMatchRoom::ShowPetMarks() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    for (int p = 0; p < kPlayerPlaces; ++p) {
        // PlaceShown is asked first, so the record is read only for a place that it accepts.
        Show(Named("havepet%d", p),
             PlaceShown(*room, p) && room->places[p]->shownPet != nullptr);
    }
}

void CStateMatchRoom::RefreshAfterDialog() {
    RefreshControls();
}

void CStateMatchRoom::StepDialogs() {
    for (Slot s : {kMusicSel, kPetInfo, kExplorationResult, kOptions, kItem}) {
        StepAndRefresh(s);
    }
    // This dialog is stepped apart from the others because it can hand back a chat target or a
    // mail target, which the room must act on.
    if (Dialog(kPlayerInfo)) {
        auto* info = dynamic_cast<CPlayerInformationDlg*>(Dialog(kPlayerInfo).get());
        const bool closed = StepDialog(kPlayerInfo);
        std::string text;
        if (info != nullptr && info->TakeChatTarget(text)) {
            SetChatText(text.c_str());
        }
        // The mail target is taken before reset, because info points into the dialog that the slot
        // releases. No mail is opened from here: the player only gets a box saying that messages
        // cannot be sent in the waiting room.
        if (closed) {
            std::string mailTo;
            const bool toMail = info != nullptr && info->TakeMailTarget(mailTo);
            Dialog(kPlayerInfo).reset();
            if (toMail) {
                Box(1, "游戏等待房间禁止发送短信");
            }
        }
        RefreshControls();
    }
}

// Takes the room down in a fixed order: the chat lists are controls of the state screen, so their
// lines are saved before ClearStateScreen removes them.
void CStateMatchRoom::Leave() {
    roomScene.reset();
    if (g_pGlowFilter != nullptr) {
        g_pGlowFilter->active = false;
    }
    // The two name arrays run in parallel: the main list's control is "ChatList" but its history
    // is kept under "AllChatList", while the other two use one name for both.
    const char* const lists[] = {mainChatList, "FriendChatList", "FamilyChatList"};
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto* list = ChatList(lists[i])) {
            static const char* const kHistories[] = {"AllChatList", "FriendChatList",
                                                     "FamilyChatList"};
            CChatHistory::For(kHistories[i])->Save(*list, true);
        }
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->currentCamera = nullptr;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ClearStateScreen();
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : {"room\\", "roomdlg\\", "Emblem\\"}) {
            g_pUIPicMgr->UnloadPics(folder);
        }
        // State 10 goes on using the arrow pictures, so they are unloaded only for other states or
        // when there is no state manager.
        if (g_pStateMgr == nullptr || g_pStateMgr->GetCurrentStateId() != 10) {
            g_pUIPicMgr->UnloadPics("arrow\\");
        }
    }
    ReleasePreviewSurfaces();
}

// Esc goes to the first open dialog in this order and to no other. Only with none open does it ask
// to leave the room.
void CStateMatchRoom::OnEscape() {
    for (Slot s : {kMusicSel, kPlayerInfo, kOptions, kItem, kPetInfo, kExplorationResult}) {
        if (Dialog(s)) {
            Dialog(s).dialog->OnEscape();
            return;
        }
    }
    OnLeaveRoomClick();
}

void CStateMatchRoom::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2501:
        OnMatchClockAck(msg);
        break;
    case 4041:
        OnMatchStart(msg);
        break;
    // These four ids are kept from the room state's handler but still reach the open dialogs
    // through OfferToDialogs below.
    case 4007:
    case 4013:
    case 4038:
    case 6001:
        break;
    default:
        CStateRoom::OnNetMessage(msg);
        return; // the room state offers it to the open dialogs
    }
    OfferToDialogs(msg);
}
