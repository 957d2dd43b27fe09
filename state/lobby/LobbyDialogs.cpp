/*
 * Opens, steps and closes the dialogs of a lobby state and keeps the mail and prize values that
 * its notice box is built from. A dialog lives in its own owning pointer: a click handler fills
 * the pointer if it is empty, a step method polls the dialog and resets the pointer once
 * StepDialog returns true. Results are taken from a dialog before that reset, such as a mail
 * recipient that leads from the profile to the mail dialog. Bind must run before clicks can
 * arrive, and Leave takes back the handler given to the notice box.
 */
#include "state/lobby/LobbyDialogs.h"

#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MailBox.h"
#include "data/MailList.h"
#include "data/NoticeQueue.h"
#include "data/UserMgr.h"
#include "state/OwnedDialog.h"
#include "state/ScreenUi.h"
#include "state/community/MailDlg.h"
#include "state/dialog/AddFriendDlg.h"
#include "state/dialog/FriendNoticeDlg.h"
#include "state/dialog/OptionDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/item/ItemDlg.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/lobby/LobbyPets.h"
#include "state/lobby/LobbyReader.h"
#include "state/lobby/LobbyUserLists.h"
#include "state/lobby/LobbyUserRows.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"

CLobbyDialogs::CLobbyDialogs(CLobbyChatPanel& chat, const char* who)
    : m_chat(chat), m_who(who) {
    // Copied at construction because OpenOptionsWhenPrompted later sets the config's own field to
    // 0.
    m_optionsPrompt = g_pClientConfig && g_pClientConfig->optionsPrompt != 0;
    m_mailPoll.Reset(FrameTime());
}

CLobbyDialogs::~CLobbyDialogs() {
    DeleteAll();
}

void CLobbyDialogs::Bind() {
    // Hidden and disabled together, which leaves AllUserList as the list in use at the start.
    for (const char* name : {"FriendList", "FamilyList", "BlackList"}) {
        screenui::Show(name, false);
        screenui::Enable(name, false);
    }
    for (auto name : LobbyPanelsUi::Names<Ctl2D::CCtlReportList>{"AllUserList", "FriendList",
                                                                 "FamilyList", "BlackList"}) {
        if (auto* list = FindUserList(name)) {
            list->m_rightPressed.Append(
                MakeMemberDelegate(this, &CLobbyDialogs::OnUserListRightClick));
        }
    }
    for (const char* name : {"AllUserButton", "FriendButton", "FamilyButton", "BlacklistButton"}) {
        screenui::Bind(name, 2, MakeMemberDelegate(this, &CLobbyDialogs::OnUserTabClick));
    }
    // The channel list is the one shown: its tab is checked, so that a right click on one of
    // its rows finds the list before any tab was clicked.
    LobbyPanelsUi::SetPushed("AllUserButton", true);
    // A missing notice queue counts as an empty one, so the button stays hidden.
    screenui::Show("FriendNotice", g_pNoticeQueue && g_pNoticeQueue->GetCount() > 0);
    screenui::Bind("AddFriend", 2, MakeMemberDelegate(this, &CLobbyDialogs::OnAddFriendClick));
    screenui::Bind("NotesButton", 2, MakeMemberDelegate(this, &CLobbyDialogs::OnNotesButtonClick));
    // Both mail buttons share one handler; the flashing one starts hidden and disabled until
    // ShowLobbyMailButtons is called.
    screenui::Bind("NotesButtonFlash", 2,
                   MakeMemberDelegate(this, &CLobbyDialogs::OnNotesButtonClick));
    screenui::Show("NotesButtonFlash", false);
    screenui::Enable("NotesButtonFlash", false);
    screenui::Bind("ItemsButton", 2, MakeMemberDelegate(this, &CLobbyDialogs::OnItemsButtonClick));
    screenui::Bind("DetailButton", 2,
                   MakeMemberDelegate(this, &CLobbyDialogs::OnDetailButtonClick));
    screenui::Bind("setting", 2, MakeMemberDelegate(this, &CLobbyDialogs::OnSettingClick));
}

void CLobbyDialogs::OpenOptionsWhenPrompted() {
    if (g_pClientConfig && g_pClientConfig->optionsPrompt) {
        OnSettingClick(0, 0, 0);
        // Cleared after opening, so a later call does not bring the options up again.
        g_pClientConfig->optionsPrompt = 0;
    }
}

// ---- Openers ----

void CLobbyDialogs::OnDetailButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    const CPlayerInfo* me = screenui::Local();
    if (!m_profileDlg) {
        // Without a local player the profile is opened with an empty name.
        m_profileDlg = std::make_unique<CPlayerInformationDlg>(me ? me->name : "");
    }
}

void CLobbyDialogs::OnSettingClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_optionDlg) {
        m_optionDlg = std::make_unique<COptionDlg>();
    }
}

void CLobbyDialogs::OnNotesButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_mailDlg) {
        m_mailDlg = std::make_unique<CMailDlg>();
    }
}

void CLobbyDialogs::OnItemsButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_itemDlg) {
        m_itemDlg = std::make_unique<CItemDlg>();
    }
}

void CLobbyDialogs::OnAddFriendClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!m_addFriendDlg) {
        m_addFriendDlg = std::make_unique<CAddFriendDlg>();
    }
}

void CLobbyDialogs::OnUserTabClick(uintptr_t, uintptr_t tab, uintptr_t) {
    // The tab switch is tried first; only when it returns false is the click taken as a request
    // for the friend notices.
    if (!SwitchUserTab(tab) && !m_friendNoticeDlg) {
        m_friendNoticeDlg = std::make_unique<CFriendNoticeDlg>();
    }
}

void CLobbyDialogs::OnUserListRightClick(uintptr_t, uintptr_t row) {
    std::string name;
    // A right click while a profile is open changes nothing: the open profile stays on its player.
    if (CheckedUserRowName(row, name) && !m_profileDlg) {
        m_profileDlg = std::make_unique<CPlayerInformationDlg>(name.c_str());
    }
}

void CLobbyDialogs::OnPrizeNoticeAnswer(uintptr_t result) {
    // Any answer other than yes leaves the mail closed.
    if (result == CNoticeBoxDlg::kYes && !m_mailDlg) {
        m_mailDlg = std::make_unique<CMailDlg>();
    }
}

void CLobbyDialogs::OpenMailTo(const std::string& name) {
    // The recipient is set only on a dialog created here. If the mail dialog is already open, it
    // keeps its contents and the name is dropped.
    if (!m_mailDlg) {
        m_mailDlg = std::make_unique<CMailDlg>();
        m_mailDlg->SetRecipient(name.c_str());
    }
}

// ---- Steps ----

void CLobbyDialogs::StepProfile() {
    std::string target;
    if (StepDialog(m_profileDlg)) {
        std::string mailTo;
        // The target must be taken before the reset destroys the dialog. The mail dialog then
        // opens from the local copy, after the profile is gone.
        const bool mail = m_profileDlg->TakeMailTarget(mailTo);
        m_profileDlg.reset();
        if (mail) {
            OpenMailTo(mailTo);
        }
    } else if (m_profileDlg && m_profileDlg->TakeChatTarget(target)) {
        m_chat.SetEditText(target);
    }
}

void CLobbyDialogs::StepOptionsFriendsMail() {
    if (StepDialog(m_optionDlg)) {
        m_optionDlg.reset();
    }
    if (StepDialog(m_addFriendDlg)) {
        m_addFriendDlg.reset();
    }
    if (StepDialog(m_mailDlg)) {
        // Reading mail may have changed what is unread, so the flag is recomputed from the mailbox
        // when the dialog closes, replacing what the mail lists had set.
        const bool unread = g_pMailBox && g_pMailBox->HasUnread();
        m_unreadMail = unread;
        ShowLobbyMailButtons(unread);
        m_mailDlg.reset();
    }
    // Polling pauses while the mail dialog is open. Because this check follows the reset above, it
    // resumes in the same frame the dialog closes.
    if (!m_mailDlg) {
        m_mailPoll.Step(FrameTime());
    }
    if (StepDialog(m_friendNoticeDlg)) {
        // The button goes away only once the queue is empty; with one notice left it stays, so
        // that notice can still be opened.
        if (!g_pNoticeQueue || g_pNoticeQueue->GetCount() == 0) {
            screenui::Show("FriendNotice", false);
        }
        m_friendNoticeDlg.reset();
    }
}

void CLobbyDialogs::StepBag() {
    if (StepDialog(m_itemDlg)) {
        m_itemDlg.reset();
    }
}

void CLobbyDialogs::StepExplorationResult() {
    if (StepDialog(m_riskResultDlg)) {
        m_riskResultDlg.reset();
    }
}

void CLobbyDialogs::OnExploration(LobbyExploration& e, bool dialogOpen) {
    if (dialogOpen) {
        // The result stays in e, and StepPendingExploration shows it in the first call that finds
        // no dialog open.
        e.pending = true;
    } else {
        m_riskResultDlg = std::make_unique<CRiskResultDlg>(e.count, e.items);
    }
}

void CLobbyDialogs::StepPendingExploration(LobbyExploration& e, bool dialogOpen) {
    if (e.pending && !dialogOpen) {
        m_riskResultDlg = std::make_unique<CRiskResultDlg>(e.count, e.items);
        // Cleared once shown; otherwise the result dialog would be created anew at every step.
        e.pending = false;
    }
}

// ---- Messages ----

void CLobbyDialogs::OnMailListAck(CMsg& msg) {
    std::vector<MailRecord> mails;
    // A list that fails to read adds no mail and leaves the first-list request below still due.
    if (!ReadMailList(msg, mails, m_who)) {
        return;
    }
    for (const MailRecord& m : mails) {
        if (g_pMailBox) {
            g_pMailBox->AddMail(m);
        }
        // One unread mail is enough to set the flag, and a list of read mails does not clear it:
        // with mailRead values 1, 0, 1 it ends up true.
        if (m.mailRead == 0) {
            m_unreadMail = true;
        }
    }
    // Request 7000 goes out once per object, after the first list that reads correctly, even an
    // empty one.
    if (m_firstMailList) {
        SendLobbyRequest(7000);
        m_firstMailList = false;
    }
}

void CLobbyDialogs::OnLevelPrizeAck(CMsg& msg) {
    OnPrizeAck(msg, &m_levelPrize);
}

void CLobbyDialogs::OnOnlineTimePrizeAck(CMsg& msg) {
    OnPrizeAck(msg, &m_onlineMinutes);
}

void CLobbyDialogs::OnPrizeAck(CMsg& msg, int32_t* into) {
    CLobbyReader r(msg, m_who);
    // Read into a local first, so a message that Finish rejects leaves the previous prize value in
    // place.
    const int32_t value = r.Get<int32_t>();
    if (r.Finish()) {
        *into = value;
    }
}

void CLobbyDialogs::ShowPrizeNotice() {
    // No notice while the mail or the bag is open; the values are kept, so a later call can still
    // show it.
    if (m_mailDlg || m_itemDlg) {
        return;
    }
    // The leading :: picks the free function; without it the name would resolve to this method. A
    // null result means there is no box to listen to.
    if (CNoticeBoxDlg* box = ::ShowPrizeNotice(&m_levelPrize, &m_onlineMinutes, m_unreadMail)) {
        box->m_results.Append(MakeMemberDelegate(this, &CLobbyDialogs::OnPrizeNoticeAnswer));
    }
}

bool CLobbyDialogs::Listening() const {
    // These are the same three dialogs that Forward serves; a dialog added to one belongs in the
    // other too.
    return m_mailDlg || m_profileDlg || m_itemDlg;
}

void CLobbyDialogs::Forward(CMsg& msg) {
    // Every open dialog of the three gets the message, not just the first.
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

void CLobbyDialogs::Leave() {
    if (g_pMailBox) {
        g_pMailBox->Clear();
    }
    // The box is reached through the UI manager and not owned here, so the handler bound to this
    // object must be removed before the object goes away.
    if (CNoticeBoxDlg* box = g_pZorUIMgr ? g_pZorUIMgr->GetMessageBox() : nullptr) {
        box->m_results.Remove(MakeMemberDelegate(this, &CLobbyDialogs::OnPrizeNoticeAnswer));
    }
}

void CLobbyDialogs::DeleteOnMatchDeparture() {
    // The add-friend dialog, the bag and the exploration result are left as they are; DeleteAll
    // closes those as well.
    m_profileDlg.reset();
    m_optionDlg.reset();
    m_mailDlg.reset();
    m_friendNoticeDlg.reset();
}

void CLobbyDialogs::DeleteAll() {
    m_profileDlg.reset();
    m_riskResultDlg.reset();
    m_optionDlg.reset();
    m_mailDlg.reset();
    m_friendNoticeDlg.reset();
    m_addFriendDlg.reset();
    m_itemDlg.reset();
}

// ---- What the states read ----

CDialogBase* CLobbyDialogs::Profile() const {
    // The pointer stays owned here: it is null while the dialog is closed and dangles after a
    // reset, so callers should fetch it anew instead of storing it. The getters below work alike.
    return m_profileDlg.get();
}

CDialogBase* CLobbyDialogs::Options() const {
    return m_optionDlg.get();
}

CDialogBase* CLobbyDialogs::Mail() const {
    return m_mailDlg.get();
}

CDialogBase* CLobbyDialogs::FriendNotice() const {
    return m_friendNoticeDlg.get();
}

CDialogBase* CLobbyDialogs::AddFriend() const {
    return m_addFriendDlg.get();
}

CDialogBase* CLobbyDialogs::Bag() const {
    return m_itemDlg.get();
}

CDialogBase* CLobbyDialogs::ExplorationResult() const {
    return m_riskResultDlg.get();
}

bool CLobbyDialogs::AnyOpen() const {
    // Covers the same seven dialogs as DeleteAll, so after that call it returns false.
    return m_profileDlg || m_optionDlg || m_mailDlg || m_friendNoticeDlg || m_addFriendDlg ||
           m_itemDlg || m_riskResultDlg;
}
