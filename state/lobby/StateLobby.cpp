#include "state/lobby/StateLobby.h"

#include <cstdio>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MailBox.h"
#include "data/MailList.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/dialog/AddFriendDlg.h"
#include "state/dialog/FriendNoticeDlg.h"
#include "state/item/ItemDlg.h"
#include "state/community/MailDlg.h"
#include "state/dialog/OptionDlg.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/QuickIntoDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/dialog/RoomInFormationDlg.h"
#include "state/dialog/RoomDialogs.h"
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
using Ctl2D::CCtlReportList;

namespace {

// The lines the channel lobby remembers for recall, for the whole process.
CLobbyChatPanel::Recall s_lobbyRecall;

constexpr const char* kLobbyWho = "CStateLobby::OnNetMessage";
constexpr int kLobbySound = 3;

CCtlBase* FindLobbyControl(const char* name) {
    return g_pZorUIMgr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

template <class T> T* FindLobbyAs(const char* name) {
    return dynamic_cast<T*>(FindLobbyControl(name));
}

void ShowAndEnable(CCtlBase* c, bool on) {
    if (c) {
        c->SetVisible(on);
        c->SetEnabled(on);
    }
}

void Hide(const char* name) {
    if (CCtlBase* c = FindLobbyControl(name)) {
        c->SetVisible(false);
    }
}

void HideAndDisable(const char* name) {
    ShowAndEnable(FindLobbyControl(name), false);
}

template <class D> void CloseDialog(std::unique_ptr<D>& dialog) {
    dialog.reset();
}

void BindClick(const char* name, IDelegate* handler) {
    if (CCtlBase* c = FindLobbyControl(name)) {
        c->List(2).Append(handler);
    } else {
        delete handler;
    }
}

void SetTip(const char* name, const char* tip) {
    if (CCtlBase* c = FindLobbyControl(name)) {
        c->SetTipText(tip);
    }
}

uint32_t Picture(const char* name) {
    return g_pUIPicMgr ? g_pUIPicMgr->GetPicture(name) : 0;
}

} // namespace

CStateLobby::CStateLobby()
    : m_chat(*this, m_filter, s_lobbyRecall, kPopMenuLayout), m_rooms(kRooms) {
    for (int i = 0; i < kRooms; ++i) {
        m_rooms[static_cast<std::size_t>(i)].number = i;
    }
    m_chatFocusArmed = 1;
    m_optionsPrompt = g_pClientConfig && g_pClientConfig->optionsPrompt != 0;
    s_lobbyRecall.index = 0;
    m_mailPoll.Reset(FrameTime());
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
    m_profileDlg.reset();
    m_petInfoDlg.reset();
    m_riskResultDlg.reset();
    m_optionDlg.reset();
    m_quickIntoDlg.reset();
    m_mailDlg.reset();
    m_friendNoticeDlg.reset();
    m_addFriendDlg.reset();
    m_itemDlg.reset();
    m_roomInfoDlg.reset();
}

CDialogBase* CStateLobby::OpenDialog(int index) const {
    switch (index) {
    case 0:
        return m_createRoomDlg.get();
    case 1:
        return m_passwordDlg.get();
    case 2:
        return m_profileDlg.get();
    case 3:
        return m_petInfoDlg.get();
    case 4:
        return m_riskResultDlg.get();
    case 5:
        return m_optionDlg.get();
    case 6:
        return m_quickIntoDlg.get();
    case 7:
        return m_mailDlg.get();
    case 8:
        return m_friendNoticeDlg.get();
    case 9:
        return m_addFriendDlg.get();
    case 10:
        return m_itemDlg.get();
    case 11:
        return m_roomInfoDlg.get();
    default:
        return nullptr;
    }
}

void CStateLobby::PreLoad() {
    if (g_pStateMgr && g_pStateMgr->GetPreviousStateId() == 2) {
        return;
    }
    if (g_pUIPicMgr) {
        g_pUIPicMgr->LoadPics("lobby\\");
        g_pUIPicMgr->LoadPics("lobbysel\\");
    }
}

void CStateLobby::Load2DInterface() {
    SetCurrentArc("Datas\\UI.bin");
    if (!g_pZorUIMgr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreenById(3);
    g_pZorUIMgr->EnableStateScreen(false);

    for (const char* name : {"Xmas0", "xmas1", "normal", "web1", "Pet", "Bubble", "charY"}) {
        Hide(name);
    }
    if (auto* server = FindLobbyAs<Ctl2D::CCtlLabel>("server"); server && g_pRoomMgr) {
        server->SetText(g_pRoomMgr->serverName.c_str());
    }
    if (auto* channel = FindLobbyAs<Ctl2D::CCtlLabel>("channel"); channel && g_pRoomMgr) {
        channel->SetText(g_pRoomMgr->channelName.c_str());
    }
    m_chat.Bind();
    m_own.Bind();
    m_departure.Bind();
    m_pets.Bind();
    BindClick("Pet", MakeMemberDelegate(this, &CStateLobby::OnPetClick));
    BindClick("PetShow", MakeMemberDelegate(this, &CStateLobby::OnPetClick));
    BindClick("web1", MakeMemberDelegate(this, &CStateLobby::OnWeb1Click));

    for (const char* name : {"FriendList", "FamilyList", "BlackList"}) {
        HideAndDisable(name);
    }
    for (const char* name : {"AllUserList", "FriendList", "FamilyList", "BlackList"}) {
        if (auto* list = FindLobbyAs<CCtlReportList>(name)) {
            list->m_rightPressed.Append(MakeMemberDelegate(this, &CStateLobby::OnUserListRightClick));
        }
    }
    for (const char* name : {"AllUserButton", "FriendButton", "FamilyButton", "BlacklistButton"}) {
        BindClick(name, MakeMemberDelegate(this, &CStateLobby::OnUserTabClick));
    }
    if (CCtlBase* notice = FindLobbyControl("FriendNotice")) {
        notice->SetVisible(g_pNoticeQueue && g_pNoticeQueue->GetCount() > 0);
    }
    BindClick("AddFriend", MakeMemberDelegate(this, &CStateLobby::OnAddFriendClick));
    BindClick("createroom", MakeMemberDelegate(this, &CStateLobby::OnCreateRoomClick));
    BindClick("entershop", MakeMemberDelegate(this, &CStateLobby::OnEnterShopClick));
    BindClick("community", MakeMemberDelegate(this, &CStateLobby::OnCommunityClick));
    BindClick("entermyhouse", MakeMemberDelegate(this, &CStateLobby::OnEnterMyHouseClick));
    BindClick("NotesButton", MakeMemberDelegate(this, &CStateLobby::OnNotesButtonClick));
    BindClick("NotesButtonFlash", MakeMemberDelegate(this, &CStateLobby::OnNotesButtonClick));
    HideAndDisable("NotesButtonFlash");
    BindClick("ItemsButton", MakeMemberDelegate(this, &CStateLobby::OnItemsButtonClick));
    BindClick("returnlubbysel", MakeMemberDelegate(this, &CStateLobby::OnReturnLobbySelClick));
    SetTip("returnlubbysel", plat::Gbk("返回"));
    BindClick("DetailButton", MakeMemberDelegate(this, &CStateLobby::OnDetailButtonClick));
    BindClick("help", MakeMemberDelegate(this, &CStateLobby::OnHelpClick));
    SetTip("help", plat::Gbk("帮助"));
    m_showWait = FindLobbyAs<CCtl3StateButton>("showwaitroom");
    m_showAll = FindLobbyAs<CCtl3StateButton>("showallroom");
    BindClick("showwaitroom", MakeMemberDelegate(this, &CStateLobby::OnShowWaitRoomClick));
    BindClick("showallroom", MakeMemberDelegate(this, &CStateLobby::OnShowAllRoomClick));
    if (m_showWait) {
        // The layout cannot say a box is checked: the waiting view comes first, and the
        // button offered is the other view's.
        if (!m_showAll || !m_showAll->IsChecked()) {
            m_showWait->SetChecked(true);
        }
        m_showWait->SetVisible(false);
    }
    BindClick("qiuckintoroom", MakeMemberDelegate(this, &CStateLobby::OnQuickIntoRoomClick));
    BindClick("setting", MakeMemberDelegate(this, &CStateLobby::OnSettingClick));
    SetTip("setting", plat::Gbk("选项"));
    m_scroll = FindLobbyAs<Ctl2D::CCtlScrollBar>("roomscroll");
    if (m_scroll) {
        m_scroll->ChangeList().Append(MakeMemberDelegate(this, &CStateLobby::OnScroll));
        m_scroll->m_page = kRows;
        m_scroll->SetEnabled(false);
    }
    for (const char* name : {"win1", "win3", "win4"}) {
        if (CCtlBase* c = FindLobbyControl(name)) {
            c->List(6).Append(MakeMemberDelegate(this, &CStateLobby::OnWinPress));
        }
    }
    BindRows();

    if (g_pClientConfig && g_pClientConfig->optionsPrompt) {
        OnSettingClick(0, 0, 0);
        g_pClientConfig->optionsPrompt = 0;
    }
}

void CStateLobby::Initialize() {
    if (g_pClientConfig) {
        g_pClientConfig->tutorialProgress = 255;
    }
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
    m_users.Pictures().male = Picture("Lobby\\male.an");
    m_users.Pictures().female = Picture("Lobby\\female.an");
    m_users.Pictures().empty = Picture("Lobby\\empty.an");
    m_playerIcons[0] = Picture("Lobby\\player_female.an");
    m_playerIcons[1] = Picture("Lobby\\player_male.an");
    m_playerIcons[2] = Picture("Lobby\\empty.an");
    m_levelPictures[0] = Picture("Lobby\\Lobby123.an");
    m_levelPictures[1] = Picture("Lobby\\Lobby126.an");
    m_levelPictures[2] = Picture("Lobby\\Lobby125.an");
    m_levelPictures[3] = Picture("Lobby\\Lobby124.an");

    auto send = [](uint16_t id) {
        CMsg msg;
        msg.ID(id);
        SendLobbyMsg(msg);
    };
    send(2000);
    if (!m_optionsPrompt) {
        send(2073);
    }
    send(2010);
    send(2002);
    send(2031);
    {
        CMsg msg;
        const int32_t version = g_pClientConfig ? g_pClientConfig->GetServerConfigVersion() : -1;
        msg.ID(2071) << static_cast<uint32_t>(version);
        SendLobbyMsg(msg);
    }
    send(2059);
    {
        CMsg msg;
        msg.ID(6000) << uint8_t{0};
        SendLobbyMsg(msg);
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(0, true);
        g_pZorUIMgr->SetMessageText(plat::Gbk("与服务器连接中……"));
        g_pZorUIMgr->FadeBackIn();
    }
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayEffect(kLobbySound, true, 0);
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(false);
    }
    const uint32_t previous = g_pStateMgr ? g_pStateMgr->GetPreviousStateId() : 0;
    if (g_pSoundMgr && (previous == 6 || previous == 10 || previous == 13)) {
        g_pSoundMgr->bgmForceNext = 1;
        g_pSoundMgr->bgmRotationOff = 0;
    }
}

void CStateLobby::Leave() {
    if (g_pMailBox) {
        g_pMailBox->Clear();
    }
    // Nothing bound to this state may outlive it: its screen, its menus and the answer of a
    // notice box still open.
    if (g_pZorUIMgr) {
        if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
            box->m_results.Remove(MakeMemberDelegate(this, &CStateLobby::OnPrizeNoticeAnswer));
            box->m_results.Remove(MakeMemberDelegate(this, &CStateLobby::OnProposalAnswer));
            box->m_results.Remove(MakeMemberDelegate(this, &CStateLobby::OnRingChangeAnswer));
            box->m_results.Remove(MakeMemberDelegate(this, &CStateLobby::OnInviteAnswer));
        }
        g_pZorUIMgr->CreatePopMenu(nullptr);
        g_pZorUIMgr->ClearStateScreen();
    }
    const bool toSelection = g_pStateMgr && g_pStateMgr->GetCurrentStateId() == 2;
    if (!toSelection && g_pUIPicMgr) {
        g_pUIPicMgr->UnloadPics("lobby\\");
        g_pUIPicMgr->UnloadPics("lobbysel\\");
    }
}

void CStateLobby::StepDialogs() {
    std::string target;
    if (StepDialog(m_profileDlg)) {
        std::string mailTo;
        const bool mail = m_profileDlg->TakeMailTarget(mailTo);
        m_profileDlg.reset();
        if (mail && !m_mailDlg) {
            m_mailDlg = std::make_unique<CMailDlg>();
            m_mailDlg->SetRecipient(mailTo.c_str());
        }
    } else if (m_profileDlg && m_profileDlg->TakeChatTarget(target)) {
        m_chat.SetEditText(target);
    }
    if (StepDialog(m_petInfoDlg)) {
        m_petInfoDlg.reset();
    }
    if (StepDialog(m_riskResultDlg)) {
        m_riskResultDlg.reset();
    }
    if (StepDialog(m_optionDlg)) {
        m_optionDlg.reset();
    }
    if (StepDialog(m_addFriendDlg)) {
        m_addFriendDlg.reset();
    }
    if (StepDialog(m_mailDlg)) {
        const bool unread = g_pMailBox && g_pMailBox->HasUnread();
        m_unreadMail = unread;
        ShowMailButtons(unread);
        m_mailDlg.reset();
    }
    if (!m_mailDlg) {
        m_mailPoll.Step(FrameTime());
    }
    if (StepDialog(m_friendNoticeDlg)) {
        if (!g_pNoticeQueue || g_pNoticeQueue->GetCount() == 0) {
            Hide("FriendNotice");
        }
        m_friendNoticeDlg.reset();
    }
    if (StepDialog(m_quickIntoDlg)) {
        const bool confirmed = m_quickIntoDlg->confirmed;
        m_searchMode = m_quickIntoDlg->mode;
        m_searchSubMode = m_quickIntoDlg->subMode;
        m_searchThird = m_quickIntoDlg->third;
        m_quickIntoDlg.reset();
        if (confirmed) {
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
        if (!password.empty()) {
            SendJoin(m_selectedRoom, password);
        }
    }
    if (StepDialog(m_itemDlg)) {
        m_itemDlg.reset();
    }
    if (StepDialog(m_roomInfoDlg)) {
        std::string mailTo;
        const bool mail = m_roomInfoDlg->TakeMailTarget(mailTo);
        const bool join = m_roomInfoDlg->IsJoinRequested();
        m_roomInfoDlg.reset();
        if (mail) {
            if (!m_mailDlg) {
                m_mailDlg = std::make_unique<CMailDlg>();
                m_mailDlg->SetRecipient(mailTo.c_str());
            }
        } else if (join) {
            JoinSelectedRoom();
        }
    } else if (m_roomInfoDlg && m_roomInfoDlg->TakeChatTarget(target)) {
        m_chat.SetEditText(target);
    }
}

void CStateLobby::MainStep() {
    if (g_pSoundMgr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
    m_chat.Step();
    m_pets.StepMood();
    m_pets.StepPoll();
    StepExploration();
    StepDialogs();
    if (!m_effectsStarted) {
        m_effectsStarted = true;
        m_departure.Open();
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayEffect(kLobbySound, true, 0);
        }
    }
    if (g_pKernel) {
        g_pKernel->SendNormalTime();
    }
    if (m_departure.Due()) {
        DeleteDialogs();
        m_departure.Complete();
    }
}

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
    m_departure.Start(next, text);
}

// ---- Buttons ----

void CStateLobby::OnCreateRoomClick(uintptr_t, uintptr_t, uintptr_t) {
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

void CStateLobby::OnHelpClick(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig) {
        g_pClientConfig->webPageCode = 5;
    }
    StartDeparture(16, "");
}

void CStateLobby::OnReturnLobbySelClick(uintptr_t, uintptr_t, uintptr_t) {
    StartDeparture(2, plat::Gbk("退回服务器选择界面……"));
}

void CStateLobby::OnNotesButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_mailDlg) {
        m_mailDlg = std::make_unique<CMailDlg>();
    }
}

void CStateLobby::OnItemsButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_itemDlg) {
        m_itemDlg = std::make_unique<CItemDlg>();
    }
}

void CStateLobby::OnQuickIntoRoomClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_joining && !m_quickIntoDlg) {
        m_quickIntoDlg = std::make_unique<CQuickIntoDlg>();
    }
}

void CStateLobby::OnSettingClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_optionDlg) {
        m_optionDlg = std::make_unique<COptionDlg>();
    }
}

void CStateLobby::OnAddFriendClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_addFriendDlg) {
        m_addFriendDlg = std::make_unique<CAddFriendDlg>();
    }
}

void CStateLobby::OnDetailButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    if (!m_profileDlg) {
        m_profileDlg = std::make_unique<CPlayerInformationDlg>(me ? me->name : "");
    }
}

void CStateLobby::OnPrizeNoticeAnswer(uintptr_t result) {
    if (result == CNoticeBoxDlg::kYes && !m_mailDlg) {
        m_mailDlg = std::make_unique<CMailDlg>();
    }
}

void CStateLobby::OnWinPress(uintptr_t control, uintptr_t) {
    for (const char* name : {"win1", "win3", "win4"}) {
        if (auto* button = FindLobbyAs<CCtl3StateButton>(name)) {
            button->SetChecked(reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(
                                   button)) == control);
        }
    }
}

void CStateLobby::OnUserTabClick(uintptr_t, uintptr_t tab, uintptr_t) {
    if (!SwitchUserTab(tab) && !m_friendNoticeDlg) {
        m_friendNoticeDlg = std::make_unique<CFriendNoticeDlg>();
    }
}

void CStateLobby::OnUserListRightClick(uintptr_t, uintptr_t row) {
    std::string name;
    if (CheckedUserRowName(row, name) && !m_profileDlg) {
        m_profileDlg = std::make_unique<CPlayerInformationDlg>(name.c_str());
    }
}

void CStateLobby::ShowMailButtons(bool unread) {
    ShowLobbyMailButtons(unread);
}

// ---- Messages ----

void CStateLobby::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2001:
        OnUserInfoAck(msg);
        break;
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
    case 2013:
    case 2018:
    case 2019:
    case 2046:
    case 2053:
    case 7530:
        m_chat.OnNetMessage(msg);
        break;
    case 2011:
        m_users.OnChannelUserList(msg);
        break;
    case 2026:
        if (m_users.Complete() == 0) {
            m_users.OnChannelEnter(msg);
        }
        break;
    case 2027:
        m_users.OnChannelLeave(msg);
        break;
    case 2034:
    case 2036:
    case 2062:
    case 2064:
        m_users.OnNameReply(msg);
        break;
    case 7509:
        m_users.OnFamilyMembers(msg);
        break;
    case 2058:
        OnInviteAck(msg);
        break;
    case 2047:
        OnFriendNoticeAck(msg);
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
    case 11015:
        m_pets.OnPetItems(msg);
        break;
    case 11019:
        m_pets.OnPetStatus(msg);
        break;
    case 2028:
        m_users.OnUserStatus(msg);
        break;
    case 2030:
        OnNormalTimeAck(msg);
        break;
    case 2032:
        m_users.OnFriendList(msg);
        break;
    case 2038:
        OnPlayerInfoAck(msg);
        break;
    case 2060:
        OnBlackListAck(msg, m_users.Pictures());
        break;
    case 2072:
        OnServerConfigAck(msg);
        break;
    case 2074:
        OnPrizeAck(msg, &m_levelPrize);
        break;
    case 2076:
        OnPrizeAck(msg, &m_onlineMinutes);
        break;
    case 3003:
        OnIntoRoomAck(msg);
        break;
    case 6001:
        OnMailListAck(msg);
        break;
    case 7001:
        OnItemListAck(msg);
        break;
    default:
        break;
    }
    if (m_mailDlg || m_profileDlg || m_itemDlg || m_roomInfoDlg || m_petInfoDlg) {
        msg.Clear();
        if (m_mailDlg) {
            m_mailDlg->OnNetMessage(msg);
        }
        if (m_profileDlg) {
            m_profileDlg->OnNetMessage(msg);
        }
        if (m_itemDlg) {
            m_itemDlg->OnNetMessage(msg);
        }
        if (m_roomInfoDlg) {
            m_roomInfoDlg->OnNetMessage(msg);
        }
        if (m_petInfoDlg) {
            m_petInfoDlg->OnNetMessage(msg);
        }
    }
}

void CStateLobby::OnNormalTimeAck(CMsg& msg) {
    CLobbyReader r(msg, kLobbyWho);
    const uint32_t echoed = r.Get<uint32_t>();
    const uint32_t server = r.Get<uint32_t>();
    if (r.Finish() && g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->SetServerTime(echoed, server);
    }
}

void CStateLobby::OnPrizeAck(CMsg& msg, int32_t* into) {
    CLobbyReader r(msg, kLobbyWho);
    const int32_t value = r.Get<int32_t>();
    if (r.Finish()) {
        *into = value;
    }
}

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
    if (total == 0 || total > kServerConfigMax) {
        DropServerConfigTransfer("total size out of range");
        return;
    }
    const uint32_t received = open ? config->serverConfigReceived : 0;
    if (length > total - received || length > r.Left()) {
        DropServerConfigTransfer("part beyond the total");
        return;
    }
    if (!open) {
        config->serverConfigBuffer.assign(total, 0);
        config->serverConfigTotal = total;
        config->serverConfigReceived = 0;
    }
    msg.ReadData(config->serverConfigBuffer.data() + received, length);
    config->serverConfigReceived = received + length;
    if (kind != 1) {
        return;
    }
    if (config->serverConfigReceived != config->serverConfigTotal) {
        DropServerConfigTransfer("last part with bytes missing");
        return;
    }
    config->SaveServerConfig();
    config->LoadServerConfig();
}

void CStateLobby::OnMailListAck(CMsg& msg) {
    std::vector<MailRecord> mails;
    if (!ReadMailList(msg, mails, kLobbyWho)) {
        return;
    }
    for (const MailRecord& m : mails) {
        if (g_pMailBox) {
            g_pMailBox->AddMail(m);
        }
        if (m.mailRead == 0) {
            m_unreadMail = true;
        }
    }
    if (m_firstMailList) {
        CMsg request;
        request.ID(7000);
        SendLobbyMsg(request);
        m_firstMailList = false;
    }
}

void CStateLobby::OnUserInfoAck(CMsg&) {
    m_own.OnUserInfo();
}

void CStateLobby::OnItemListAck(CMsg&) {
    if (!m_own.OnItemList()) {
        return;
    }
    if (!m_itemDlg && g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    if (g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->OnLobbyItemList();
    }
    if (!m_own.ShowAvatar()) {
        m_partnerPending = true;
    }
    m_own.SetOwnRowIcon();
    if (!m_mailDlg && !m_itemDlg) {
        ShowNotice();
    }
}

void CStateLobby::ShowNotice() {
    if (CNoticeBoxDlg* box = ShowPrizeNotice(&m_levelPrize, &m_onlineMinutes, m_unreadMail)) {
        box->m_results.Append(MakeMemberDelegate(this, &CStateLobby::OnPrizeNoticeAnswer));
    }
}

void CStateLobby::OnPlayerInfoAck(CMsg& msg) {
    CLobbyReader r(msg, kLobbyWho);
    const int32_t result = r.Get<int32_t>();
    if (result != 0) {
        r.Finish();
        return;
    }
    CPlayerInfo partner;
    std::string name, partnerName;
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
    if (!r.Finish()) {
        return;
    }
    std::memcpy(partner.name, name.c_str(), name.size() + 1);
    std::memcpy(partner.partnerName, partnerName.c_str(), partnerName.size() + 1);
    partner.FillDefaultParts();
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    if (me && m_partnerPending && name == me->partnerName) {
        m_partnerPending = false;
        m_own.ShowPair(partner);
    }
}
