/*
 * Shows the player's mailbox: a list of mails, the text and attachment of the chosen one, and the
 * buttons to answer, delete or write. Initialize opens the screen and asks the server for friends
 * and mails, and OnNetMessage passes the answers on by message number. The mails live in
 * g_pMailBox; this dialog keeps just the ID of the chosen one and looks the record up when needed.
 * A mail's content is fetched at its first choice and stored in the record, and later choices go
 * through the same display code without asking again.
 */
#include "state/community/MailDlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/MailBox.h"
#include "data/MailList.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityControls.h"
#include "system/File.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* kMailWho = "CMailDlg";
constexpr uint32_t kMailWhite = 0xFFFFFFFFu;
constexpr uint32_t kMailBlack = 0xFF000000u;
using MailUi = screenui::Controls<driven::kMail>;

const MailUi::Name<Ctl2D::CCtlLabel> kShownLabels[] = {"MailSenderLabel", "MailTitleLabel",
                                                       "MailTextLabel"};

std::string MailNamed(const char* format, int n) {
    return screenui::Named(format, n);
}

// Without a local player this is false, so the women's model is used.
bool IsMale() {
    const CPlayerInfo* me = screenui::Local();
    return me != nullptr && me->sex == 1;
}

} // namespace

CMailDlg::CMailDlg() {
    m_fade = true;
    m_scale = true;
}

CMailDlg::~CMailDlg() {
    if (g_pZorUIMgr != nullptr) {
        // The message box belongs to the UI manager and can outlive this dialog. Confirmations
        // still registered there would call into a destroyed object, so they are removed first,
        // whether or not a screen was opened.
        if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
            box->m_results.Remove(MakeMemberDelegate(this, &CMailDlg::OnDeleteConfirm));
            box->m_results.Remove(MakeMemberDelegate(this, &CMailDlg::OnDeleteAllConfirm));
            box->m_results.Remove(MakeMemberDelegate(this, &CMailDlg::OnAnswerConfirm));
        }
        if (IsCreated()) { // one never shown has no screen to close
            g_pZorUIMgr->CloseDialogScreen();
        }
    }
}

void CMailDlg::ShowExtraControls() {
    screenui::Show("AttachRcv", true);
}

void CMailDlg::HideExtraControls() {
    screenui::Show("AttachRcv", false);
}

void CMailDlg::SetRecipient(const char* name) {
    // A null or empty name keeps the recipient set before.
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    const std::string text(name);
    // Limits the name to 16 bytes. GBK characters can take two bytes, so the cut goes through
    // GbkPrefixLength; a plain cut at 16 could leave half a character at the end.
    m_recipient = text.substr(0, plat::GbkPrefixLength(text, 16));
}

void CMailDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    if (auto* text = MailUi::Find<Ctl2D::CCtlEdit>("EditMailText")) {
        text->SetSingleLine(false);
    }
    screenui::Show("namepet", false);
    screenui::Enable("namepet", false);
    for (int i = 0; i < kReadBackgrounds; ++i) {
        screenui::Show(MailNamed("MailBG%d", i), false);
    }
    // Row markers are numbered from 1, unlike the backgrounds above, which start at 0.
    for (int i = 1; i <= kRowMarkers; ++i) {
        screenui::Show(MailNamed("MailMap%d", i), false);
    }
    auto* self = static_cast<CDialogBase*>(this);
    screenui::Bind("nameok", 2, MakeMemberDelegate(this, &CMailDlg::OnNameOkClick));
    screenui::Bind("namecansel", 2, MakeMemberDelegate(this, &CMailDlg::OnNameCancelClick));
    for (const char* close : {"Close", "Close1", "Close2"}) {
        screenui::Bind(close, 2, MakeMemberDelegate(self, &CDialogBase::Close));
    }
    if (auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList")) {
        list->m_pressed.Append(MakeMemberDelegate(this, &CMailDlg::OnMailSelect));
        list->m_scrolled.Append(MakeMemberDelegate(this, &CMailDlg::OnListScroll));
    }
    screenui::Bind("DelAllMail", 2, MakeMemberDelegate(this, &CMailDlg::OnDeleteAllClick));
    screenui::Bind("DelMail", 2, MakeMemberDelegate(this, &CMailDlg::OnDeleteClick));
    screenui::Bind("ReplyMail", 2, MakeMemberDelegate(this, &CMailDlg::OnReplyClick));
    screenui::Bind("SaveAttachment", 2, MakeMemberDelegate(this, &CMailDlg::OnSaveAttachmentClick));
    screenui::Bind("Accept", 2, MakeMemberDelegate(this, &CMailDlg::OnAcceptClick));
    screenui::Bind("Refuse", 2, MakeMemberDelegate(this, &CMailDlg::OnRefuseClick));
    screenui::Bind("NewMail", 2, MakeMemberDelegate(this, &CMailDlg::OnNewMailClick));
    screenui::Bind("NewMail2", 2, MakeMemberDelegate(this, &CMailDlg::OnNewMailClick));
    screenui::Bind("MutiSend", 2, MakeMemberDelegate(this, &CMailDlg::OnFamilyMailClick));
    screenui::Bind("CloseSend", 2, MakeMemberDelegate(this, &CMailDlg::OnCloseSendClick));
    screenui::Bind("CloseSend1", 2, MakeMemberDelegate(this, &CMailDlg::OnCloseSendClick));
    screenui::Bind("Friend", 2, MakeMemberDelegate(this, &CMailDlg::OnFriendClick));
    if (auto* friends = MailUi::Find<Ctl2D::CCtlReportList>("FriendList")) {
        friends->m_pressed.Append(MakeMemberDelegate(this, &CMailDlg::OnFriendPick));
    }
    screenui::Bind("SendMail", 2, MakeMemberDelegate(this, &CMailDlg::OnSendClick));

    const bool anyMail = g_pMailBox != nullptr && g_pMailBox->GetCount() > 0;
    screenui::Enable("DelMail", anyMail);
    screenui::Enable("DelAllMail", anyMail);
    screenui::Enable("ReplyMail", false);
    screenui::Enable("SaveAttachment", false);
    for (const char* hidden : {"Accept", "Refuse", "SetRcv", "WinSendMail", "FriendList"}) {
        screenui::Show(hidden, false);
    }
    for (auto attach : MailUi::Names<Ctl2D::CCtlLabel>{"AttachRcvName", "AttachRcvLevel"}) {
        MailUi::SetLabelColour(attach, kMailBlack);
    }
    const CPlayerInfo* me = screenui::Local();
    // Family byte 255 stands for no family. It decides which of two button pairs shows: "NewMail"
    // and "Close1" for members, "NewMail2" and "Close2" for everybody else. Both pairs have the
    // same handlers.
    const bool inFamily = me != nullptr && me->familyByte != 255;
    screenui::Show("NewMail", inFamily);
    screenui::Show("Close1", inFamily);
    screenui::Show("NewMail2", !inFamily);
    screenui::Show("Close2", !inFamily);
    screenui::Show("MutiSend", false);
    if (g_pUIPicMgr != nullptr) {
        m_readIcon = g_pUIPicMgr->GetPicture("MailDlg\\MailDlg26.an");
        m_unreadIcon = g_pUIPicMgr->GetPicture("MailDlg\\MailDlg27.an");
    }
    if (auto* preview = MailUi::Find<Ctl2D::CCtlAvtShow>("AttachRcv")) {
        // The model files are in another archive than the rest of the dialog, so the current
        // archive is switched for this one call and set back for what follows.
        SetCurrentArc("Datas\\Avatar.bin");
        preview->SetModelFile(IsMale() ? "mshop0001.hrc" : "wshop0001.hrc", IsMale());
        SetCurrentArc("Datas\\UI.bin");
    }
    CMsg friends;
    friends.ID(2031);
    screenui::Send(friends, 1);
    CMsg list;
    list.ID(6000);
    screenui::Send(list, 1);
    // Until the list arrives; its last part enables the state screen again, which carries
    // the key catcher that brings Esc to this dialog.
    g_pZorUIMgr->EnableStateScreen(false);
    MailUi::SetEditText("EditMailAddress", m_recipient.c_str());
    m_selected = -1;
    m_billAction = 0;
}

void CMailDlg::Update() {
    // A recipient given through SetRecipient opens the writing window on the next frame. Clearing
    // the name afterwards makes this happen once and not on every frame.
    if (m_recipient.empty()) {
        return;
    }
    OpenWriting();
    m_recipient.clear();
    m_familyMail = 0;
    ShowPaper(false);
}

void CMailDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2032:
        OnFriendListAck(msg);
        break;
    case 5019:
        OnBillAck(msg);
        break;
    case 6001:
        OnMailListAck(msg);
        break;
    case 6003:
        OnMailContentAck(msg);
        break;
    case 6005:
    case 7521:
        OnSendMailAck(msg);
        break;
    case 6007:
        OnDeleteMailAck(msg);
        break;
    case 6009:
        OnDeleteAllAck(msg);
        break;
    case 6013:
        OnSaveAttachmentAck(msg);
        break;
    case 6505:
    case 6511:
        // The state answers these; the list waited for them since the answer was sent.
        if (m_answerSent) {
            m_answerSent = false;
            screenui::Enable("WinMailList", true);
        }
        break;
    default:
        break;
    }
}

void CMailDlg::OnMailListAck(CMsg& msg) {
    std::vector<MailRecord> mails;
    // A list can come in several parts, and flag 0 marks the last. Starting from 1 means that a
    // flag left unread does not count as the end. The records read here are not used further; the
    // rows are built from the mailbox when the last part is in.
    uint8_t flag = 1;
    // The owning state has read the headers into the mailbox (and warned about a bad list).
    if (!ReadMailList(msg, mails, nullptr, &flag) || flag != 0) {
        return;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->EnableStateScreen(true);
    }
    RebuildList();
}

// Fills the list from the mailbox from scratch. m_selected is left alone: it holds a mail ID and
// not a row, so new row numbers do not make it wrong.
void CMailDlg::RebuildList() {
    auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList");
    if (list != nullptr && g_pMailBox != nullptr) {
        list->DeleteAllItems();
        CMailBox::Iterator it;
        for (MailRecord* m = g_pMailBox->GetFirst(&it); m != nullptr; m = g_pMailBox->GetNext(&it)) {
            const std::string id = std::to_string(m->mailId);
            const int32_t row = list->AddItem(id.c_str(), false);
            if (row < 0) {
                continue;
            }
            // The ID is stored signed and cast back for comparing. An ID of 3000000000 is kept as
            // -1294967296 and becomes 3000000000 again in RowOfMail.
            list->SetItemData(row, static_cast<int32_t>(m->mailId));
            list->SetCellValue(row, 1, m->mailRead == 0 ? m_unreadIcon : m_readIcon);
            list->SetItemText(row, 2, m->mailSender, 0, kMailWhite);
            list->SetItemText(row, 3, m->mailText, 0, kMailWhite);
            list->SetItemText(row, 4, m->mailTitle, 0, kMailWhite);
        }
        list->ClearSelection();
        list->UpdateScrollRange();
    }
    const bool anyMail = g_pMailBox != nullptr && g_pMailBox->GetCount() > 0;
    screenui::Enable("DelMail", anyMail);
    screenui::Enable("DelAllMail", anyMail);
}

int32_t CMailDlg::RowOfMail(uint32_t id) const {
    auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList");
    if (list == nullptr) {
        return -1;
    }
    for (int32_t row = 0; row < list->RowCount(); ++row) {
        int32_t data = 0;
        if (list->GetItemData(row, &data) && static_cast<uint32_t>(data) == id) {
            return row;
        }
    }
    return -1;
}

MailRecord* CMailDlg::Selected() const {
    // -1 stands for no choice. The record is looked up each time instead of keeping a pointer, so
    // a mail that has left the mailbox is not reached through an old address.
    if (m_selected == -1 || g_pMailBox == nullptr) {
        return nullptr;
    }
    return g_pMailBox->FindMail(static_cast<uint32_t>(m_selected));
}

void CMailDlg::OnMailSelect() {
    auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList");
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    if (row < 0) {
        return;
    }
    screenui::Enable("DelAllMail", true);
    screenui::Enable("DelMail", true);
    screenui::Enable("ReplyMail", true);
    int32_t id = -1;
    list->GetItemData(row, &id);
    MailRecord* mail = g_pMailBox != nullptr ? g_pMailBox->FindMail(static_cast<uint32_t>(id))
                                             : nullptr;
    if (mail == nullptr) {
        return;
    }
    m_selected = id;
    // Stays off until the content is known; ShowKindButtons turns it on when there is something to
    // save.
    screenui::Enable("SaveAttachment", false);
    CMsg content;
    if (mail->contentLoaded != 0) {
        // The content is already stored, so a 6003 answer with result 0 is made up locally. It
        // carries no body, which works because OnMailContentAck reads one only for a mail not
        // loaded yet.
        content.ID(6003) << mail->mailId << uint32_t{0};
        OnMailContentAck(content);
    } else {
        content.ID(6002) << mail->mailId;
        screenui::Send(content, 1);
    }
    ShowMarker();
}

void CMailDlg::OnListScroll() {
    ShowMarker();
}

void CMailDlg::ShowMarker() {
    auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList");
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    // Turns the list row into a place in the visible window: with row 7 chosen and row 5 on top
    // this is 2, so "MailMap3" lights. A choice scrolled out of view, or none at all, matches no
    // marker and hides them all.
    const int32_t shown = row >= 0 ? row - list->GetTopRow() : -1;
    for (int i = 1; i <= kRowMarkers; ++i) {
        screenui::Show(MailNamed("MailMap%d", i), shown == i - 1);
    }
}

// Takes the answer to 6002, or the local one from OnMailSelect, and shows the mail. The record is
// filled the first time and reused afterwards.
void CMailDlg::OnMailContentAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t id = r.Get<uint32_t>();
    const uint32_t result = r.Get<uint32_t>();
    MailRecord* mail = g_pMailBox != nullptr ? g_pMailBox->FindMail(id) : nullptr;
    // The body goes into a temporary record first. If the message ends too early, the mailbox
    // keeps the mail as it was, still marked as not loaded, and choosing it again asks the server
    // again.
    MailRecord read;
    if (r.Ok() && result == 0 && mail != nullptr && mail->contentLoaded == 0) {
        // The reads follow the order of the fields in the message. Changing it would shift every
        // value after the change.
        r.Text(read.contentText) >> read.attachItem >> read.keptWord;
        r.Text(read.keptText) >> read.keptByte;
        r.Text(read.attachName) >> read.attachLevel >> read.kind;
    }
    if (!r.Ok()) {
        r.Drop(kMailWho);
        return;
    }
    for (MailUi::Name<Ctl2D::CCtlLabel> label : kShownLabels) {
        MailUi::SetLabelColour(label, kMailWhite);
    }
    if (result != 0 || mail == nullptr) {
        return;
    }
    if (mail->contentLoaded == 0) {
        std::memcpy(mail->contentText, read.contentText, sizeof read.contentText);
        mail->attachItem = read.attachItem;
        mail->keptWord = read.keptWord;
        std::memcpy(mail->keptText, read.keptText, sizeof read.keptText);
        mail->keptByte = read.keptByte;
        std::memcpy(mail->attachName, read.attachName, sizeof read.attachName);
        mail->attachLevel = read.attachLevel;
        mail->kind = read.kind;
        // Set after all fields are copied, since this mark is what makes later choices skip the
        // server.
        mail->contentLoaded = 1;
    }
    ShowKindButtons(*mail);
    MailUi::SetText("MailSenderLabel", mail->mailSender);
    MailUi::SetText("MailTitleLabel", mail->mailTitle);
    MailUi::SetText("MailTextLabel", mail->contentText);
    if (mail->attachItem != kNoAttachment) {
        MailUi::SetText("AttachRcvName", mail->attachName);
        char level[64];
        std::snprintf(level, sizeof level, "%s %d", plat::Gbk("等级限制："),
                      static_cast<int>(mail->attachLevel));
        MailUi::SetText("AttachRcvLevel", level);
    } else {
        MailUi::SetText("AttachRcvName", "");
        MailUi::SetText("AttachRcvLevel", "");
    }
    for (int i = 0; i < kReadBackgrounds; ++i) {
        // At most one background shows, the one whose number is the mail's kind; a kind beyond the
        // last number shows none.
        screenui::Show(MailNamed("MailBG%d", i), i == mail->kind);
    }
    // The labels were set to white above, so the kinds 1 to 17 switch to black here and the next
    // mail of another kind gets white again.
    if (mail->kind >= 1 && mail->kind <= 17) {
        for (MailUi::Name<Ctl2D::CCtlLabel> label : kShownLabels) {
            MailUi::SetLabelColour(label, kMailBlack);
        }
    }
    ShowAttachment(*mail);
    // The first display marks the mail as read and changes the icon of its one row, so the list
    // need not be rebuilt and keeps its choice and scroll position.
    if (mail->mailRead == 0) {
        mail->mailRead = 1;
        const int32_t row = RowOfMail(mail->mailId);
        auto* list = MailUi::Find<Ctl2D::CCtlReportList>("MailShowList");
        if (list != nullptr && row >= 0) {
            list->SetCellValue(row, 1, m_readIcon);
        }
    }
}

void CMailDlg::ShowKindButtons(const MailRecord& mail) {
    const uint8_t kind = mail.kind;
    // Kinds up to 98 are plain mails with reply and save. Higher ones ask for a yes or no and show
    // "Accept" and "Refuse" in their place. For 201 and 202 both still show but are disabled, as
    // an answer has been given: kind 99 can be answered, kind 201 cannot.
    const bool ordinary = kind <= 98;
    const bool answered = kind == 201 || kind == 202;
    screenui::Show("ReplyMail", ordinary);
    screenui::Enable("ReplyMail", ordinary);
    screenui::Show("SaveAttachment", ordinary);
    screenui::Enable("SaveAttachment", ordinary && mail.attachItem != kNoAttachment);
    screenui::Show("Accept", !ordinary);
    screenui::Show("Refuse", !ordinary);
    screenui::Enable("Accept", !ordinary && !answered);
    screenui::Enable("Refuse", !ordinary && !answered);
}

void CMailDlg::ClearPreview() {
    screenui::Show("SetRcv", false);
    if (auto* preview = MailUi::Find<Ctl2D::CCtlAvtShow>("AttachRcv")) {
        preview->ShowItem(static_cast<uint32_t>(kEmptyItem), IsMale());
        preview->ShowPicture(nullptr);
    }
}

void CMailDlg::ShowAttachment(const MailRecord& mail) {
    // Clears first, so a mail without an attachment does not keep the picture of the one before.
    ClearPreview();
    const uint32_t item = mail.attachItem;
    if (item == kNoAttachment) {
        return;
    }
    // Items from 500000 to 599999 are not put on the model; the "SetRcv" picture stands for them.
    if (item >= 500000 && item <= 599999) {
        screenui::Show("SetRcv", true);
        return;
    }
    if (auto* preview = MailUi::Find<Ctl2D::CCtlAvtShow>("AttachRcv")) {
        // The folder is saved because showing an item works with the avatar archive. Folder and
        // archive are both set back, so that later pictures of this dialog load from the right
        // place.
        const std::string folder = GetCurrentUIFolder();
        SetCurrentArc("Datas\\avatar.bin");
        // An avatar item goes on the body of its own sex (part kinds of 100 and up are
        // women's), whoever reads the mail.
        bool male = IsMale();
        // Just items up to 99999 are looked up in the dress table: part kind 12 goes on the man's
        // body and 103 on the woman's. Other items use the reader's own sex.
        if (item <= 99999) {
            male = GetDressTable().Get(static_cast<int32_t>(item)).partKind < 100;
        }
        preview->ShowItem(item, male);
        SetCurrentUIFolder(folder);
        SetCurrentArc("Datas\\UI.bin");
    }
}

// Empties the texts and the preview. The chosen mail and the state of the buttons stay as they
// are.
void CMailDlg::ClearShown() {
    for (MailUi::Name<Ctl2D::CCtlLabel> label : kShownLabels) {
        MailUi::SetText(label, "");
    }
    MailUi::SetText("AttachRcvName", "");
    MailUi::SetText("AttachRcvLevel", "");
    ClearPreview();
}

// Gives the paper number for an item, which is its place in the table plus one: 100729 is 1,
// 100759 is 6 and 100885 is 15. The order of the table therefore matters, including 100886
// standing before 100885. 0 means that the item is not a paper.
uint8_t CMailDlg::PaperOfItem(uint32_t itemId) {
    static const uint32_t kPapers[15] = {100729, 100730, 100731, 100732, 100733,
                                         100759, 100761, 100763, 100765, 100767,
                                         100769, 100771, 100773, 100886, 100885};
    for (int i = 0; i < 15; ++i) {
        if (kPapers[i] == itemId) {
            return static_cast<uint8_t>(i + 1);
        }
    }
    return 0;
}
