// The mailbox dialog: the mailbox model's headers as a list, a picked mail shown (its
// content asked for once, then kept), its attachment saved into the bag (a pet named
// first), the special mails (bills, proposals, divorce requests, ring changes) answered,
// one or all mails deleted, and mails written to a player or the whole family on the
// letter paper in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;
struct MailRecord;

class CMailDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "MailDlg\\MailDlg.xml";
    static constexpr int kReadBackgrounds = 18;
    static constexpr int kPaperBackgrounds = 16;
    static constexpr int kRowMarkers = 6;

    CMailDlg();
    ~CMailDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    // Closes the writing window when it is shown, else the dialog.
    void OnEscape() override;

    // A recipient the owner knows (at most 16 bytes); the dialog opens on writing to it.
    void SetRecipient(const char* name);
    void OnNetMessage(CMsg& msg);

    void OnFriendListAck(CMsg& msg);
    void OnBillAck(CMsg& msg);
    void OnMailListAck(CMsg& msg);
    void OnMailContentAck(CMsg& msg);
    void OnSendMailAck(CMsg& msg);
    void OnDeleteMailAck(CMsg& msg);
    void OnDeleteAllAck(CMsg& msg);
    void OnSaveAttachmentAck(CMsg& msg);

    void OnMailSelect();
    void OnListScroll();
    void OnDeleteClick();
    void OnDeleteConfirm(uintptr_t result);
    void OnDeleteAllClick();
    void OnDeleteAllConfirm(uintptr_t result);
    void OnReplyClick();
    void OnSaveAttachmentClick();
    void OnNameOkClick();
    void OnNameCancelClick();
    void OnAcceptClick();
    void OnRefuseClick();
    // The selected mail's answer (a bill, a proposal, a ring change, a divorce request) put
    // to a confirmation box.
    void AnswerSelected(bool accept);
    void OnAnswerConfirm(uintptr_t result);
    void OnNewMailClick();
    void OnFamilyMailClick();
    void OnCloseSendClick();
    void OnFriendClick();
    void OnFriendPick();
    void OnSendClick();

    int32_t SelectedMail() const { return m_selected; }
    uint8_t BillAction() const { return m_billAction; }
    uint8_t Paper() const { return m_paper; }
    bool FamilyMail() const { return m_familyMail != 0; }
    const std::string& PresetRecipient() const { return m_recipient; }
    // The answer waiting for its confirmation box, or null.
    const CMsg* Prepared() const { return m_prepared.get(); }

    // The letter paper of an item id (1 to 15), 0 for any other item.
    static uint8_t PaperOfItem(uint32_t itemId);
    // The proposer in a proposal's title ("<name>的求婚的宣言": the whole title without it)
    // and the spouse in a divorce request's ("<name>的离婚请求", titles of 10 bytes or more),
    // the marker found only where a character starts.
    static std::string ProposerOfTitle(const char* title);
    static std::string DivorcerOfTitle(const char* title);

protected:
    void Initialize() override;
    void Update() override;

private:
    void RebuildList();
    void ShowKindButtons(const MailRecord& mail);
    void ShowAttachment(const MailRecord& mail);
    void ClearPreview();
    void ClearShown();
    // The writing window: shown, enabled, the list window disabled.
    void OpenWriting();
    void CloseWriting();
    // The letter paper in use and its background (and its text colours when asked).
    void ShowPaper(bool colours);
    void ShowMarker();
    void HideFriendList();
    int32_t RowOfMail(uint32_t id) const;
    MailRecord* Selected() const;
    // A box of type 3 whose OK sends the prepared answer.
    void Ask(const std::string& gbkQuestion);
    void Prepare(CMsg&& msg);

    std::unique_ptr<CMsg> m_prepared;
    int32_t m_selected = -1;
    uint32_t m_readIcon = 0;
    uint32_t m_unreadIcon = 0;
    uint8_t m_familyMail = 0;
    uint8_t m_paper = 0;
    std::string m_recipient;
    uint8_t m_billAction = 0; // 1 paying, 2 refusing
    bool m_answerSent = false; // the list window waits for the answer's reply
};
