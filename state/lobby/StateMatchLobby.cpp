#include "state/lobby/StateMatchLobby.h"

#include <cstdio>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/ChatHistory.h"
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
#include "state/community/MailDlg.h"
#include "state/dialog/OptionDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/item/ItemDlg.h"
#include "state/lobby/LobbyReader.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlBase;

namespace {

// The lines the match lobby remembers for recall, apart from the channel lobby's.
CLobbyChatPanel::Recall s_matchRecall;

constexpr const char* kMatchWho = "CStateMatchLobby::OnNetMessage";
constexpr int kMatchSound = 3;
constexpr int kTickSound = 16;
constexpr int kLastTickSound = 17;
constexpr uint32_t kNpcYellow = 0xFFFFFF00u;
constexpr std::size_t kPrizeTextBytes = 259;
constexpr int kStageServer = 6;

// The room-row controls the match lobby keeps hidden, and the stage marks.
constexpr const char* kMatchRowControls[] = {
    "room_chk%d", "room_chk%d_l", "notemptywin%d", "roomname%d", "roommusic%d",
    "roommusiclevel%d", "roomnum%d", "roomstate%d_waitting", "roomstate%d_playing",
    "roomuser%d", "roommaxuser%d", "password%d", "room%d", "Stage%d",
};

CCtlBase* FindMatchControl(const char* name) {
    return g_pZorUIMgr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void MatchShow(CCtlBase* c, bool on) {
    if (c) {
        c->SetVisible(on);
    }
}

void BindMatchClick(const char* name, IDelegate* handler) {
    if (CCtlBase* c = FindMatchControl(name)) {
        c->List(2).Append(handler);
    } else {
        delete handler;
    }
}

uint32_t MatchPicture(const std::string& name) {
    return g_pUIPicMgr ? g_pUIPicMgr->GetPicture(name.c_str()) : 0;
}

void SetMatchNumber(CCtlBase* c, uint32_t value) {
    if (auto* n = dynamic_cast<Ctl2D::CCtlNumLabel*>(c)) {
        n->SetNumber(value);
    }
}

CCtlBase* RequireMatchControl(const std::string& name) {
    CCtlBase* c = FindMatchControl(name.c_str());
    if (!c) {
        ZOR_RAISE("CStateMatchLobby::Load2DInterface", "Can't find control: Name=%s",
                  name.c_str());
    }
    return c;
}

} // namespace

CStateMatchLobby::CStateMatchLobby()
    : m_serverType(g_pRoomMgr ? g_pRoomMgr->currentServer : 5),
      m_chat(*this, m_filter, s_matchRecall,
             m_serverType == kStageServer ? "MatchLobbyStage\\MatchLobbyPopMenu.xml"
                                          : "MatchLobby\\MatchLobbyPopMenu.xml",
             true),
      m_rooms(CStateLobby::kRooms) {
    for (int i = 0; i < CStateLobby::kRooms; ++i) {
        m_rooms[static_cast<std::size_t>(i)].number = i;
    }
    m_chatFocusArmed = 1;
    m_optionsPrompt = g_pClientConfig && g_pClientConfig->optionsPrompt != 0;
    m_mailPoll.Reset(FrameTime());
    const bool stage = m_serverType == kStageServer;
    m_users.Pictures().matIcon = stage ? "MatchLobbyStage\\twt.an" : "MatchLobby\\twt.an";
    m_users.Pictures().emptyIcon = stage ? "MatchLobbyStage\\empty.an" : "MatchLobby\\empty.an";
}

CStateMatchLobby::~CStateMatchLobby() {
    DeleteDialogs();
}

const char* CStateMatchLobby::Folder() const {
    return m_serverType == kStageServer ? "MatchLobbyStage\\" : "MatchLobby\\";
}

void CStateMatchLobby::DeleteDialogs() {
    m_profileDlg.reset();
    m_optionDlg.reset();
    m_mailDlg.reset();
    m_friendNoticeDlg.reset();
    m_addFriendDlg.reset();
    m_itemDlg.reset();
    m_riskResultDlg.reset();
}

CDialogBase* CStateMatchLobby::OpenDialog(int index) const {
    switch (index) {
    case 0:
        return m_profileDlg.get();
    case 1:
        return m_optionDlg.get();
    case 2:
        return m_mailDlg.get();
    case 3:
        return m_friendNoticeDlg.get();
    case 4:
        return m_addFriendDlg.get();
    case 5:
        return m_itemDlg.get();
    case 6:
        return m_riskResultDlg.get();
    default:
        return nullptr;
    }
}

bool CStateMatchLobby::AnyDialogOpen() const {
    for (int i = 0; i <= 6; ++i) {
        if (OpenDialog(i)) {
            return true;
        }
    }
    return false;
}

void CStateMatchLobby::PreLoad() {
    if (g_pStateMgr && g_pStateMgr->GetPreviousStateId() == 2) {
        return;
    }
    if (g_pUIPicMgr) {
        g_pUIPicMgr->LoadPics(m_serverType == kStageServer ? "MatchLobbyStage\\" : "matchlobby\\");
        g_pUIPicMgr->LoadPics("lobbysel\\");
    }
}

void CStateMatchLobby::Load2DInterface() {
    SetCurrentArc("Datas\\UI.bin");
    if (!g_pZorUIMgr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreenById(m_serverType == kStageServer ? 5 : 4);
    g_pZorUIMgr->EnableStateScreen(false);

    m_bonus = FindMatchControl("bonus");
    SetMatchNumber(m_bonus, 0);
    MatchShow(m_bonus, m_serverType != kStageServer);
    m_minutes = FindMatchControl("time_minute");
    m_seconds = FindMatchControl("time_second");
    const uint8_t picture = g_pRoomMgr ? g_pRoomMgr->matchPicture : 0;
    for (int i = 0; i < 4; ++i) {
        MatchShow(FindMatchControl(("gamemode" + std::to_string(i)).c_str()), i == picture);
    }
    BindMatchClick("web1", MakeMemberDelegate(this, &CStateMatchLobby::OnWeb1Click));
    MatchShow(FindMatchControl("web1"), false);

    m_chat.Bind();
    m_own.Bind();
    m_departure.Bind();
    for (const char* name : {"FriendList", "FamilyList", "BlackList"}) {
        if (CCtlBase* c = FindMatchControl(name)) {
            c->SetVisible(false);
            c->SetEnabled(false);
        }
    }
    for (const char* name : {"AllUserList", "FriendList", "FamilyList", "BlackList"}) {
        if (auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(FindMatchControl(name))) {
            list->m_rightPressed.Append(
                MakeMemberDelegate(this, &CStateMatchLobby::OnUserListRightClick));
        }
    }
    for (const char* name : {"AllUserButton", "FriendButton", "FamilyButton", "BlacklistButton"}) {
        BindMatchClick(name, MakeMemberDelegate(this, &CStateMatchLobby::OnUserTabClick));
    }
    MatchShow(FindMatchControl("FriendNotice"), g_pNoticeQueue && g_pNoticeQueue->GetCount() > 0);
    BindMatchClick("AddFriend", MakeMemberDelegate(this, &CStateMatchLobby::OnAddFriendClick));
    BindMatchClick("NotesButton", MakeMemberDelegate(this, &CStateMatchLobby::OnNotesButtonClick));
    BindMatchClick("NotesButtonFlash",
                   MakeMemberDelegate(this, &CStateMatchLobby::OnNotesButtonClick));
    ShowLobbyMailButtons(false);
    BindMatchClick("ItemsButton", MakeMemberDelegate(this, &CStateMatchLobby::OnItemsButtonClick));
    m_return = FindMatchControl("returnlubbysel");
    BindMatchClick("returnlubbysel",
                   MakeMemberDelegate(this, &CStateMatchLobby::OnReturnLobbySelClick));
    if (m_return) {
        m_return->SetTipText(plat::Gbk("返回"));
    }
    BindMatchClick("DetailButton", MakeMemberDelegate(this, &CStateMatchLobby::OnDetailButtonClick));
    BindMatchClick("help", MakeMemberDelegate(this, &CStateMatchLobby::OnHelpClick));
    BindMatchClick("setting", MakeMemberDelegate(this, &CStateMatchLobby::OnSettingClick));
    for (const char* name : {"win1", "win3"}) {
        if (CCtlBase* c = FindMatchControl(name)) {
            c->List(6).Append(MakeMemberDelegate(this, &CStateMatchLobby::OnWinPress));
        }
    }
    // The room rows and the stage marks are never shown.
    for (int row = 0; row < kRoomRows; ++row) {
        for (const char* format : kMatchRowControls) {
            char name[64];
            std::snprintf(name, sizeof name, format, row);
            MatchShow(RequireMatchControl(name), false);
        }
        for (int slot = 0; slot < 6; ++slot) {
            MatchShow(RequireMatchControl("roomplayer" + std::to_string(row) + "_" +
                                          std::to_string(slot)),
                      false);
        }
    }
    if (g_pClientConfig && g_pClientConfig->optionsPrompt) {
        OnSettingClick(0, 0, 0);
        g_pClientConfig->optionsPrompt = 0;
    }
}

void CStateMatchLobby::Initialize() {
    if (g_pRoomMgr) {
        g_pRoomMgr->ResetRoom();
    }
    if (g_pUserMgr) {
        g_pUserMgr->Clear();
    }
    if (g_pRenderQueue) {
        g_pRenderQueue->DeleteAllNodes();
    }
    const std::string folder = Folder();
    m_users.Pictures().male = MatchPicture(folder + "male.an");
    m_users.Pictures().female = MatchPicture(folder + "female.an");
    m_users.Pictures().empty = MatchPicture(folder + "empty.an");

    SendLobbyRequest(2000);
    if (!m_optionsPrompt) {
        SendLobbyRequest(2073);
    }
    SendLobbyRequest(2010);
    SendLobbyRequest(2002);
    SendLobbyRequest(2031);
    {
        CMsg msg;
        msg.ID(6000) << uint8_t{0};
        SendLobbyMsg(msg);
    }
    SendLobbyRequest(2509);
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(0, true);
        g_pZorUIMgr->SetMessageText(plat::Gbk("与服务器连接中……"));
        g_pZorUIMgr->FadeBackIn();
    }
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayEffect(kMatchSound, true, 0);
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(false);
    }
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayBgm(1, 1);
    }
    SendLobbyRequest(2500);
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(true);
    }
}

void CStateMatchLobby::Leave() {
    if (g_pMailBox) {
        g_pMailBox->Clear();
    }
    if (g_pZorUIMgr) {
        if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
            box->m_results.Remove(
                MakeMemberDelegate(this, &CStateMatchLobby::OnPrizeNoticeAnswer));
        }
        g_pZorUIMgr->CreatePopMenu(nullptr);
        g_pZorUIMgr->ClearStateScreen();
    }
    const bool toSelection = g_pStateMgr && g_pStateMgr->GetCurrentStateId() == 2;
    if (!toSelection && g_pUIPicMgr) {
        g_pUIPicMgr->UnloadPics(m_serverType == kStageServer ? "MatchLobbyStage\\"
                                                             : "matchlobby\\");
        g_pUIPicMgr->UnloadPics("lobbysel\\");
    }
}

void CStateMatchLobby::StepDialogs() {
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
    if (StepDialog(m_optionDlg)) {
        m_optionDlg.reset();
    }
    if (StepDialog(m_addFriendDlg)) {
        m_addFriendDlg.reset();
    }
    if (StepDialog(m_mailDlg)) {
        const bool unread = g_pMailBox && g_pMailBox->HasUnread();
        m_unreadMail = unread;
        ShowLobbyMailButtons(unread);
        m_mailDlg.reset();
    }
    if (!m_mailDlg) {
        m_mailPoll.Step(FrameTime());
    }
    if (StepDialog(m_friendNoticeDlg)) {
        if (!g_pNoticeQueue || g_pNoticeQueue->GetCount() == 0) {
            MatchShow(FindMatchControl("FriendNotice"), false);
        }
        m_friendNoticeDlg.reset();
    }
    if (StepDialog(m_itemDlg)) {
        m_itemDlg.reset();
    }
    if (StepDialog(m_riskResultDlg)) {
        m_riskResultDlg.reset();
    }
}

void CStateMatchLobby::MainStep() {
    m_chat.Step();
    if (m_clockRunning) {
        UpdateMatchClock();
    }
    LobbyExploration& e = m_pets.Exploration();
    if (e.pending && !AnyDialogOpen()) {
        m_riskResultDlg = std::make_unique<CRiskResultDlg>(e.count, e.items);
        e.pending = false;
    }
    StepDialogs();
    if (!m_effectsStarted) {
        m_effectsStarted = true;
        m_departure.Open();
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayEffect(kMatchSound, true, 0);
        }
    }
    if (g_pKernel) {
        g_pKernel->SendNormalTime();
    }
    if (m_departure.Due()) {
        m_profileDlg.reset();
        m_optionDlg.reset();
        m_mailDlg.reset();
        m_friendNoticeDlg.reset();
        m_departure.Complete();
    }
    if (m_serverType == kStageServer && FrameTimeUp(&m_npcNoticeTime, kNpcNoticeMs)) {
        AppendChatLine(
            m_chat.AllList(),
            plat::Gbk("即将举行NPC闯关大赛，战胜他们即可领取丰富奖品，连过五关还能获得精美大奖，"
                      "请舞者们做好准备~！"),
            kNpcYellow, nullptr, false);
    }
}

void CStateMatchLobby::UpdateMatchClock() {
    INormalTimer* timer = g_pKernel ? g_pKernel->GetNormalTimer() : nullptr;
    if (!timer) {
        return;
    }
    const uint32_t now = timer->GetTime();
    if (now >= m_matchEnd) {
        return;
    }
    const uint32_t s = ((m_matchEnd - now) / 1000) % 3600;
    SetMatchNumber(m_minutes, s / 60);
    SetMatchNumber(m_seconds, s % 60);
    if (s / 60 == 0 && static_cast<int32_t>(s % 60) == m_countdownSound) {
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayEffect(m_countdownSound == 0 ? kLastTickSound : kTickSound, true, 0);
        }
        --m_countdownSound;
    }
}

void CStateMatchLobby::OnEscape() {
    for (int i = 0; i <= 5; ++i) {
        if (CDialogBase* dialog = OpenDialog(i)) {
            dialog->OnEscape();
            return;
        }
    }
    OnReturnLobbySelClick(0, 0, 0);
}

// ---- Buttons ----

void CStateMatchLobby::OnReturnLobbySelClick(uintptr_t, uintptr_t, uintptr_t) {
    if (m_return && m_return->IsDisabled()) {
        return;
    }
    m_departure.Start(2, plat::Gbk("退回服务器选择界面……"));
}

void CStateMatchLobby::OnHelpClick(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig) {
        g_pClientConfig->webPageCode = 5;
    }
    m_departure.Start(16, "");
}

void CStateMatchLobby::OnWeb1Click(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig) {
        g_pClientConfig->webPageCode = 7;
        g_pClientConfig->webPageAddress = "id=" + g_loginAccountName;
    }
    m_departure.Start(16, "");
}

void CStateMatchLobby::OnDetailButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    if (!m_profileDlg) {
        m_profileDlg = std::make_unique<CPlayerInformationDlg>(me ? me->name : "");
    }
}

void CStateMatchLobby::OnSettingClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_optionDlg) {
        m_optionDlg = std::make_unique<COptionDlg>();
    }
}

void CStateMatchLobby::OnNotesButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_mailDlg) {
        m_mailDlg = std::make_unique<CMailDlg>();
    }
}

void CStateMatchLobby::OnItemsButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_itemDlg) {
        m_itemDlg = std::make_unique<CItemDlg>();
    }
}

void CStateMatchLobby::OnAddFriendClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_addFriendDlg) {
        m_addFriendDlg = std::make_unique<CAddFriendDlg>();
    }
}

void CStateMatchLobby::OnUserTabClick(uintptr_t, uintptr_t tab, uintptr_t) {
    if (!SwitchUserTab(tab) && !m_friendNoticeDlg) {
        m_friendNoticeDlg = std::make_unique<CFriendNoticeDlg>();
    }
}

void CStateMatchLobby::OnUserListRightClick(uintptr_t, uintptr_t row) {
    std::string name;
    if (CheckedUserRowName(row, name) && !m_profileDlg) {
        m_profileDlg = std::make_unique<CPlayerInformationDlg>(name.c_str());
    }
}

void CStateMatchLobby::OnWinPress(uintptr_t control, uintptr_t) {
    for (const char* name : {"win1", "win3"}) {
        if (auto* button = dynamic_cast<CCtl3StateButton*>(FindMatchControl(name))) {
            button->SetChecked(reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(
                                   button)) == control);
        }
    }
}

void CStateMatchLobby::OnPrizeNoticeAnswer(uintptr_t result) {
    if (result == CNoticeBoxDlg::kYes && !m_mailDlg) {
        m_mailDlg = std::make_unique<CMailDlg>();
    }
}

// ---- Messages ----

void CStateMatchLobby::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 1010:
        if (m_return) {
            m_return->SetEnabled(true);
        }
        OnReturnLobbySelClick(0, 0, 0);
        break;
    case 2001:
        m_own.OnUserInfo();
        break;
    case 2003:
        m_roomTable.OnRoomList(msg);
        break;
    case 2006:
    case 2020:
        m_roomTable.OnRoomUpdate(msg);
        break;
    case 2007: {
        uint32_t number = 0;
        m_roomTable.OnRoomRemove(msg, &number);
        break;
    }
    case 2009:
        m_roomTable.OnRoomCount(msg);
        break;
    case 2005:
    case 3003:
        OnSeatAck(msg);
        break;
    case 2011:
        m_users.OnChannelUserList(msg);
        break;
    case 2013:
    case 2018:
    case 2019:
    case 2046:
    case 2053:
    case 7530:
        m_chat.OnNetMessage(msg);
        break;
    case 2026:
        if (m_users.Complete() == 0) {
            m_users.OnChannelEnter(msg);
        }
        break;
    case 2027:
        m_users.OnChannelLeave(msg);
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
    case 2034:
    case 2036:
    case 2062:
    case 2064:
        m_users.OnNameReply(msg);
        break;
    case 2047:
        MatchShow(FindMatchControl("FriendNotice"), true);
        break;
    case 2060:
        OnBlackListAck(msg, m_users.Pictures());
        break;
    case 7509:
        m_users.OnFamilyMembers(msg);
        break;
    case 2074:
        OnPrizeAck(msg, &m_levelPrize);
        break;
    case 2076:
        OnPrizeAck(msg, &m_onlineMinutes);
        break;
    case 2501:
        OnMatchTimeAck(msg);
        break;
    case 2508:
        if (m_return) {
            m_return->SetEnabled(false);
        }
        break;
    case 2510:
        OnBonusAck(msg);
        break;
    case 4059:
        OnStagePrizeListAck(msg);
        break;
    case 6001:
        OnMailListAck(msg);
        break;
    case 7001:
        OnItemListAck(msg);
        break;
    case 11013:
        OnPetRiskAck(msg);
        break;
    case 11015:
        m_pets.OnPetItems(msg);
        break;
    default:
        break;
    }
    if (m_mailDlg || m_profileDlg || m_itemDlg) {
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
    }
}

void CStateMatchLobby::OnMatchTimeAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    const uint32_t end = r.Get<uint32_t>();
    if (r.Finish()) {
        m_matchEnd = end;
        m_clockRunning = true;
    }
}

void CStateMatchLobby::OnBonusAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    const uint32_t bonus = r.Get<uint32_t>();
    if (r.Finish()) {
        SetMatchNumber(m_bonus, bonus);
    }
}

void CStateMatchLobby::OnStagePrizeListAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    std::string texts[CRoomMgr::kStageCount];
    bool given[CRoomMgr::kStageCount] = {};
    for (int i = 0; i < CRoomMgr::kStageCount; ++i) {
        given[i] = r.Get<int32_t>() == 0;
        if (given[i]) {
            r.Shown(texts[i], kPrizeTextBytes);
        }
    }
    if (!r.Finish() || !g_pRoomMgr) {
        return;
    }
    for (int i = 0; i < CRoomMgr::kStageCount; ++i) {
        if (given[i]) {
            g_pRoomMgr->stagePrizeTexts[i] = texts[i];
        }
    }
}

void CStateMatchLobby::OnSeatAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    const int32_t result = r.Get<int32_t>();
    if (!r.Base().Ok()) {
        r.Finish();
        return;
    }
    if (result == 0) {
        m_departure.Start(m_serverType == kStageServer ? 8 : 7, plat::Gbk("进入房间中……"));
        return;
    }
    if (msg.GetID() != 3003) {
        return;
    }
    const int32_t code = r.Get<int32_t>();
    if (!r.Finish()) {
        return;
    }
    if (const char* text = JoinRefusalText(code)) {
        ShowLobbyBox(1, text);
    }
}

void CStateMatchLobby::OnMailListAck(CMsg& msg) {
    std::vector<MailRecord> mails;
    if (!ReadMailList(msg, mails, kMatchWho)) {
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
    if (m_itemListRequest) {
        SendLobbyRequest(7000);
        m_itemListRequest = false;
    }
}

void CStateMatchLobby::OnItemListAck(CMsg&) {
    if (!m_own.OnItemList(true)) {
        return;
    }
    if (!m_mailDlg && !m_itemDlg && g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    if (g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->OnLobbyItemList();
    }
    m_own.SetOwnRowIcon(true);
    if (m_mailDlg || m_itemDlg) {
        return;
    }
    if (CNoticeBoxDlg* box = ShowPrizeNotice(&m_levelPrize, &m_onlineMinutes, m_unreadMail)) {
        box->m_results.Append(MakeMemberDelegate(this, &CStateMatchLobby::OnPrizeNoticeAnswer));
    }
}

void CStateMatchLobby::OnPrizeAck(CMsg& msg, int32_t* into) {
    CLobbyReader r(msg, kMatchWho);
    const int32_t value = r.Get<int32_t>();
    if (r.Finish()) {
        *into = value;
    }
}

void CStateMatchLobby::OnNormalTimeAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    const uint32_t echoed = r.Get<uint32_t>();
    const uint32_t server = r.Get<uint32_t>();
    if (r.Finish() && g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->SetServerTime(echoed, server);
    }
}

void CStateMatchLobby::OnPetRiskAck(CMsg& msg) {
    if (!m_pets.OnPetRisk(msg)) {
        return;
    }
    LobbyExploration& e = m_pets.Exploration();
    if (AnyDialogOpen()) {
        e.pending = true;
    } else {
        m_riskResultDlg = std::make_unique<CRiskResultDlg>(e.count, e.items);
    }
}
