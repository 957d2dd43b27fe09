// The dialogs both lobby states own (player profile, options, mail, friend notice, add
// friend, bag, exploration result): the buttons and list clicks that open them, their
// per-frame steps, the messages they hear, and the mail list and prize notices that lead to
// them (6001, 2074, 2076). Each state steps them in its own order among its own dialogs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "state/lobby/LobbyParts.h"

class CAddFriendDlg;
class CDialogBase;
class CFriendNoticeDlg;
class CItemDlg;
class CLobbyChatPanel;
class CMailDlg;
class CMsg;
class COptionDlg;
class CPlayerInformationDlg;
class CRiskResultDlg;
struct LobbyExploration;

class CLobbyDialogs {
public:
    // who names the state in the log lines of dropped messages.
    CLobbyDialogs(CLobbyChatPanel& chat, const char* who);
    ~CLobbyDialogs();

    // The user-list tabs and lists, the mail, bag, add-friend, profile and options buttons;
    // the friend-notice icon by the notice queue. Then the options dialog when the login
    // asked for it (the prompt byte is cleared).
    void Bind();
    void OpenOptionsWhenPrompted();

    // Openers: nothing when the dialog is open already.
    void OnDetailButtonClick(uintptr_t, uintptr_t, uintptr_t);
    void OnSettingClick(uintptr_t, uintptr_t, uintptr_t);
    void OnNotesButtonClick(uintptr_t, uintptr_t, uintptr_t);
    void OnItemsButtonClick(uintptr_t, uintptr_t, uintptr_t);
    void OnAddFriendClick(uintptr_t, uintptr_t, uintptr_t);
    void OnUserTabClick(uintptr_t, uintptr_t tab, uintptr_t);
    void OnUserListRightClick(uintptr_t list, uintptr_t row);
    // Yes opens the mail dialog.
    void OnPrizeNoticeAnswer(uintptr_t result);
    // The mail dialog to a recipient (a profile's or a room card's mail target).
    void OpenMailTo(const std::string& name);

    // One frame of the profile (its chat target to the chat input, its mail target to a
    // mail dialog); of options, add friend, mail (the unread flag and mail buttons when it
    // closes; the mail poll while none is open) and friend notice; of the bag; of the
    // exploration result.
    void StepProfile();
    void StepOptionsFriendsMail();
    void StepBag();
    void StepExplorationResult();
    // The exploration result now when no dialog is open, else once none is.
    void OnExploration(LobbyExploration& e, bool dialogOpen);
    void StepPendingExploration(LobbyExploration& e, bool dialogOpen);

    // The mail list (6001) into the mailbox; the first one asks for the item list (7000).
    void OnMailListAck(CMsg& msg);
    // 2074, 2076.
    void OnLevelPrizeAck(CMsg& msg);
    void OnOnlineTimePrizeAck(CMsg& msg);
    // After the item list, unless mail or bag is open: the first notice that applies.
    void ShowPrizeNotice();
    // True when the mail, profile or bag dialog hears the state's messages.
    bool Listening() const;
    // Each of those open hears the message (the caller rewinds it first).
    void Forward(CMsg& msg);
    // Leaving the state: the mailbox emptied, no notice box answers into it.
    void Leave();
    void DeleteAll();
    // The match lobby's departure deletes only profile, options, mail and friend notice: its
    // bag, add-friend and exploration result dialogs stay until the state goes.
    void DeleteOnMatchDeparture();

    CDialogBase* Profile() const;
    CDialogBase* Options() const;
    CDialogBase* Mail() const;
    CDialogBase* FriendNotice() const;
    CDialogBase* AddFriend() const;
    CDialogBase* Bag() const;
    CDialogBase* ExplorationResult() const;
    // Any of the seven.
    bool AnyOpen() const;

    bool OptionsPrompted() const { return m_optionsPrompt; }
    bool UnreadMail() const { return m_unreadMail; }
    int32_t LevelPrize() const { return m_levelPrize; }
    int32_t OnlineTimePrize() const { return m_onlineMinutes; }

private:
    void OnPrizeAck(CMsg& msg, int32_t* into);

    CLobbyChatPanel& m_chat;
    const char* m_who;
    CLobbyMailPoll m_mailPoll;
    std::unique_ptr<CPlayerInformationDlg> m_profileDlg;
    std::unique_ptr<COptionDlg> m_optionDlg;
    std::unique_ptr<CMailDlg> m_mailDlg;
    std::unique_ptr<CFriendNoticeDlg> m_friendNoticeDlg;
    std::unique_ptr<CAddFriendDlg> m_addFriendDlg;
    std::unique_ptr<CItemDlg> m_itemDlg;
    std::unique_ptr<CRiskResultDlg> m_riskResultDlg;
    // The client configuration's options prompt as it stood at construction.
    bool m_optionsPrompt = false;
    bool m_unreadMail = false;
    bool m_firstMailList = true;
    int32_t m_levelPrize = -1;
    int32_t m_onlineMinutes = -1;
};
