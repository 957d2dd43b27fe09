// The mail dialog's actions: writing and sending, the friend list, deleting, saving an
// attachment, answering the special mails and the bill results.
#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityControls.h"
#include "state/community/CommunityUi.h"
#include "state/community/MailDlg.h"

namespace {

// Turns the dialog's clicks into server messages and applies the replies to the list, the mailbox
// model and the controls. Deleting and answering a special mail go through a confirmation box
// first: the click opens it, and only its OK result sends. Deleted mails leave the list and the
// model when the reply arrives, not when the request goes out. An answer waits in m_prepared until
// its box closes, and m_billAction carries a bill's choice on to OnBillAck. Most handlers work on
// the mail Selected() returns and do nothing when there is none.
constexpr const char* kMailActionsWho = "CMailDlg";
constexpr int kLetterPaperPair = 13; // the record's stationery entry
constexpr uint32_t kFriendColour = 0xFF19004Du;
constexpr uint32_t kFriendHighlight = 0xFFA1C0D4u;
using MailUi = screenui::Controls<driven::kMail>;

// CloseWriting empties these three together and ShowPaper recolours them together.
const MailUi::Name<Ctl2D::CCtlEdit> kWriteEdits[] = {"EditMailAddress", "EditMailTitle",
                                                     "EditMailText"};

// Both ends are included. An attachment in this range needs a name before it is saved, and saving
// it triggers a refresh.
bool IsPetGift(uint32_t item) {
    return item >= 1000000 && item <= 1009999;
}

// Message 2000 goes out without a body; the flag is passed straight on to Send.
void SendRefresh(int flag) {
    CMsg ask;
    ask.ID(2000);
    screenui::Send(ask, flag);
}

// Where marker starts at a character start of text, else npos.
std::size_t FindAtCharacter(const std::string& text, const char* marker) {
    const std::size_t length = std::strlen(marker);
    // The bound keeps every comparison inside the text, so a text shorter than the marker skips
    // the loop and gives npos.
    for (std::size_t i = 0; i + length <= text.size();) {
        if (text.compare(i, length, marker) == 0) {
            return i;
        }
        // Stepping over whole characters prevents a match across two of them. 的 is the bytes B5
        // C4, so a character ending in B5 followed by one starting with C4 would otherwise look
        // like it.
        i += plat::IsGbkLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    return std::string::npos;
}

} // namespace

std::string CMailDlg::ProposerOfTitle(const char* title) {
    const std::string text(title != nullptr ? title : "");
    const std::size_t at = FindAtCharacter(text, plat::Gbk("的求婚的宣言"));
    // "Ann的求婚的宣言" has its marker at byte 3, which leaves "Ann".
    return at == std::string::npos ? text : text.substr(0, at);
}

std::string CMailDlg::DivorcerOfTitle(const char* title) {
    const std::string text(title != nullptr ? title : "");
    // The marker is five two-byte characters, so a title under 10 bytes cannot hold it and is
    // returned whole.
    if (text.size() < 10) {
        return text;
    }
    const std::size_t at = FindAtCharacter(text, plat::Gbk("的离婚请求"));
    return at == std::string::npos ? text : text.substr(0, at);
}

void CMailDlg::OpenWriting() {
    screenui::Show("WinSendMail", true);
    screenui::Enable("WinSendMail", true);
    screenui::Enable("WinMailList", false);
}

// Undoes OpenWriting and also empties the edits, so the next letter starts blank whichever button
// opens it.
void CMailDlg::CloseWriting() {
    screenui::Show("WinSendMail", false);
    screenui::Enable("WinSendMail", false);
    screenui::Enable("WinMailList", true);
    HideFriendList();
    for (MailUi::Name<Ctl2D::CCtlEdit> edit : kWriteEdits) {
        MailUi::SetEditText(edit, "");
    }
}

// The list, WinMap1 and the button's pushed look change together, because OnFriendClick takes the
// list's visibility as the state to toggle.
void CMailDlg::HideFriendList() {
    screenui::Show("FriendList", false);
    screenui::Enable("FriendList", false);
    screenui::Show("WinMap1", false);
    MailUi::SetPushed("Friend", false);
}

void CMailDlg::ShowPaper(bool colours) {
    // Stays 0, the plain background, when there is no player, no bag or no matching item.
    m_paper = 0;
    const CPlayerInfo* me = screenui::Local();
    if (me != nullptr && g_pItemBag != nullptr) {
        const int16_t slot = me->functionItems[kLetterPaperPair].bagSlot;
        for (const BagItemRecord& item : g_pItemBag->Items()) {
            // The sign is tested before the cast: a slot of -1 would become 65535 and could match
            // an item carrying that number.
            if (slot >= 0 && item.bagSlot == static_cast<uint16_t>(slot)) {
                m_paper = PaperOfItem(item.itemId);
                break;
            }
        }
    }
    if (colours) {
        for (MailUi::Name<Ctl2D::CCtlEdit> edit : kWriteEdits) {
            // Black text on a letter paper, white on the plain background.
            MailUi::SetEditColour(edit, m_paper != 0 ? 0xFF000000u : 0xFFFFFFFFu);
        }
    }
    // Shows the background whose number equals m_paper and hides the others, so a change of paper
    // leaves no old one visible.
    for (int i = 0; i < kPaperBackgrounds; ++i) {
        screenui::Show(screenui::Named("NewMailBG%d", i), i == m_paper);
    }
}

void CMailDlg::OnNewMailClick() {
    OpenWriting();
    screenui::Show("Friend", true);
    // A family mail leaves this edit disabled, so it has to be enabled again here.
    screenui::Enable("EditMailAddress", true);
    m_familyMail = 0;
    ShowPaper(true);
}

void CMailDlg::OnReplyClick() {
    auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList");
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    // Checked before the window opens, so a reply never starts without a row to take the sender
    // from.
    if (row < 0) {
        return;
    }
    OpenWriting();
    std::string sender;
    list->GetCellText(row, 2, sender);
    MailUi::SetEditText("EditMailAddress", sender.c_str());
    m_familyMail = 0;
    ShowPaper(false);
}

void CMailDlg::OnFamilyMailClick() {
    OpenWriting();
    screenui::Show("Friend", false);
    // This text is for display and also gets past the empty-recipient check in OnSendClick; the
    // family message itself does not carry it.
    MailUi::SetEditText("EditMailAddress", plat::Gbk("家族全体成员"));
    screenui::Enable("EditMailAddress", false);
    m_familyMail = 1;
}

void CMailDlg::OnCloseSendClick() {
    CloseWriting();
}

void CMailDlg::OnEscape() {
    if (screenui::IsShown("WinSendMail")) {
        CloseWriting();
    } else {
        Close();
    }
}

void CMailDlg::OnFriendClick() {
    const bool show = !screenui::IsShown("FriendList");
    screenui::Show("FriendList", show);
    screenui::Enable("FriendList", show);
    screenui::Show("WinMap1", show);
    MailUi::SetPushed("Friend", show);
}

void CMailDlg::OnFriendListAck(CMsg& msg) {
    std::vector<std::string> names;
    // The names are read before the list is touched, so a reply that fails to read leaves the rows
    // as they were.
    if (!commui::ReadFriendNames(msg, kMailActionsWho, names)) {
        return;
    }
    auto* list = MailUi::Find<Ctl2D::CCtlReportList>("FriendList");
    if (list == nullptr) {
        return;
    }
    // A reply is the whole list: an earlier one is replaced.
    list->m_highlight = kFriendHighlight;
    commui::FillFriendRows(*list, names, kFriendColour);
}

void CMailDlg::OnFriendPick() {
    if (commui::PickFriend(MailUi::Find<Ctl2D::CCtlReportList>("FriendList"),
                           MailUi::Find<Ctl2D::CCtlEdit>("EditMailAddress"))) {
        HideFriendList();
    }
}

void CMailDlg::OnSendClick() {
    const std::string recipient = MailUi::EditText("EditMailAddress");
    if (recipient.empty()) {
        screenui::Box(1, "收件人不能为空");
        return;
    }
    HideFriendList();
    const std::string title = MailUi::EditText("EditMailTitle");
    const std::string text = MailUi::EditText("EditMailText");
    CMsg send;
    // The flag, not the address text, decides the message: 7520 has neither recipient nor paper,
    // while 6004 has both.
    if (m_familyMail != 0) {
        send.ID(7520) << title << text;
    } else {
        // No paper is sent as 0, any other as its number plus 2: paper 1 goes out as 3 and paper
        // 15 as 17.
        send.ID(6004) << recipient << title << text
                      << static_cast<uint32_t>(m_paper != 0 ? m_paper + 2 : 0);
    }
    screenui::Send(send, 1);
    SendRefresh(1);
}

// Only result 0 closes the writing window. After a failure the letter stays in the edits and can
// be corrected and sent again.
void CMailDlg::OnSendMailAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kMailActionsWho, &result)) {
        return;
    }
    switch (result) {
    case 0:
        screenui::Box(1, "邮件已发送");
        CloseWriting();
        break;
    case -1:
        screenui::Box(1, "非族长不能使用此功能");
        break;
    case 1:
        screenui::Box(1, "邮件发送失败,收件人昵称不正确");
        break;
    case 2:
        screenui::Box(1, "信件Title或内容过长");
        break;
    case 4:
        screenui::Box(1, "发送失败，对方信箱已满");
        break;
    default:
        break;
    }
}

void CMailDlg::OnDeleteClick() {
    if (Selected() == nullptr) {
        return;
    }
    if (CNoticeBoxDlg* box = screenui::Box(3, "确定要删除邮件？")) {
        box->m_results.Append(MakeMemberDelegate(this, &CMailDlg::OnDeleteConfirm));
    }
}

void CMailDlg::OnDeleteConfirm(uintptr_t result) {
    // The selection is tested again because a reply may have cleared it while the box was open.
    if (result != CNoticeBoxDlg::kOk || Selected() == nullptr) {
        return;
    }
    // The count still includes the mail about to go, since it is removed only on the reply; 1
    // therefore means the last one.
    if (g_pMailBox->GetCount() <= 1) {
        screenui::Enable("DelMail", false);
    }
    CMsg del;
    del.ID(6006) << static_cast<uint32_t>(m_selected);
    screenui::Send(del, 1);
}

void CMailDlg::OnDeleteMailAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t id = r.Get<uint32_t>();
    const uint32_t result = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop(kMailActionsWho);
        return;
    }
    if (result != 0) {
        screenui::Box(1, "邮件删除失败");
        return;
    }
    auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList");
    // The row is looked up by the id in the reply, as the selection may have moved since the
    // request.
    const int32_t row = RowOfMail(id);
    if (list != nullptr && row >= 0) {
        // Taken before the row is deleted, while the scroll position still matches it. Row 7 with
        // top row 5 gives 2, which hides MailMap3; a row outside the six visible places has no
        // marker to hide.
        const int32_t shown = row - list->GetTopRow();
        list->DeleteItem(row);
        list->UpdateScrollRange();
        if (shown >= 0 && shown < kRowMarkers) {
            screenui::Show(screenui::Named("MailMap%d", shown + 1), false);
        }
    }
    if (g_pMailBox != nullptr) {
        g_pMailBox->RemoveMail(id);
    }
    // -1 means no selection. Testing it first keeps the cast from turning it into 4294967295 and
    // matching that id.
    if (m_selected != -1 && static_cast<uint32_t>(m_selected) == id) {
        m_selected = -1;
    }
    ClearShown();
    for (const char* hidden : {"Accept", "Refuse", "ReplyMail", "SaveAttachment"}) {
        screenui::Show(hidden, false);
    }
}

void CMailDlg::OnDeleteAllClick() {
    if (CNoticeBoxDlg* box = screenui::Box(3, "确定要删除全部邮件？")) {
        box->m_results.Append(MakeMemberDelegate(this, &CMailDlg::OnDeleteAllConfirm));
    }
}

void CMailDlg::OnDeleteAllConfirm(uintptr_t result) {
    if (result != CNoticeBoxDlg::kOk) {
        return;
    }
    CMsg del;
    del.ID(6008) << uint8_t{0};
    screenui::Send(del, 1);
    screenui::Enable("DelAllMail", false);
    // The list is asked for after the delete has been sent, so the two requests leave in that
    // order.
    CMsg list;
    list.ID(6000);
    screenui::Send(list, 1);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->EnableStateScreen(false);
    }
}

void CMailDlg::OnDeleteAllAck(CMsg& msg) {
    CMsgReader r(msg);
    r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop(kMailActionsWho);
        return;
    }
    if (auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList")) {
        list->DeleteAllItems();
        list->UpdateScrollRange();
    }
    if (g_pMailBox != nullptr) {
        g_pMailBox->Clear();
    }
    m_selected = -1;
    ClearShown();
    // The marker names count from 1, unlike the rows.
    for (int i = 1; i <= kRowMarkers; ++i) {
        screenui::Show(screenui::Named("MailMap%d", i), false);
    }
}

void CMailDlg::OnSaveAttachmentClick() {
    const MailRecord* mail = Selected();
    if (mail == nullptr || mail->attachItem == kNoAttachment) {
        return;
    }
    // A pet is not saved yet: the naming window opens and OnNameOkClick sends the request. The
    // list window is disabled meanwhile because that handler reads the selection again.
    if (IsPetGift(mail->attachItem)) {
        screenui::Show("namepet", true);
        screenui::Enable("namepet", true);
        screenui::Enable("WinMailList", false);
        return;
    }
    CMsg save;
    save.ID(6012) << mail->mailId;
    screenui::Send(save, 1);
    // This waiting box is closed by OnSaveAttachmentAck.
    screenui::Box(0, "保存中，请稍候。");
}

void CMailDlg::OnNameOkClick() {
    const std::string typed = MailUi::EditText("Petname");
    // A non-null result is the text to show; the naming window then stays open for another try.
    if (const char* refusal = commui::PetNameRefusal(typed)) {
        screenui::Box(1, refusal);
        return;
    }
    const MailRecord* mail = Selected();
    screenui::Show("namepet", false);
    screenui::Enable("namepet", false);
    screenui::Enable("WinMailList", true);
    // Tested after the windows are restored, so a mail that has gone meanwhile does not leave the
    // list disabled.
    if (mail == nullptr) {
        return;
    }
    CMsg save;
    // The same message as for a plain attachment, with the name added after the mail id.
    save.ID(6012) << mail->mailId << typed;
    screenui::Send(save, 1);
    screenui::Box(0, "保存中，请稍候。");
}

void CMailDlg::OnNameCancelClick() {
    screenui::Show("namepet", false);
    screenui::Enable("namepet", false);
    screenui::Enable("WinMailList", true);
}

void CMailDlg::OnSaveAttachmentAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t id = r.Get<uint32_t>();
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kMailActionsWho);
        return;
    }
    if (g_pZorUIMgr != nullptr) {
        // The waiting box has to go before a result box opens; closing afterwards could take the
        // result away.
        g_pZorUIMgr->CloseMessageBox();
    }
    switch (result) {
    case 0: {
        MailRecord* mail = g_pMailBox != nullptr ? g_pMailBox->FindMail(id) : nullptr;
        if (mail != nullptr) {
            // Must read attachItem before it is overwritten below.
            if (mail->attachItem == 100789 || IsPetGift(mail->attachItem)) {
                SendRefresh(0);
            }
            // Marks the mail as emptied, so OnSaveAttachmentClick ignores it from now on.
            mail->attachItem = kNoAttachment;
        }
        screenui::Enable("SaveAttachment", false);
        MailUi::SetText("AttachRcvName", "");
        MailUi::SetText("AttachRcvLevel", "");
        ClearPreview();
        screenui::Box(1, "礼物保存成功");
        break;
    }
    case -1:
        screenui::Box(1, "礼物保存失败");
        break;
    case -7:
        screenui::Box(1, "宠物名不合法");
        break;
    case -8:
        screenui::Box(1, "宠物重名");
        break;
    case -9:
        screenui::Box(1, "宠物数已满");
        break;
    default:
        break;
    }
}

// Keeps the message alive after AnswerSelected returns, replacing any answer still waiting.
void CMailDlg::Prepare(CMsg&& msg) {
    m_prepared = std::make_unique<CMsg>(std::move(msg));
}

void CMailDlg::Ask(const std::string& gbkQuestion) {
    if (CNoticeBoxDlg* box = screenui::BoxGbk(3, gbkQuestion.c_str())) {
        box->m_results.Append(MakeMemberDelegate(this, &CMailDlg::OnAnswerConfirm));
    } else {
        // Without a box nobody can confirm, so the answer is dropped.
        m_prepared.reset();
    }
}

void CMailDlg::OnAcceptClick() {
    AnswerSelected(true);
}

void CMailDlg::OnRefuseClick() {
    AnswerSelected(false);
}

// Chooses message and question by the mail's kind; nothing is sent before OnAnswerConfirm. Kind
// 200 is an open bill, 99 a divorce request, 100 to 119 a proposal, and 120 upwards a ring change,
// apart from 200 to 202. Kinds 201 and 202 are bills already answered and match no branch, so they
// are ignored. A ring change sends its kind less 20: 125 goes out as 105.
void CMailDlg::AnswerSelected(bool accept) {
    const MailRecord* mail = Selected();
    if (mail == nullptr) {
        return;
    }
    const uint8_t kind = mail->kind;
    const uint8_t yes = accept ? 1 : 0;
    CMsg answer;
    if (kind == 200) {
        answer.ID(5018) << mail->mailId << yes;
        Prepare(std::move(answer));
        // Remembered here because OnBillAck needs to know whether its result is for a payment or a
        // refusal.
        m_billAction = accept ? 1 : 2;
        Ask(plat::Gbk(accept ? "确定支付帐单吗？" : "确定拒绝支付帐单吗？"));
    } else if (kind == 99 && !accept) {
        // A divorce request is only refused: accepting it sends nothing.
        const std::string name = DivorcerOfTitle(mail->mailTitle);
        const CPlayerInfo* me = screenui::Local();
        answer.ID(6504) << uint8_t{0} << name
                        << static_cast<uint8_t>(me != nullptr ? me->coupleLevel : 0);
        Prepare(std::move(answer));
        Ask(commui::ComposeBounded(256, plat::Gbk("确定要拒绝%s的离婚申请吗？"), name.c_str()));
    } else if (kind >= 100 && kind <= 119) {
        const std::string name = ProposerOfTitle(mail->mailTitle);
        // Shares id 6504 with the divorce refusal; the first byte tells them apart, 1 here and 0
        // there.
        answer.ID(6504) << uint8_t{1} << yes << name << mail->mailId << kind;
        Prepare(std::move(answer));
        Ask(commui::ComposeBounded(
            256, plat::Gbk(accept ? "确定要接受%s的求婚吗？" : "确定要拒绝%s的求婚吗？"),
            name.c_str()));
    } else if (kind >= 120 && !(kind >= 200 && kind <= 202)) {
        // The ring change's answer byte is the other way round: 0 takes the new ring.
        answer.ID(6510) << static_cast<uint8_t>(accept ? 0 : 1)
                        << static_cast<uint32_t>(kind - 20) << mail->mailId;
        Prepare(std::move(answer));
        Ask(plat::Gbk(accept ? "确定要更换戒指吗？" : "拒绝更换戒指吗？"));
    }
}

void CMailDlg::OnAnswerConfirm(uintptr_t result) {
    // Taken out of the member first, so every path leaves it empty and an answer cannot be sent
    // twice.
    std::unique_ptr<CMsg> prepared = std::move(m_prepared);
    if (result != CNoticeBoxDlg::kOk || prepared == nullptr) {
        m_billAction = 0;
        return;
    }
    screenui::Send(*prepared, 1);
    screenui::Enable("WinMailList", false);
    // 5018 is the bill answer, whose reply enables the list again in OnBillAck; the flag marks the
    // other answers.
    m_answerSent = prepared->GetID() != 5018;
}

void CMailDlg::OnBillAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kMailActionsWho, &result)) {
        return;
    }
    screenui::Enable("WinMailList", true);
    MailRecord* mail = Selected();
    // An action of 0 means no bill answer is pending, and a result of 0 then changes nothing.
    if (result == 0 && m_billAction != 0) {
        screenui::Box(1, m_billAction == 1 ? "帐单支付成功" : "已拒绝该帐单");
        if (mail != nullptr) {
            // The new kind, 202 for paid and 201 for refused, stops AnswerSelected from offering
            // the bill again.
            mail->kind = m_billAction == 1 ? 202 : 201;
        }
        screenui::Enable("Accept", false);
        screenui::Enable("Refuse", false);
    } else if (result == 3 && m_billAction != 0) {
        screenui::Box(1, m_billAction == 1 ? "对方邮箱已满，支付失败" : "对方邮箱已满，拒付失败");
    } else if (result == 4 && m_billAction == 1) {
        screenui::Box(1, "M币不足支付失败，请去Quenta商城进行充值");
    } else if (result != 0) {
        screenui::Box(1, "数据库错误");
    }
    // Cleared only after the branches above have read it, whatever the result, so it cannot colour
    // a later reply.
    m_billAction = 0;
    SendRefresh(1);
}
