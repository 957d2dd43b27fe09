/*
 * Runs the channel lobby: it loads the screen and binds its buttons, sends the entry requests,
 * steps the dialogs each frame and hands incoming messages to their handlers. Much of the work
 * goes to m_parts, which holds the chat, pets, users, dialogs and departure; this class adds the
 * dialogs it owns itself. A dialog is held by a pointer that is null while it is closed, and
 * StepDialogs collects its result once it finishes. Buttons that leave the lobby only start a
 * departure, which MainStep completes when it is due.
 */
#include "state/lobby/StateLobby.h"

#include <cstdio>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/OwnedDialog.h"
#include "state/ScreenUi.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/QuickIntoDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "state/dialog/RoomInFormationDlg.h"
#include "state/lobby/LobbyControls.h"
#include "state/lobby/LobbyReader.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/RenderQueue.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"

using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlBase;

namespace {

using LobbyUi = screenui::Controls<driven::kLobby>;

// The lines the channel lobby remembers for recall, for the whole process.
CLobbyChatPanel::Recall s_lobbyRecall;

constexpr const char* kLobbyWho = "CStateLobby::OnNetMessage";
constexpr int kLobbySound = 3;

uint32_t Picture(const char* name) {
    return g_pUIPicMgr ? g_pUIPicMgr->GetPicture(name) : 0;
}

} // namespace

CStateLobby::CStateLobby()
    : m_parts(*this, s_lobbyRecall, kPopMenuLayout, kLobbyWho, false) {
    m_chatFocusArmed = 1;
    // The remembered lines outlive this object, but the position among them starts afresh with
    // each new lobby.
    s_lobbyRecall.index = 0;
    // A total other than zero means a transfer is open. Left in place, it would make
    // OnServerConfigAck take the first part of a new transfer for a continuation and not read its
    // total.
    if (g_pClientConfig && g_pClientConfig->serverConfigTotal != 0) {
        DropServerConfigTransfer("a transfer left open before the lobby");
    }
}

CStateLobby::~CStateLobby() {
    DeleteDialogs();
}

void CStateLobby::DeleteDialogs() {
    m_createRoomDlg.reset();
    m_passwordDlg.reset();
    m_petInfoDlg.reset();
    m_quickIntoDlg.reset();
    m_parts.dialogs.DeleteAll();
    m_roomInfoDlg.reset();
}

// Maps a number to a dialog, null when it is closed. The numbers are the order in which OnEscape
// looks for an open dialog, so a new case also needs the loop limit there raised.
CDialogBase* CStateLobby::OpenDialog(int index) const {
    switch (index) {
    case 0:
        return m_createRoomDlg.get();
    case 1:
        return m_passwordDlg.get();
    case 2:
        return m_parts.dialogs.Profile();
    case 3:
        return m_petInfoDlg.get();
    case 4:
        return m_parts.dialogs.ExplorationResult();
    case 5:
        return m_parts.dialogs.Options();
    case 6:
        return m_quickIntoDlg.get();
    case 7:
        return m_parts.dialogs.Mail();
    case 8:
        return m_parts.dialogs.FriendNotice();
    case 9:
        return m_parts.dialogs.AddFriend();
    case 10:
        return m_parts.dialogs.Bag();
    case 11:
        return m_roomInfoDlg.get();
    default:
        return nullptr;
    }
}

void CStateLobby::PreLoad() {
    LoadLobbyPictures("lobby\\");
}

void CStateLobby::Load2DInterface() {
    SetCurrentArc("Datas\\UI.bin");
    if (!g_pZorUIMgr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreenById(3);
    g_pZorUIMgr->EnableStateScreen(false);

    for (const char* name : {"Xmas0", "xmas1", "normal", "web1", "Pet", "Bubble", "charY"}) {
        screenui::Show(name, false);
    }
    if (g_pRoomMgr) {
        LobbyUi::SetText("server", g_pRoomMgr->serverName.c_str());
        LobbyUi::SetText("channel", g_pRoomMgr->channelName.c_str());
    }
    m_parts.Bind();
    m_parts.pets.Bind();
    // Event list 2 is the click list. The pet's button and its picture share one handler.
    screenui::Bind("Pet", 2, MakeMemberDelegate(this, &CStateLobby::OnPetClick));
    screenui::Bind("PetShow", 2, MakeMemberDelegate(this, &CStateLobby::OnPetClick));
    screenui::Bind("web1", 2,
                   MakeMemberDelegate(&m_parts.departure, &CLobbyDeparture::OnWeb1Click));
    screenui::Bind("createroom", 2, MakeMemberDelegate(this, &CStateLobby::OnCreateRoomClick));
    screenui::Bind("entershop", 2, MakeMemberDelegate(this, &CStateLobby::OnEnterShopClick));
    screenui::Bind("community", 2, MakeMemberDelegate(this, &CStateLobby::OnCommunityClick));
    screenui::Bind("entermyhouse", 2, MakeMemberDelegate(this, &CStateLobby::OnEnterMyHouseClick));
    screenui::Bind("returnlubbysel", 2,
                   MakeMemberDelegate(this, &CStateLobby::OnReturnLobbySelClick));
    screenui::SetTip("returnlubbysel", plat::Gbk("返回"));
    screenui::Bind("help", 2, MakeMemberDelegate(this, &CStateLobby::OnHelpClick));
    screenui::SetTip("help", plat::Gbk("帮助"));
    m_showWait = LobbyUi::Find<CCtl3StateButton>("showwaitroom");
    m_showAll = LobbyUi::Find<CCtl3StateButton>("showallroom");
    screenui::Bind("showwaitroom", 2, MakeMemberDelegate(this, &CStateLobby::OnShowWaitRoomClick));
    screenui::Bind("showallroom", 2, MakeMemberDelegate(this, &CStateLobby::OnShowAllRoomClick));
    if (m_showWait) {
        // The layout cannot say a box is checked: the waiting view comes first, and the
        // button offered is the other view's.
        if (!m_showAll || !m_showAll->IsChecked()) {
            m_showWait->SetChecked(true);
        }
        m_showWait->SetVisible(false);
    }
    screenui::Bind("qiuckintoroom", 2,
                   MakeMemberDelegate(this, &CStateLobby::OnQuickIntoRoomClick));
    screenui::SetTip("setting", plat::Gbk("选项"));
    m_scroll = LobbyUi::Find<Ctl2D::CCtlScrollBar>("roomscroll");
    if (m_scroll) {
        m_scroll->ChangeList().Append(MakeMemberDelegate(this, &CStateLobby::OnScroll));
        // One page is the number of room rows on the screen. The bar starts disabled.
        m_scroll->m_page = kRows;
        m_scroll->SetEnabled(false);
    }
    // These buttons share one handler, which tells them apart by the control passed with the
    // event.
    for (const char* name : {"win1", "win3", "win4"}) {
        if (CCtlBase* c = screenui::Find(name)) {
            // A check-style button reports its left press as its click.
            c->List(2).Append(MakeMemberDelegate(this, &CStateLobby::OnWinPress));
        }
    }
    BindRows();

    m_parts.dialogs.OpenOptionsWhenPrompted();
}

void CStateLobby::Initialize() {
    if (g_pClientConfig) {
        g_pClientConfig->tutorialProgress = 255;
    }
    // Room and user data left from an earlier state are cleared before the requests below ask for
    // new data.
    if (g_pRoomMgr) {
        g_pRoomMgr->ResetRoom();
    }
    if (g_pUserMgr) {
        g_pUserMgr->Clear();
    }
    SetCurrentArc("Datas\\UI.bin");
    if (g_pRenderQueue) {
        g_pRenderQueue->DeleteAllNodes();
    }
    m_parts.users.Pictures().male = Picture("Lobby\\male.an");
    m_parts.users.Pictures().female = Picture("Lobby\\female.an");
    m_parts.users.Pictures().empty = Picture("Lobby\\empty.an");
    m_playerIcons[0] = Picture("Lobby\\player_female.an");
    m_playerIcons[1] = Picture("Lobby\\player_male.an");
    m_playerIcons[2] = Picture("Lobby\\empty.an");
    m_levelPictures[0] = Picture("Lobby\\Lobby123.an");
    m_levelPictures[1] = Picture("Lobby\\Lobby126.an");
    m_levelPictures[2] = Picture("Lobby\\Lobby125.an");
    m_levelPictures[3] = Picture("Lobby\\Lobby124.an");

    SendLobbyEntryRequests(m_parts.dialogs.OptionsPrompted());
    {
        CMsg msg;
        // Sends the version of the server config held here; without a client config, -1 goes out
        // as 0xFFFFFFFF. The answer, 2072, is handled in OnServerConfigAck.
        const int32_t version = g_pClientConfig ? g_pClientConfig->GetServerConfigVersion() : -1;
        msg.ID(2071) << static_cast<uint32_t>(version);
        screenui::Send(msg, 1);
    }
    SendLobbyRequest(2059);
    SendMailListRequest();
    ShowLobbyConnecting();
    const uint32_t previous = g_pStateMgr ? g_pStateMgr->GetPreviousStateId() : 0;
    // The music flags are set only on the way back from these three states. Without a state
    // manager the previous state counts as 0, and the flags stay as they are.
    if (g_pSoundMgr && (previous == 6 || previous == 10 || previous == 13)) {
        g_pSoundMgr->bgmForceNext = 1;
        g_pSoundMgr->bgmRotationOff = 0;
    }
}

void CStateLobby::Leave() {
    // Nothing bound to this state may outlive it: its screen, its menus and the answer of a
    // notice box still open.
    m_parts.dialogs.Leave();
    // The box belongs to the UI manager, not to this state. Any further answer handler of this
    // class bound to the box must be removed here as well.
    if (CNoticeBoxDlg* box = g_pZorUIMgr ? g_pZorUIMgr->GetMessageBox() : nullptr) {
        box->m_results.Remove(MakeMemberDelegate(this, &CStateLobby::OnProposalAnswer));
        box->m_results.Remove(MakeMemberDelegate(this, &CStateLobby::OnRingChangeAnswer));
        box->m_results.Remove(MakeMemberDelegate(this, &CStateLobby::OnInviteAnswer));
    }
    LeaveLobbyScreen("lobby\\");
}

// Steps each dialog and acts on the ones that have finished. Results are copied out before reset
// destroys the dialog, and only then is the follow-up action run, so that action finds the dialog
// already closed.
void CStateLobby::StepDialogs() {
    m_parts.dialogs.StepProfile();
    if (StepDialog(m_petInfoDlg)) {
        m_petInfoDlg.reset();
    }
    m_parts.dialogs.StepExplorationResult();
    m_parts.dialogs.StepOptionsFriendsMail();
    if (StepDialog(m_quickIntoDlg)) {
        // The search settings are kept whether or not the dialog was confirmed, but only a
        // confirmed one starts a search.
        const bool confirmed = m_quickIntoDlg->confirmed;
        m_searchMode = m_quickIntoDlg->mode;
        m_searchSubMode = m_quickIntoDlg->subMode;
        m_searchThird = m_quickIntoDlg->third;
        m_quickIntoDlg.reset();
        if (confirmed) {
            // Cleared so that refusals from an earlier search do not carry over into this one.
            m_refusedInSearch.clear();
            SearchRoom();
        }
    }
    if (StepDialog(m_createRoomDlg)) {
        m_createRoomDlg.reset();
    }
    if (StepDialog(m_passwordDlg)) {
        const std::string password = m_passwordDlg->GetPassword();
        m_passwordDlg.reset();
        // An empty password counts as giving up: no join is sent.
        if (!password.empty()) {
            SendJoin(m_selectedRoom, password);
        }
    }
    m_parts.dialogs.StepBag();
    std::string target;
    if (StepDialog(m_roomInfoDlg)) {
        std::string mailTo;
        // Both answers are read before the dialog is destroyed. If both are set, the mail wins and
        // no join is made.
        const bool mail = m_roomInfoDlg->TakeMailTarget(mailTo);
        const bool join = m_roomInfoDlg->IsJoinRequested();
        m_roomInfoDlg.reset();
        if (mail) {
            m_parts.dialogs.OpenMailTo(mailTo);
        } else if (join) {
            JoinSelectedRoom();
        }
    } else if (m_roomInfoDlg && m_roomInfoDlg->TakeChatTarget(target)) {
        // This branch runs while the room dialog stays open: the chat target goes into the edit
        // line without closing anything.
        m_parts.chat.SetEditText(target);
    }
}

void CStateLobby::MainStep() {
    if (g_pSoundMgr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
    m_parts.chat.Step();
    m_parts.pets.StepMood();
    m_parts.pets.StepPoll();
    StepExploration();
    StepDialogs();
    // Done once, on the first step rather than in Initialize.
    if (!m_effectsStarted) {
        m_effectsStarted = true;
        m_parts.departure.Open();
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayEffect(kLobbySound, true, 0);
        }
    }
    if (g_pKernel) {
        g_pKernel->SendNormalTime();
    }
    // Comes last in the step, as the dialogs are destroyed here and the code above still uses
    // them. They must be gone before the departure completes.
    if (m_parts.departure.Due()) {
        DeleteDialogs();
        m_parts.departure.Complete();
    }
}

// One press reaches one dialog, the first open one in OpenDialog's order. With none open, Esc does
// the same as the return button. The limit of 12 covers cases 0 to 11.
void CStateLobby::OnEscape() {
    for (int i = 0; i < 12; ++i) {
        if (CDialogBase* dialog = OpenDialog(i)) {
            dialog->OnEscape();
            return;
        }
    }
    OnReturnLobbySelClick(0, 0, 0);
}

void CStateLobby::StartDeparture(int32_t next, const char* text) {
    m_parts.departure.Start(next, text);
}

// ---- Buttons ----

void CStateLobby::OnCreateRoomClick(uintptr_t, uintptr_t, uintptr_t) {
    // Does nothing until the room list is complete, and a second click does not replace a dialog
    // already open.
    if (m_roomListComplete && !m_createRoomDlg) {
        m_createRoomDlg = std::make_unique<CRoomCreateDlg>();
    }
}

void CStateLobby::OnEnterShopClick(uintptr_t, uintptr_t, uintptr_t) {
    StartDeparture(13, "");
}

void CStateLobby::OnCommunityClick(uintptr_t, uintptr_t, uintptr_t) {
    StartDeparture(15, "");
}

void CStateLobby::OnEnterMyHouseClick(uintptr_t, uintptr_t, uintptr_t) {
    StartDeparture(14, "");
}

void CStateLobby::OnReturnLobbySelClick(uintptr_t, uintptr_t, uintptr_t) {
    // The event's arguments are not used, which is why OnEscape can call this with zeros.
    StartDeparture(2, plat::Gbk("退回服务器选择界面……"));
}

void CStateLobby::OnQuickIntoRoomClick(uintptr_t, uintptr_t, uintptr_t) {
    // Not offered while a join is under way, nor while the dialog is already open.
    if (!m_joining && !m_quickIntoDlg) {
        m_quickIntoDlg = std::make_unique<CQuickIntoDlg>();
    }
}

// Makes the three buttons act as one group: each is checked only if it is the one pressed, so
// pressing "win3" clears "win1" and "win4".
void CStateLobby::OnWinPress(uintptr_t, uintptr_t control, uintptr_t) {
    for (auto name : LobbyUi::Names<CCtl3StateButton>{"win1", "win3", "win4"}) {
        if (auto* button = LobbyUi::Find<CCtl3StateButton>(name)) {
            // The event gives the control's address as an IControl. The button is cast to that
            // base first, because a base class part can lie at another address than the whole
            // object and the plain pointers might then differ.
            button->SetChecked(reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(
                                   button)) == control);
        }
    }
}

// ---- Messages ----

void CStateLobby::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2003:
        OnRoomListAck(msg);
        break;
    case 2005:
        OnCreateRoomAck(msg);
        break;
    case 2006:
    case 2020:
        OnRoomUpdateAck(msg);
        break;
    case 2007:
        OnRoomRemoveAck(msg);
        break;
    case 2009:
        OnRoomCountAck(msg);
        break;
    case 2058:
        OnInviteAck(msg);
        break;
    case 6501:
        OnProposalAck(msg);
        break;
    case 6505:
        OnProposalResultAck(msg);
        break;
    case 6507:
        OnRingChangeAck(msg);
        break;
    case 6511:
        OnRingChangeResultAck(msg);
        break;
    case 11013:
        OnPetRiskAck(msg);
        break;
    case 11019:
        m_parts.pets.OnPetStatus(msg);
        break;
    case 2038:
        OnPlayerInfoAck(msg);
        break;
    case 2072:
        OnServerConfigAck(msg);
        break;
    case 3003:
        OnIntoRoomAck(msg);
        break;
    case 7001:
        OnItemListAck(msg);
        break;
    default:
        // Messages not listed above go to the shared lobby parts.
        m_parts.OnNetMessage(msg);
        break;
    }
    // Tested after the switch, so a dialog that a handler has just opened is counted too. The
    // handlers have already read from the message, hence the Clear before the dialogs are given
    // it.
    if (m_parts.dialogs.Listening() || m_roomInfoDlg || m_petInfoDlg) {
        msg.Clear();
        m_parts.dialogs.Forward(msg);
        if (m_roomInfoDlg) {
            m_roomInfoDlg->OnNetMessage(msg);
        }
        if (m_petInfoDlg) {
            m_petInfoDlg->OnNetMessage(msg);
        }
    }
}

// Returns the transfer to its closed state: a total of 0 is what marks that none is open. The
// constructor uses it as well, so the log names OnServerConfigAck in that case too.
void CStateLobby::DropServerConfigTransfer(const char* why) {
    ZOR_LOG(LOG_WARNING, "CStateLobby::OnServerConfigAck", "serverconfig.dat transfer dropped: %s",
            why);
    if (g_pClientConfig) {
        g_pClientConfig->serverConfigBuffer.clear();
        g_pClientConfig->serverConfigBuffer.shrink_to_fit();
        g_pClientConfig->serverConfigReceived = 0;
        g_pClientConfig->serverConfigTotal = 0;
    }
}

// Collects a file sent in parts. Kind 0 carries nothing to store, kind 1 marks the last part, and
// other kinds mean more will follow. Only the first part states the total. For 1000 bytes, a first
// part of kind 2 with total 1000 and length 600 may be followed by one of kind 1 with length 400,
// after which the file is saved and loaded.
void CStateLobby::OnServerConfigAck(CMsg& msg) {
    CClientConfig* config = g_pClientConfig;
    if (!config) {
        return;
    }
    CMsgReader r(msg);
    const uint32_t kind = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateLobby::OnServerConfigAck");
        return;
    }
    if (kind == 0) {
        return;
    }
    // Decides how the message is read: with a transfer open, the field after the kind is the
    // length, otherwise the total comes before it.
    const bool open = config->serverConfigTotal != 0;
    uint32_t total = config->serverConfigTotal;
    if (!open) {
        total = r.Get<uint32_t>();
    }
    const uint32_t length = r.Get<uint32_t>();
    if (!r.Ok()) {
        DropServerConfigTransfer("message cut short");
        return;
    }
    // A total of 0 has to be refused because it would read as no transfer being open; the upper
    // limit bounds the buffer allocated below.
    if (total == 0 || total > kServerConfigMax) {
        DropServerConfigTransfer("total size out of range");
        return;
    }
    const uint32_t received = open ? config->serverConfigReceived : 0;
    // received never exceeds total, so the subtraction cannot wrap, while adding length to
    // received could. With 600 of 1000 bytes in, a length of 400 fits and 401 drops the transfer.
    // The second test keeps the read within this message.
    if (length > total - received || length > r.Left()) {
        DropServerConfigTransfer("part beyond the total");
        return;
    }
    if (!open) {
        // The buffer gets its full size at once, and only after the checks have passed, so later
        // parts are written at their offset without it growing.
        config->serverConfigBuffer.assign(total, 0);
        config->serverConfigTotal = total;
        config->serverConfigReceived = 0;
    }
    msg.ReadData(config->serverConfigBuffer.data() + received, length);
    config->serverConfigReceived = received + length;
    if (kind != 1) {
        return;
    }
    // The last part must bring the count exactly to the total; a file with a gap at its end is
    // dropped, not saved.
    if (config->serverConfigReceived != config->serverConfigTotal) {
        DropServerConfigTransfer("last part with bytes missing");
        return;
    }
    config->SaveServerConfig();
    config->LoadServerConfig();
}

void CStateLobby::OnItemListAck(CMsg&) {
    // Everything below depends on the own items having been taken in; if that fails, nothing is
    // shown or changed.
    if (!m_parts.own.OnItemList()) {
        return;
    }
    // An open bag keeps the message box from being closed here.
    if (!m_parts.dialogs.Bag() && g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    if (g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->OnLobbyItemList();
    }
    // When the avatar cannot be shown yet, the flag makes OnPlayerInfoAck show the pair once the
    // partner's record arrives.
    if (!m_parts.own.ShowAvatar()) {
        m_partnerPending = true;
    }
    m_parts.own.SetOwnRowIcon();
    m_parts.dialogs.ShowPrizeNotice();
}

// Reads another player's record into a local copy and shows it beside the own figure if it is the
// awaited partner. The fields must be read in exactly this order; a Get whose result is not kept
// still has to be there to step over its field.
void CStateLobby::OnPlayerInfoAck(CMsg& msg) {
    CLobbyReader r(msg, kLobbyWho);
    const int32_t result = r.Get<int32_t>();
    if (result != 0) {
        r.Finish();
        return;
    }
    CPlayerInfo partner;
    std::string name, partnerName;
    // The limit is one less than the array size, which leaves room for the terminating zero copied
    // below.
    r.Shown(name, sizeof partner.name - 1);
    r >> partner.sex;
    r.Shown(partnerName, sizeof partner.partnerName - 1);
    r.Get<uint8_t>();
    r >> partner.level;
    for (int i = 0; i < 5; ++i) {
        r.Get<uint32_t>();
    }
    r.Get<uint8_t>();
    for (int i = 0; i < 7; ++i) {
        r.Get<uint32_t>();
    }
    r >> partner.bodySize >> partner.skinTone;
    for (int i = 0; i < 4; ++i) {
        r.Get<uint32_t>();
    }
    r.Get<uint16_t>();
    for (int slot : PlayerValues::kBasicPartSlots) {
        r >> partner.partIds[slot];
    }
    for (int32_t& item : partner.equippedItems) {
        r >> item;
    }
    // One check covers all the reads above. Until it passes, nothing outside the local variables
    // has been changed.
    if (!r.Finish()) {
        return;
    }
    std::memcpy(partner.name, name.c_str(), name.size() + 1);
    std::memcpy(partner.partnerName, partnerName.c_str(), partnerName.size() + 1);
    partner.FillDefaultParts();
    const CPlayerInfo* me = screenui::Local();
    // Records of other players leave the flag set, so the wait goes on. Clearing it on a match
    // keeps a later record of the partner from showing the pair again.
    if (me && m_partnerPending && name == me->partnerName) {
        m_partnerPending = false;
        m_parts.own.ShowPair(partner);
    }
}
