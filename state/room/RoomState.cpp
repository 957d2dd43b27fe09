// The room state's life: construction, PreLoad, Initialize, the frame step, Leave, Esc,
// the dispatcher and the dialog slots.
#include "state/room/StateRoom.h"

#include <cstdio>
#include <cstdlib>

#include "2DControl/BGMgr.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/DialogBase.h"
#include "2DControl/ExprPicker.h"
#include "ZorUIMgr.h"
#include "character/RoomChar.h"
#include "character/StageScene.h"
#include "data/ChatHistory.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/OwnedDialog.h"
#include "state/ScreenUi.h"
#include "state/community/MailDlg.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/room/RoomUi.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/GlowFilter.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "system/LightNode.h"
#include "system/RenderQueue.h"
#include "system/StateMgr.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

using namespace roomui;
using namespace screenui;

namespace {

// In milliseconds, so five minutes. StepDialogs compares it with the time since mailCheckTime, and
// only while the mail dialog is closed.
constexpr uint32_t kMailPollMs = 300000;
constexpr uint32_t kGreetingMs = 5000;
constexpr uint32_t kPetReportMs = 60000;
// These are the keys of the chat histories. "AllChatList" is only a key: Initialize and Leave test
// for a first letter 'A' and use mainChatList as the control's name instead, so a new entry
// starting with 'A' would be sent to the main list too.
const char* const kChatLists[] = {"AllChatList", "FriendChatList", "FamilyChatList"};

// Without a state manager the id reads 0, so the tests against 10 and 16 go the same way as for an
// unrelated previous state.
uint32_t PreviousStateId() {
    return g_pStateMgr != nullptr ? g_pStateMgr->GetPreviousStateId() : 0;
}

uint32_t CurrentStateId() {
    return g_pStateMgr != nullptr ? g_pStateMgr->GetCurrentStateId() : 0;
}

} // namespace

// The lines sit in a function-local static, so room states share one list and it outlives each of
// them. A reference is returned, and changes made through it remain for the next room.
CStateRoom::SentLines& CStateRoom::RoomHistory() {
    static SentLines lines;
    return lines;
}

std::vector<std::string>& CStateRoom::RoomFriendNames() {
    static std::vector<std::string> names;
    return names;
}

// layerOrder starts as the identity (place 0 at 0, 1 at 1 and so on), so it holds each place
// exactly once. mailCheckTime starts at the present time because SendEntryRequests asks for mail
// itself; the first poll then falls due five minutes later rather than at once.
CStateRoom::CStateRoom() {
    for (int p = 0; p < kPlaces; ++p) {
        layerOrder[p] = p;
    }
    mailCheckTime = FrameNow();
    if (g_pRoomMgr != nullptr) {
        ownerPlaceSeen = g_pRoomMgr->masterPlace;
    }
    ShowSmallLoadingPicture();
}

// Characters go before the created controls because they move the name tag windows, which are
// among those controls. The camera manager's pointer to roomCamera must be gone by now; Leave and
// the end of MainStep set it to null.
CStateRoom::~CStateRoom() {
    roomCamera.reset();
    for (int p = 0; p < kPlaces; ++p) {
        DeleteCharacter(p);
    }
    DeleteDialogs(false);
    exprPicker.reset();
    // Only the chat bubbles and tag windows are listed here. Each is forgotten by the UI manager
    // and detached from its parent before the delete, so neither is left holding a dead pointer.
    // Labels inside a tag window are not listed, as deleting them here and with their window would
    // free them twice.
    for (Ctl2D::CCtlBase* c : createdControls) {
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->ForgetControl(c);
        }
        c->Detach();
        delete c;
    }
    createdControls.clear();
    ReleasePreviewSurfaces();
    // A texture id of 0 means there is none. Setting it back to 0 keeps an id from being released
    // a second time, and CreatePreviewTargets uses the same test to decide whether to create one.
    for (uint32_t& t : previewTextures) {
        if (t != 0 && g_pTextureMgr != nullptr) {
            g_pTextureMgr->ReleaseTexture(t);
        }
        t = 0;
    }
    ReleaseLoadingPictures();
}

void CStateRoom::PreLoad() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder :
         {"room\\", "roomdlg\\", "Emblem\\", "invitedlg\\", "Bubble2\\", "myhousedlg\\",
          "MoveUpHelp\\"}) {
        g_pUIPicMgr->LoadPics(folder);
    }
    // State 10 uses the arrow pictures as well: coming from it they are not loaded again, and
    // Leave does not unload them when the current state id is 10. The two tests belong together;
    // changing one alone would unbalance loading and unloading.
    if (PreviousStateId() != 10) {
        g_pUIPicMgr->LoadPics("arrow\\");
    }
}

// Only the room's owner draws, and only with a nonzero sceneByte. Nothing changes locally: the
// choice goes out as message 4002, and the scene on screen is set from the room manager when 4003
// arrives. With five scenes and a rand() of 17, the index is 17 % 5 = 2, the third entry.
void CStateRoom::PickRandomScene() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || !room->sceneByte || room->ownPlace != room->masterPlace ||
        g_pClientConfig == nullptr) {
        return;
    }
    const std::vector<uint32_t>& scenes = g_pClientConfig->GetModeLists(room->currentServer).c;
    // An empty list keeps the scene: nothing to draw from.
    if (scenes.empty()) {
        return;
    }
    CMsg msg;
    msg.ID(4002) << scenes[static_cast<std::size_t>(std::rand()) % scenes.size()]
                 << room->sceneByte;
    Send(msg, 1);
}

// Returns false after sending the player to the lobby when there is no room manager, the room
// number is negative or the own place is marked as kicked. These tests come before the scene and
// song requests, so nothing is sent for a room that cannot be entered. The bound on ownPlace keeps
// a spare value such as kNoPlace from indexing placeStates.
bool CStateRoom::EnterChecks() {
    CameraLowerView = 0;
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || room->roomNumber < 0 ||
        (room->ownPlace < kPlaces && room->placeStates[room->ownPlace] == CRoomMgr::kPlaceKicked)) {
        OnKickedToLobby();
        return false;
    }
    PickRandomScene();
    // A levelFilter of 255 means no random song is requested. With another value only the owner
    // asks, so the room does not get one request from each player.
    if (room->levelFilter != 255 && room->ownPlace == room->masterPlace) {
        room->RequestRandomSong(0, 0, 0);
    }
    return true;
}

// Builds the room in a fixed order: screen layout, control bindings, panels, scene, characters,
// sound and then the server requests. When EnterChecks fails, nothing is built. When it succeeds
// g_pRoomMgr is not null, and the helpers called from here rely on that by using it without a
// test.
void CStateRoom::Initialize() {
    if (!EnterChecks()) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    if (g_pRenderQueue != nullptr) {
        g_pRenderQueue->DeleteAllNodes();
    }
    roomCamera = std::make_unique<CCamera>(D3DXVECTOR3(0, 65, -240), D3DXVECTOR3(0, 20, 200));
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ChangeCamera(roomCamera.get());
    }
    ownerPlaceSeen = room->masterPlace;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    SetCurrentArc("Datas\\UI.bin");
    CreateBubbles();
    // The layout has to be opened before BindControls and the Init methods, which look up the
    // screen's controls by name.
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->OpenStateScreen(screenLayout);
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(driven::kReadyPicture.name, &readyFrames);
        g_pUIPicMgr->GetPicture(driven::kOwnerPicture.name, &masterFrames);
        g_pUIPicMgr->GetPicture(driven::kDifficultyPicture.name, &difficultyFrames);
        g_pUIPicMgr->GetPicture(driven::kTeamPicture.name, &teamFrames);
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CreatePopMenu("Room\\RoomPopMenu.xml");
    }
    RebuildPopMenu(false);
    popMenuReplaced = 0;
    BindControls();
    InitPanelLabels();
    InitSongAndScene();
    InitTips();
    for (const char* name : {mainChatList, "FriendChatList", "FamilyChatList"}) {
        if (auto* list = ChatList(name)) {
            list->m_emoticons = true; // chat expressions show as animations
            list->m_outlineStyle = 1;
            list->m_outlineColour = 0xff373737;
        }
    }
    Show("FriendChatList", false);
    Enable("FriendChatList", false);
    Show("FamilyChatList", false);
    Enable("FamilyChatList", false);
    // Saved lines come back only when the previous state was the play state. The history is
    // cleared either way, so lines are restored at most once and those kept from another room do
    // not turn up in this one. Leave fills the histories again.
    const bool fromPlay = PreviousStateId() == playStateId;
    for (const char* name : kChatLists) {
        CChatHistory* history = CChatHistory::For(name);
        if (fromPlay) {
            history->Restore(ChatList(name[0] == 'A' ? mainChatList : name));
        }
        history->Clear();
    }
    InitPlaceButtons();
    RefreshControls();
    BuildNameTags();
    roomScene = std::make_unique<CStageScene>(CStageScene::kRoom);
    if (g_pRenderQueue != nullptr && roomScene->root != nullptr) {
        g_pRenderQueue->GetRoot()->AddChild(roomScene->root);
    }
    BeforeCharactersBuilt();
    BuildRoomCharacters();
    // Places players where their records say they last walked, with the second coordinate raised
    // by 1: a stored 0 becomes 1. Spectator places, from kPlayerPlaces up, are skipped, as are
    // places that lack a record or a character.
    for (int p = 0; p < kPlayerPlaces; ++p) {
        CPlayerInfo* rec = room->places[p];
        if (rec != nullptr && roomChars[p] != nullptr) {
            roomChars[p]->SetRoomPosition(WalkValue(*rec, 0), WalkValue(*rec, 1) + 1,
                                          WalkValue(*rec, 2));
            ApplyPlaceWalk(p);
        }
    }
    if (g_pRenderQueue != nullptr) {
        // The light is handed to the render queue's root and no pointer to it is kept here, so
        // this class must not delete it. Its direction points left, down and away from the camera,
        // which looks along positive z.
        auto* light = new CLightNode;
        light->kind = 1;
        light->direction = D3DXVECTOR3(-1, -1, 1);
        light->diffuse = D3DCOLORVALUE{1, 1, 1, 1};
        light->visible = true;
        g_pRenderQueue->GetRoot()->AddChild(light);
    }
    StartRoomSound();
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeBackIn();
    }
    SendEntryRequests();
}

void CStateRoom::InitPanelLabels() {
    ShowRoomLabels(0xff550020, 2, 0xff822249);
    for (auto name : RoomUi::Names<Ctl2D::CCtlLabel>{"songid", "songbpm", "songname"}) {
        if (auto* l = RoomUi::Find<Ctl2D::CCtlLabel>(name)) {
            l->m_outlineStyle = 2;
            l->m_outlineColour = 0xffffffff;
        }
    }
}

// placeOutline colours the server, channel and room number labels; the other two parameters affect
// the room name alone. Colours are ARGB, so 0xff550020 is fully opaque. The room manager must
// exist, as it is not tested here.
void CStateRoom::ShowRoomLabels(uint32_t placeOutline, int32_t nameStyle, uint32_t nameOutline) {
    CRoomMgr* room = g_pRoomMgr;
    char text[64];
    RoomUi::SetText("servername", room->serverName.c_str());
    RoomUi::SetText("channelnum", room->channelName.c_str());
    std::snprintf(text, sizeof text, "%d", room->roomNumber);
    RoomUi::SetText("roomid", text);
    for (auto name : RoomUi::Names<Ctl2D::CCtlLabel>{"servername", "channelnum", "roomid"}) {
        if (auto* l = RoomUi::Find<Ctl2D::CCtlLabel>(name)) {
            l->m_outlineStyle = 2;
            l->m_outlineColour = placeOutline;
        }
    }
    if (auto* l = RoomUi::Find<Ctl2D::CCtlLabel>("roomname")) {
        l->m_outlineStyle = nameStyle;
        l->m_outlineColour = nameOutline;
        l->SetText(room->roomName);
    }
}

// Shows what the room manager already holds at entry. Later changes take the same path: message
// 4003 calls SetScene with the same two fields, and 4001 calls RefreshSongPanel.
void CStateRoom::InitSongAndScene() {
    CRoomMgr* room = g_pRoomMgr;
    SetScene(room->sceneId, room->sceneByte);
    ShowHitEffect(room->noteSkin);
    RefreshSongPanel();
}

void CStateRoom::InitTips() {
    SetTip("setting", plat::Gbk("选项"));
    SetTip("RoomPet", plat::Gbk("宠物"));
    SetTip("tools", plat::Gbk("道具"));
    SetTip("invite", plat::Gbk("邀请"));
    SetTip("help", plat::Gbk("帮助"));
    SetTip("leaveroom", plat::Gbk("返回"));
    InitHornTip();
}

void CStateRoom::InitHornTip() {
    if (CPlayerInfo* me = Local()) {
        // The horn in function slot 3 decides which count the tip shows: item 100140 takes
        // itemCounts[0], and another id, or an empty slot, takes smallSpeakerCount. Without a
        // local player the tip is left alone.
        const int32_t horn = me->functionItems[3].itemId;
        SetHornTip(horn, horn == 100140 ? me->itemCounts[0] : me->smallSpeakerCount);
    }
}

// A player sees "look" and a spectator sees "play", never both. The separate kNoPlace test keeps
// "play" hidden from someone who holds no place. The team buttons are disabled when showTime is 1
// or the mode is 5.
void CStateRoom::InitPlaceButtons() {
    CRoomMgr* room = g_pRoomMgr;
    Show("look", room->ownPlace < kPlayerPlaces);
    Show("play", room->ownPlace >= kPlayerPlaces && room->ownPlace != kNoPlace);
    ShowRoomMode(room->mode, room->subMode, room->showTime);
    const bool teams = !(room->showTime == 1 || room->mode == 5);
    for (const char* t : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        Enable(t, teams);
    }
}

void CStateRoom::StartRoomSound() {
    if (g_pSoundMgr != nullptr) {
        // The help button leaves for state 16, and coming back from there keeps the music rotation
        // as it was. From other states the rotation is switched on and moved to the next track.
        if (PreviousStateId() != 16) {
            g_pSoundMgr->bgmRotationOff = 0;
            g_pSoundMgr->bgmForceNext = 1;
        }
        g_pSoundMgr->PlayEffect(3, true, 0);
    }
}

// Sends the requests whose results reach OnNetMessage later, such as the tip, the mail list and
// the friend list. It runs at the end of Initialize, so the controls those handlers write to
// already exist.
void CStateRoom::SendEntryRequests() {
    CMsg tip;
    tip.ID(2048);
    Send(tip, 1);
    CMsg match;
    match.ID(4039);
    Send(match, 1);
    CreatePreviewTargets();
    greetingTime = plat::timeGetTime();
    // A clock reading of exactly 0 would look like a greeting already played, and MainStep would
    // skip it. Using 1 instead shifts the five seconds by a single millisecond.
    if (greetingTime == 0) {
        greetingTime = 1; // 0 means played
    }
    CMsg mail;
    mail.ID(6000) << uint8_t{0};
    Send(mail, 1);
    CMsg friends;
    friends.ID(2031);
    Send(friends, 1);
}

// Makes two hidden bubbles for each player place, male and female, which differ only in text
// colour. They share one rectangle, 171 wide and 111 high, lying above the layer's origin.
// createdControls keeps them for the destructor; the two arrays only point at them.
void CStateRoom::CreateBubbles() {
    for (int i = 0; i < kPlayerPlaces; ++i) {
        Ctl2D::CCtlBase* layer = g_pZorUIMgr != nullptr ? g_pZorUIMgr->GetLayer(i) : nullptr;
        for (int k = 0; k < 2; ++k) {
            auto* bubble = new Ctl2D::CCtlChatBubble;
            bubble->SetFolder("Bubble2\\");
            bubble->SetChainLimit(4);
            const RECT rect{-20, -220, 151, -109};
            bubble->Create(&rect, layer, false);
            if (Ctl2D::CCtlEdit* edit = bubble->GetEdit()) {
                edit->SetLimitText(50);
            }
            bubble->SetVisible(false);
            bubble->SetTextColour(k == 0 ? 0xff3958a7 : 0xff7c0037);
            (k == 0 ? maleBubbles : femaleBubbles)[i] = bubble;
            createdControls.push_back(bubble);
        }
    }
}

// Covers spectator places too, unlike the bubbles. Only the tag window goes into createdControls;
// the name and level labels are its children, and the arrays merely point at them. Moving or
// hiding the window therefore acts on the whole tag.
void CStateRoom::BuildNameTags() {
    for (int p = 0; p < kPlaces; ++p) {
        Ctl2D::CCtlBase* layer = g_pZorUIMgr != nullptr ? g_pZorUIMgr->GetLayer(p) : nullptr;
        auto* window = new Ctl2D::CCtlStatic;
        const RECT tagRect{-50, -50, 50, 0};
        window->Create("empty.an", &tagRect, layer, -1);
        window->SetVisible(false);
        createdControls.push_back(window);
        nameTagWindows[p] = window;
        // The same size as the tag rectangle but 15 lower, which puts the level line beneath the
        // name.
        const RECT levelRect{-50, -35, 50, 15};
        for (int k = 0; k < 2; ++k) {
            auto* label = new Ctl2D::CCtlLabel;
            label->Create(nullptr, k == 0 ? &tagRect : &levelRect, window, -1);
            label->m_fontHeight = 14;
            label->m_textColour = 0xffffffff;
            label->m_outlineStyle = 3;
            label->m_outlineColour = nameTagOutline;
            label->SetBold();
            (k == 0 ? nameLabels : levelLabels)[p] = label;
        }
        // The emblem and the arrow hang on the tag's window, which the character moves over
        // its head as it walks (the layer itself stays at the screen's corner); they are
        // deleted with the window.
        auto* emblem = new Ctl2D::CCtlLabel;
        const RECT emblemRect{-50, -20, -30, 0};
        emblem->Create("empty.an", &emblemRect, window, -1);
        emblemPictures[p] = emblem;
        // The UI folder is shared state. It is switched so that "arrow.an" is found in "Arrow\\"
        // and then put back; otherwise the next pass of this loop, and later controls, would look
        // for "empty.an" in the arrow folder.
        const std::string folder = GetCurrentUIFolder();
        SetCurrentUIFolder("Arrow\\");
        auto* arrow = new Ctl2D::CCtlLabel;
        const RECT arrowRect{-10, -65, 10, -45};
        arrow->Create("arrow.an", &arrowRect, window, -1);
        arrow->SetVisible(false);
        SetCurrentUIFolder(folder);
        arrowPictures[p] = arrow;
    }
}

// Creates one 99 by 80 texture with alpha for each player place, named from 1: place 0 gets
// "Surface1". An id that is already set is kept, so a second call makes no duplicates.
void CStateRoom::CreatePreviewTargets() {
    for (int i = 0; i < kPlayerPlaces; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Surface%d", i + 1);
        if (g_pTextureMgr != nullptr && previewTextures[i] == 0) {
            g_pTextureMgr->CreateTexture(&previewTextures[i], name, 99, 80, 1,
                                         D3DFMT_A8R8G8B8);
        }
    }
    previewsDirty = 1; // the first preview step fetches the target and the surfaces
}

void CStateRoom::BindControls() {
    Show("chatmodemenu", false);
    Enable("chatmodemenu", false);
    // The stage room's countdown shares this layout; a normal room counts nothing down.
    Show("time_minute", false);
    Show("time_second", false);
    Show("uidisplay", false);
    for (const char* name : {"wintime", "disabble", "revdis", "friendchatmode", "Familychatmode",
                             "mode11_hard", "ButtonMoveUpHelp"}) {
        Show(name, false);
    }
    Show("chatmode", true);
    // The number given to Bind selects the control's event. In this file 2 goes with click
    // handlers, 0 and 1 with key down and key up, and 3 and 4 with the two avatar panel handlers.
    Bind("uihide", 2, MakeMemberDelegate(this, &CStateRoom::OnPanelsHideClick));
    Bind("uidisplay", 2, MakeMemberDelegate(this, &CStateRoom::OnPanelsShowClick));
    Bind("ButtonMoveUpHelp", 2, MakeMemberDelegate(this, &CStateRoom::OnMoveUpHelpClick));
    OnEffectEnd("tranhelp1", MakeMemberDelegate(this, &CStateRoom::OnHelpShownEffectFinished));
    OnEffectEnd("tranhelp2", MakeMemberDelegate(this, &CStateRoom::OnHelpHiddenEffectFinished));
    // "Lean" and "Normal" act as a pair with exactly one pushed, starting from the saved setting.
    // ShowViewButtons may override this in the frame step for some sub modes.
    const bool lean = g_pClientConfig != nullptr && g_pClientConfig->IsLeanView();
    RoomUi::SetPushed("Lean", lean);
    RoomUi::SetPushed("Normal", !lean);
    Bind("Lean", 2, MakeMemberDelegate(this, &CStateRoom::OnViewButton));
    Bind("Normal", 2, MakeMemberDelegate(this, &CStateRoom::OnViewButton));
    for (auto t : RoomUi::Names<Ctl2D::CCtlButton>{"teamA", "teamB", "teamC", "teamFreedom"}) {
        RoomUi::SetPushed(t, false);
        Bind(t.Text(), 2, MakeMemberDelegate(this, &CStateRoom::OnTeamButton));
    }
    RoomUi::SetPushed("teamFreedom", true);
    BindPanelButtons();
    // The marks start hidden so that none shows for an empty place; the later refresh in
    // Initialize works from there. p counts from 0 here, while BindPanelButtons passes 1 to
    // kPlayerPlaces for its avatar controls.
    for (int p = 0; p < kPlayerPlaces; ++p) {
        for (const char* f : {"havepet%d", "charready%d", "master%d", "paduser%d", "lightha%d",
                              "lighthb%d", "lightla%d", "lightlb%d"}) {
            Show(Named(f, p), false);
        }
    }
    BindChatControls();
    // Two buttons stand for the same action, and StepDialogs shows one at a time: the flashing one
    // while there is unread mail. They share a handler, so a click works the same in either state.
    Bind("NotesButton", 2, MakeMemberDelegate(this, &CStateRoom::OnNotesButtonClick));
    Bind("NotesButtonFlash", 2, MakeMemberDelegate(this, &CStateRoom::OnNotesButtonClick));
    Show("NotesButtonFlash", false);
    Enable("NotesButtonFlash", false);
    Bind("ClosetButton", 2, MakeMemberDelegate(this, &CStateRoom::OnClosetButtonClick));
    Bind("help", 2, MakeMemberDelegate(this, &CStateRoom::OnHelpButtonClick));
    BindGameButtons();
    Bind("changeroomname", 2, MakeMemberDelegate(this, &CStateRoom::OnChangeRoomNameClick));
    Bind("invite", 2, MakeMemberDelegate(this, &CStateRoom::OnInviteClick));
    Bind("look", 2, MakeMemberDelegate(this, &CStateRoom::OnLookPlayClick));
    Bind("play", 2, MakeMemberDelegate(this, &CStateRoom::OnLookPlayClick));
    // Three closing effects run together, but only the end of "tranwin12" is listened to. Renaming
    // or removing it in the layout would stop leavePending from being set here.
    OnEffectEnd("tranwin12", MakeMemberDelegate(this, &CStateRoom::OnLeaveEffectFinished));
}

void CStateRoom::BindChatControls() {
    Bind("shortcut", 0, MakeMemberDelegate(this, &CStateRoom::OnShortcutKeyDown));
    Bind("shortcut", 1, MakeMemberDelegate(this, &CStateRoom::OnShortcutKeyUp));
    for (const char* name : {"chatmode", "friendchatmode", "Familychatmode", "chatmode_cur",
                             "chatmode_friend", "chatmode_family", "chatmode_talkback"}) {
        Bind(name, 2, MakeMemberDelegate(this, &CStateRoom::OnChatModeMenu));
    }
    Enable("ChatEdit", true);
    // The Enter key is attached through the edit's own list, not through Bind. The send button
    // below has a handler of its own, so a change to how chat is sent has to consider both.
    if (auto* edit = ChatEdit()) {
        edit->EnterList().Append(MakeMemberDelegate(this, &CStateRoom::OnChatEditEnter));
    }
    for (const char* name : {mainChatList, "FriendChatList"}) {
        if (auto* list = ChatList(name)) {
            list->m_pressed.Append(MakeMemberDelegate(this, &CStateRoom::OnChatLineClick));
        }
    }
    Bind("ChatSendButton", 2, MakeMemberDelegate(this, &CStateRoom::OnChatSendButton));
    if (Ctl2D::CCtlBase* window = Find("win4")) {
        window->List(9).Append(MakeMemberDelegate(this, &CStateRoom::OnChatWindowPress));
    }
}

void CStateRoom::BindPanelButtons() {
    // Both arrows of a pair share one handler, which has to tell from the event which of them was
    // clicked. The effect arrows below work the same way.
    Bind("songpre", 2, MakeMemberDelegate(this, &CStateRoom::OnSpeedArrowClick));
    Bind("songnext", 2, MakeMemberDelegate(this, &CStateRoom::OnSpeedArrowClick));
    Bind("eftpre", 2, MakeMemberDelegate(this, &CStateRoom::OnEffectArrowClick));
    Bind("eftnext", 2, MakeMemberDelegate(this, &CStateRoom::OnEffectArrowClick));
    Bind("expression1", 2, MakeMemberDelegate(this, &CStateRoom::OnExpressionButton));
    Bind("setting", 2, MakeMemberDelegate(this, &CStateRoom::OnSettingClick));
    Bind("RoomPet", 2, MakeMemberDelegate(this, &CStateRoom::OnRoomPetClick));
    Bind("tools", 2, MakeMemberDelegate(this, &CStateRoom::OnToolsClick));
    for (int i = 1; i <= kPlayerPlaces; ++i) {
        Bind(Named("AvatarCtl%d", i), 3, MakeMemberDelegate(this, &CStateRoom::OnAvatarPanelPlace));
        Bind(Named("AvatarCtl%d", i), 4, MakeMemberDelegate(this, &CStateRoom::OnAvatarPanelInfo));
        Show(Named("AvatarDatoutie%d", i), false);
    }
}

void CStateRoom::BindGameButtons() {
    Bind("leaveroom", 2, MakeMemberDelegate(this, &CStateRoom::OnLeaveRoomClick));
    Bind("ready", 2, MakeMemberDelegate(this, &CStateRoom::OnReadyClick));
    Bind("start", 2, MakeMemberDelegate(this, &CStateRoom::OnStartButtonClick));
    Bind("songselect", 2, MakeMemberDelegate(this, &CStateRoom::OnSongSelectClick));
}

// A record alone is not enough: the place must be marked as taken and the record must carry this
// room's number, so a record left from another room is not shown. p must lie from 0 to kPlaces -
// 1, as it is not checked.
bool CStateRoom::PlaceShown(const CRoomMgr& room, int p) {
    const CPlayerInfo* rec = room.places[p];
    return room.placeStates[p] == CRoomMgr::kPlaceTaken && rec != nullptr &&
           rec->roomNumber == room.roomNumber;
}

// The caller passes the number of players and the spectators are counted here. With both at zero
// the whole state screen is disabled and stops taking input; one occupant of either kind enables
// it again.
bool CStateRoom::EnableScreenWhileOccupied(int players) {
    int spectators = 0;
    for (int p = kPlayerPlaces; p < kPlaces; ++p) {
        spectators += g_pRoomMgr != nullptr && g_pRoomMgr->places[p] != nullptr ? 1 : 0;
    }
    const bool occupied = players != 0 || spectators != 0;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->EnableStateScreen(occupied);
    }
    return occupied;
}

// Only a flag is set, so the state is not changed from within the effect's callback. MainStep
// makes the change near the end of a frame, once the fade allows it.
void CStateRoom::OnLeaveEffectFinished() {
    leavePending = 1;
}

// Leaves for state 16 in steps: the target is noted, the closing effects and a 1000 ms fade start,
// the end of "tranwin12" sets leavePending, and MainStep then changes state. Setting nextStateId
// also stops StepIdle from that frame on.
void CStateRoom::OnHelpButtonClick() {
    nextStateId = 16;
    switchBackground = 1;
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->webPageCode = 5;
    }
    Box(0, nullptr);
    for (const char* e : {"tranwin12", "tranwin22", "tranwin32"}) {
        StartEffect(e);
    }
    PlaySound(3);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    if (Effect("tranwin12") == nullptr) {
        leavePending = 1; // no transition to wait for
    }
}

void CStateRoom::OnTipAck(CMsg& msg) {
    CMsgReader r(msg);
    char tip[201];
    r.Text(tip);
    if (!r.Ok()) {
        r.Drop("CStateRoom::OnTipAck");
        return;
    }
    // The largest line fits: up to 200 bytes of tip, 7 for the prefix in GBK and the terminator
    // make 208 of 256. A message that cannot be read in full has returned above, so no partial tip
    // is shown.
    char line[256];
    std::snprintf(line, sizeof line, "%s%s", plat::Gbk("小贴士:"), tip);
    ChatLine(mainChatList, line, 0xffffff00, nullptr);
}

// Takes no message: the name is read from the room manager, which must already hold the new one
// when 3001 is dispatched here.
void CStateRoom::OnRoomNameAck() {
    if (g_pRoomMgr != nullptr) {
        RoomUi::SetText("roomname", g_pRoomMgr->roomName);
    }
}

bool CStateRoom::AnyDialogOpen(std::initializer_list<Slot> slots) const {
    for (Slot s : slots) {
        if (m_dialogs[s]) {
            return true;
        }
    }
    return false;
}

// Takes ownership of dialog in both cases. When the slot is taken the new one is deleted at once,
// so callers must not use their pointer after this call. onMessage usually captures the raw dialog
// pointer and is valid only while the slot holds that dialog.
void CStateRoom::OpenDialog(Slot slot, CDialogBase* dialog, std::function<void(CMsg&)> onMessage) {
    // A taken slot keeps its dialog: a second one would leak the first on the dialog stack.
    if (m_dialogs[slot]) {
        delete dialog;
        return;
    }
    m_dialogs[slot].dialog.reset(dialog);
    m_dialogs[slot].onMessage = std::move(onMessage);
}

// StepAndRefresh calls this on each frame its dialog is open, not just when it closes, so what is
// called here must bear being repeated.
void CStateRoom::RefreshAfterDialog() {
    RefreshControls();
    for (int p = 0; p < kPlayerPlaces; ++p) {
        if (roomChars[p] != nullptr) {
            roomChars[p]->ClearPetExpression();
        }
    }
}

bool CStateRoom::StepDialog(Slot slot) {
    // The :: is needed: this method hides the free function of the same name. A true result means
    // the dialog has closed, but the slot is left for the caller to reset, which lets StepDialogs
    // read results out of a closed dialog first. Empty slots are passed too, for instance kMail.
    return ::StepDialog(m_dialogs[slot].dialog);
}

// An empty slot returns early, so frames without dialogs skip the refresh. The song dialog has its
// own step because closing it must also resume the background music.
void CStateRoom::StepAndRefresh(Slot slot) {
    if (!m_dialogs[slot]) {
        return;
    }
    if (slot == kMusicSel) {
        StepSongDialog();
    } else if (StepDialog(slot)) {
        m_dialogs[slot].reset();
    }
    RefreshAfterDialog();
}

void CStateRoom::StepSongDialog() {
    if (StepDialog(kMusicSel)) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PauseBgm(false);
        }
        m_dialogs[kMusicSel].reset();
    }
}

void CStateRoom::StepDialogs() {
    StepAndRefresh(kMusicSel);
    StepAndRefresh(kRoomName);
    // Reading mail may have changed what is unread, so when the dialog closes the count is taken
    // again and the plain and flashing buttons are swapped to match.
    if (StepDialog(kMail)) {
        unreadMail = g_pMailBox != nullptr && g_pMailBox->HasUnread() ? 1 : 0;
        Show("NotesButtonFlash", unreadMail != 0);
        Enable("NotesButtonFlash", unreadMail != 0);
        Show("NotesButton", unreadMail == 0);
        Enable("NotesButton", unreadMail == 0);
        m_dialogs[kMail].reset();
    }
    // Waits while the mail dialog is open, since clearing the mailbox would empty the list under
    // it. If the last check was at 10000, the next request goes out on the first frame after
    // 310000.
    if (!m_dialogs[kMail] && FrameNow() - mailCheckTime > kMailPollMs) {
        CMsg msg;
        msg.ID(6000) << uint8_t{0};
        Send(msg, 1);
        if (g_pMailBox != nullptr) {
            g_pMailBox->Clear();
        }
        mailCheckTime = FrameNow();
    }
    if (StepDialog(kCabinet)) {
        m_dialogs[kCabinet].reset();
    }
    for (Slot s : {kPetInfo, kExplorationResult, kOptions, kItem, kInvite}) {
        StepAndRefresh(s);
    }
    if (m_dialogs[kPlayerInfo]) {
        // The chat target is taken on each frame the dialog is open, but the mail target only on
        // closing. Both are copied out before the slot is reset, because the reset destroys the
        // dialog that info points to.
        auto* info = dynamic_cast<CPlayerInformationDlg*>(m_dialogs[kPlayerInfo].get());
        const bool closed = StepDialog(kPlayerInfo);
        std::string text;
        if (info != nullptr && info->TakeChatTarget(text)) {
            SetChatText(text.c_str());
        }
        if (closed) {
            std::string mailTo;
            const bool toMail = info != nullptr && info->TakeMailTarget(mailTo);
            m_dialogs[kPlayerInfo].reset();
            if (toMail) {
                auto* mail = new CMailDlg;
                // The recipient is set before OpenDialog, which deletes this new dialog if a mail
                // dialog is already open; the older one then stays with its own recipient. kMail
                // was stepped earlier in this method, so a new dialog gets its first step in the
                // next frame.
                mail->SetRecipient(mailTo.c_str());
                OpenDialog(kMail, mail, [mail](CMsg& m) { mail->OnNetMessage(m); });
            }
        }
        RefreshAfterDialog();
    }
    if (m_dialogs[kMoveUpHelp]) {
        if (StepDialog(kMoveUpHelp)) {
            m_dialogs[kMoveUpHelp].reset();
        } else if (g_pZorUIMgr != nullptr) {
            // The card disables the room's screen, and Esc reaches a dialog only through
            // that screen: the other dialogs' refresh enables it again, the card's is only
            // this (a full refresh would restart the sticker icons every frame).
            g_pZorUIMgr->EnableStateScreen(true);
        }
        for (int p = 0; p < kPlayerPlaces; ++p) {
            if (roomChars[p] != nullptr) {
                roomChars[p]->ClearPetExpression();
            }
        }
    }
}

// MainStep passes true as it leaves, which keeps the help card until the destructor calls this
// again with false.
void CStateRoom::DeleteDialogs(bool keepMoveUpHelp) {
    for (Slot s : {kRoomName, kOptions, kPetInfo, kExplorationResult, kItem, kPlayerInfo,
                   kMusicSel, kInvite, kMoveUpHelp, kMail, kCabinet}) {
        if (keepMoveUpHelp && s == kMoveUpHelp) {
            continue;
        }
        m_dialogs[s].reset();
    }
}

// One frame. The order matters: the own walk or spectator camera moves first, then the characters
// update, their layers are sorted and clicks are matched. The dialogs step after that, and a
// pending state change comes near the end.
void CStateRoom::MainStep() {
    CRoomMgr* room = g_pRoomMgr;
    StepMusic();
    const std::string typed = ChatText();
    // Typing "/r " replaces the whole edit text with the stored reply target. The trailing space
    // is part of the match, so "/r" alone does nothing and "/rest" is left as typed.
    if (typed.size() >= 3 && typed.compare(0, 3, "/r ") == 0) {
        SetChatText(replyTarget.c_str());
    }
    // State 1 waits for the panels to slide out and then offers the button that brings them back;
    // state 2 does the reverse. All three effects must have finished, and the opposite button must
    // be hidden, so the two are not on screen together.
    if (uiSlideState == 1 && EffectFinished("ui_tranwin12") && EffectFinished("ui_tranwin22") &&
        EffectFinished("ui_tranwin32") && !IsShown("uihide")) {
        Show("uidisplay", true);
    } else if (uiSlideState == 2 && EffectFinished("ui_tranwin11") &&
               EffectFinished("ui_tranwin21") && EffectFinished("ui_tranwin31") &&
               !IsShown("uidisplay")) {
        Show("uihide", true);
    }
    CPlayerInfo* me = Local();
    if (room != nullptr && room->ownPlace != kNoPlace && me != nullptr) {
        const uint8_t hasPet = me->shownPet != nullptr ? 1 : 0;
        if (hasPet != ownHasPet) {
            ShowPlacePet(room->ownPlace, hasPet != 0);
            ownHasPet = hasPet;
        }
    }
    // The time of the last report is kept in the user manager, not in this state, so leaving and
    // entering rooms does not restart the 60 seconds. No report goes out while no pet is shown.
    if (me != nullptr && me->shownPet != nullptr && g_pUserMgr != nullptr &&
        plat::timeGetTime() - g_pUserMgr->lastPetReport > kPetReportMs) {
        CMsg beat;
        beat.ID(11018);
        Send(beat, 1);
        g_pUserMgr->lastPetReport = plat::timeGetTime();
    }
    // A result that arrives while one of these dialogs is open waits: the flag stays set and the
    // test is repeated each frame until they are all closed.
    if (explorationWaiting &&
        !AnyDialogOpen({kMusicSel, kRoomName, kPetInfo, kExplorationResult, kOptions, kItem,
                        kInvite, kPlayerInfo, kMoveUpHelp, kMail})) {
        OpenDialog(kExplorationResult, new CRiskResultDlg(explorationCount, explorationItems));
        explorationWaiting = 0;
    }
    if (roomScene != nullptr) {
        roomScene->Update();
    }
    // Spectators have no character to walk, so they move the camera instead. kNoPlace must be
    // excluded, or a client without a place would be treated as a spectator.
    if (room != nullptr && room->ownPlace >= kPlayerPlaces && room->ownPlace != kNoPlace) {
        MoveSpectatorCamera();
    } else {
        UpdateOwnWalk();
    }
    UpdateCharacters();
    StepViewButtons();
    SortPlaceLayers();
    ProcessCharClicks();
    // Events are dropped only after the walk and click steps have had their chance to read them. A
    // new step that needs this frame's input has to come before this.
    if (g_pInputMapper != nullptr) {
        g_pInputMapper->ClearEvents();
    }
    StepAfterCharacters();
    StepDialogs();
    // The opening effects start in the first frame step rather than in Initialize, and the flag
    // keeps them from starting again.
    if (!openingStarted) {
        for (const char* e : {"tranwin11", "tranwin21", "tranwin31"}) {
            StartEffect(e);
        }
        PlaySound(3);
        openingStarted = 1;
    }
    if (g_pKernel != nullptr) {
        g_pKernel->SendNormalTime();
    }
    // A leave without a fade goes ahead at once, as IsFading is then false; one with a fade waits
    // until it is done. A negative nextStateId deletes the dialogs but changes no state.
    if (leavePending && (g_pZorUIMgr == nullptr || g_pZorUIMgr->IsFadeDone() ||
                         !g_pZorUIMgr->IsFading())) {
        DeleteDialogs(true);
        if (switchBackground && g_pBGMgr != nullptr) {
            g_pBGMgr->SetType(nextStateId);
        }
        if (g_pStateMgr != nullptr && nextStateId >= 0) {
            g_pStateMgr->ChangeState(static_cast<uint32_t>(nextStateId));
        }
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->currentCamera = nullptr;
        }
    }
    // Idle motions and place marks run only while no leave has been chosen; -1 means there is no
    // next state.
    if (nextStateId == -1) {
        StepIdle();
    }
    DrawPreviews();
    // Plays once, over five seconds after entry. Items 2102 to 2107 in equipment slot 9 map to
    // sounds 85 to 90, so 2104 gives 85 + 2 = 87. The time is set to 0 even when nothing was
    // played, which ends the check for this visit.
    if (greetingTime != 0 && plat::timeGetTime() - greetingTime > kGreetingMs) {
        if (me != nullptr) {
            const int32_t bell = me->equippedItems[9];
            if (bell >= 2102 && bell <= 2107) {
                PlaySound(85 + (bell - 2102));
            }
        }
        greetingTime = 0;
    }
}

void CStateRoom::StepMusic() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
}

void CStateRoom::StepViewButtons() {
    ShowViewButtons(true);
}

// Sub modes 2 to 4 force the flat view: "Lean" is released and disabled, "Normal" is pushed, and
// with saveFlatView the saved setting is overwritten as well. Other sub modes only enable "Lean"
// again and leave the pushed states alone. Without a room manager the sub mode counts as 0.
void CStateRoom::ShowViewButtons(bool saveFlatView) {
    CRoomMgr* room = g_pRoomMgr;
    const uint8_t sub = room != nullptr ? room->subMode : 0;
    if (sub >= 2 && sub <= 4) {
        Show("revdis", false);
        RoomUi::SetPushed("Lean", false);
        Enable("Lean", false);
        if (saveFlatView && g_pClientConfig != nullptr) {
            g_pClientConfig->SetLeanView(false);
        }
        Show("disabble", true);
        if (sub == 2) {
            Show("revdis", true);
        }
        RoomUi::SetPushed("Normal", true);
    } else {
        Show("disabble", false);
        Enable("Lean", true);
        Show("revdis", false);
    }
}

void CStateRoom::StepIdle() {
    PlayIdleMotions();
    PlayIdleMotions();
    RefreshPlaceMarks();
}

void CStateRoom::Leave() {
    roomScene.reset();
    if (g_pMailBox != nullptr) {
        g_pMailBox->Clear();
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics("myhousedlg\\");
    }
    if (g_pGlowFilter != nullptr) {
        g_pGlowFilter->active = false;
    }
    // The lists must be saved before ClearStateScreen below, since they belong to that screen. The
    // key and the control name differ for the main list, matching the restore in Initialize.
    for (const char* name : kChatLists) {
        if (auto* list = ChatList(name[0] == 'A' ? mainChatList : name)) {
            CChatHistory::For(name)->Save(*list, true);
        }
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->currentCamera = nullptr;
    }
    // The screen is cleared before its picture folders are unloaded, so its controls are not left
    // using pictures that are gone.
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ClearStateScreen();
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : {"room\\", "roomdlg\\", "Emblem\\", "invitedlg\\", "Bubble2\\"}) {
            g_pUIPicMgr->UnloadPics(folder);
        }
        if (CurrentStateId() != 10) {
            g_pUIPicMgr->UnloadPics("arrow\\");
        }
    }
    // The destructor calls this too, so it has to be harmless when the surfaces are already
    // released.
    ReleasePreviewSurfaces();
}

// One press reaches one dialog: the first open slot in this order. The slot is not reset here; the
// dialog is only told, and its slot is cleared when a later step reports it closed. With none of
// these open, the key acts as the leave button.
void CStateRoom::OnEscape() {
    for (Slot s : {kMusicSel, kRoomName, kPlayerInfo, kMail, kPetInfo, kExplorationResult,
                   kOptions, kItem, kInvite, kMoveUpHelp}) {
        if (m_dialogs[s]) {
            m_dialogs[s].dialog->OnEscape();
            return;
        }
    }
    OnLeaveRoomClick();
}

// The state's own handler runs first, and then the dialogs are offered the message, including ids
// that have no case here. Handlers called without msg, such as those for 4001 and 4009, show what
// the managers already hold.
void CStateRoom::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2001: {
        CMsg pets;
        pets.ID(11014);
        Send(pets, 1);
        break;
    }
    case 2018:
        OnChatAck(msg);
        break;
    case 2019:
        OnWhisperAck(msg);
        break;
    case 2030: {
        // Both values are read before the single Ok test, which covers them together; a short
        // message is dropped without touching the timer.
        CMsgReader r(msg);
        const uint32_t a = r.Get<uint32_t>();
        const uint32_t b = r.Get<uint32_t>();
        if (!r.Ok()) {
            r.Drop("CStateRoom::OnNormalTimeAck");
        } else if (g_pKernel != nullptr && g_pKernel->GetNormalTimer() != nullptr) {
            g_pKernel->GetNormalTimer()->SetServerTime(a, b);
        }
        break;
    }
    case 2032:
        OnFriendListAck(msg);
        break;
    case 2046:
        OnHornAck(msg, false);
        break;
    case 2049:
        OnTipAck(msg);
        break;
    case 2053:
        OnHornAck(msg, true);
        break;
    case 3001:
        OnRoomNameAck();
        break;
    case 3004:
        OnPlayerEntered(msg);
        break;
    case 3006:
        OnLeaveRoomAck(msg);
        break;
    case 3007:
        OnPlayerLeft(msg);
        break;
    case 3009:
        OnPlaceStateAck(msg);
        break;
    case 3010:
        OnKickedToLobby();
        break;
    case 3012:
        OnRoomChatAck(msg);
        break;
    case 3014:
        OnRoomRefreshAck(msg);
        break;
    case 3022:
        OnPlaceMoved(msg);
        break;
    case 3024:
        OnPlayerLooksChanged(msg);
        break;
    case 3032:
        OnPlacePetAck(msg);
        break;
    case 3033:
        OnPetMood(msg);
        break;
    case 3035:
        OnGestureAck(msg);
        break;
    case 3036:
        OnPlaceGesture(msg);
        break;
    case 4001:
        RefreshSongPanel();
        break;
    case 4003:
        if (g_pRoomMgr != nullptr) {
            SetScene(g_pRoomMgr->sceneId, g_pRoomMgr->sceneByte);
        }
        break;
    case 4005:
        OnTeamAck(msg);
        break;
    case 4007:
        OnRoomModeAck(msg);
        break;
    case 4009:
        RefreshControls();
        break;
    case 4011:
        OnStartGameAck(msg);
        break;
    case 4013:
        OnStartBattleAck(msg);
        break;
    case 4034:
        OnPlaceWalkAck(msg);
        break;
    case 4038:
        OnStartCoupleGameAck(msg);
        break;
    case 6001:
        OnMailListAck(msg);
        break;
    case 7001:
        OnItemBagAck();
        break;
    case 7530:
        OnFamilyChatAck(msg);
        break;
    case 11013:
        OnPetExploreResult(msg);
        break;
    case 11015:
        OnPetItemListAck(msg);
        break;
    case 11019:
        OnPetStateAck(msg);
        break;
    default:
        break;
    }
    OfferToDialogs(msg);
}

void CStateRoom::OfferToDialogs(CMsg& msg) {
    // Slots are tested one by one as the loop reaches them, because a callback may close another
    // dialog. A slot opened without a callback is skipped.
    for (Slot s : {kMail, kCabinet, kMusicSel, kPlayerInfo, kInvite, kItem, kPetInfo}) {
        // A handler above may have closed and cleared a slot.
        if (m_dialogs[s] && m_dialogs[s].onMessage) {
            // The handlers and the dialogs before this one have read from the same message, so it
            // is reset each time before it is passed on.
            msg.Clear();
            m_dialogs[s].onMessage(msg);
        }
    }
}
