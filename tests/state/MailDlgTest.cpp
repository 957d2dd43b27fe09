// The mail dialog on its own: the list, showing a mail by its kind and attachment,
// writing and sending on the letter paper in use, deleting, saving an attachment (naming
// a pet first), answering the special mails and the bill results.
#include <cstring>
#include <set>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/MailBox.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/MailDlg.h"
#include "system/File.h"
#include "system/InputEvent.h"
#include "tests/state/CommunityFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/ScreenControls.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldCommunity.h"

namespace commtest {
namespace {

// A mail reaches the screen in steps: AddMail puts the record straight into the mailbox, List
// hands the dialog a 6001 that makes it rebuild its rows from there, and Pick presses a row and
// supplies the 6003 with the content. A mail added without a following List has no row to press.
class MailDlgTest : public CommunityDialogWorld<CMailDlg> {
protected:
    // The text is "note" here but "text" in Content, so a label reading "text" shows that the 6003
    // was taken in and not just the list record.
    void AddMail(uint32_t id, const char* title = "hello", uint8_t read = 0) {
        MailRecord m;
        m.mailId = id;
        std::snprintf(m.mailSender, sizeof m.mailSender, "Kai");
        std::snprintf(m.mailTitle, sizeof m.mailTitle, "%s", title);
        std::snprintf(m.mailText, sizeof m.mailText, "note");
        m.mailRead = read;
        mail->AddMail(m);
    }
    // Flag 1 says that more parts of the list follow, 0 that this is the last one.
    void List(uint8_t flag = 0) {
        Msg m(6001);
        m << int32_t{0} << flag;
        dlg->OnNetMessage(m.m);
    }
    // The stream order is the message layout, so fields must not be moved. "gift" comes out as the
    // attachment's name and level as its level limit; the kind is the last byte.
    static Msg Content(uint32_t id, uint8_t kind, uint32_t attach = kNoAttachment,
                       uint16_t level = 0) {
        Msg m(6003);
        m << id << uint32_t{0} << "text" << attach << uint16_t{0} << "k" << uint8_t{0} << "gift"
          << level << kind;
        return m;
    }
    // Null when the control is missing or is no report list.
    Ctl2D::CCtlReportList* Rows(const char* name = "MailShowList") {
        return dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(name));
    }
    // A press on a mail's row as a player makes it: a press on the list's window (an empty
    // spot) gives the list the wheel, which brings a row below the page into view.
    void PressMail(int row) {
        Ctl2D::CCtlReportList* rows = Rows();
        Ctl2D::CCtlBase* window = g_pZorUIMgr->FindControl("WinMailList");
        ASSERT_TRUE(rows != nullptr && window != nullptr);
        test::ClickAt(*g_pZorUIMgr, *window, 200, 440);
        // The wheel takes the top row minus the wanted one: from top 0 to row 7 that is -7, which
        // moves the list down. The list stops at its last page, so with 8 rows and 5 in view the
        // top becomes 3, and row 7 is still on the page.
        test::Wheel(*g_pZorUIMgr, rows->GetTopRow() - row);
        Frame(); // the bar moves the list in its next frame
        test::PressRow(*g_pZorUIMgr, *rows, row);
    }
    // Picks the row of the list as a press does and shows its mail with kind.
    void Pick(int row, uint8_t kind, uint32_t attach = kNoAttachment) {
        // The press comes before the content, as in play: it selects the mail and makes the dialog
        // ask for it. The 6003 is given only if the mailbox does not hold the content yet. The
        // row's item data is the mail id, and it must belong to a mail in the mailbox, since the
        // result of FindMail is used unchecked.
        PressMail(row);
        int32_t id = 0;
        Rows()->GetItemData(row, &id);
        if (!mail->FindMail(static_cast<uint32_t>(id))->contentLoaded) {
            Msg c = Content(static_cast<uint32_t>(id), kind, attach, 12);
            dlg->OnNetMessage(c.m);
        }
    }
    uint32_t Colour(const char* label) {
        auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(label));
        // No case expects 0, so a missing label fails the comparison instead of passing unnoticed.
        return l != nullptr ? l->m_textColour : 0;
    }
};

// Opening sends two requests, the friends with 2031 and the mails with 6000, the latter without a
// body. DelMail stays disabled while there is no list. The second half changes familyByte between
// two dialogs: with 255 the dialog shows NewMail2 and Close2, and NewMail is hidden.
TEST_F(MailDlgTest, OpeningAsksForFriendsAndMailAndShowsTheFamilyButtons) {
    Open();
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{2031, 6000}));
    EXPECT_TRUE(SentBody(6000).empty());
    EXPECT_TRUE(Shown("NewMail"));
    EXPECT_TRUE(Shown("Close1"));
    EXPECT_FALSE(Shown("NewMail2"));
    EXPECT_FALSE(Shown("MutiSend"));
    EXPECT_FALSE(Enabled("DelMail"));
    dlg.reset();
    Own()->familyByte = 255;
    Open();
    EXPECT_FALSE(Shown("NewMail"));
    EXPECT_TRUE(Shown("NewMail2"));
    EXPECT_TRUE(Shown("Close2"));
}

// Both mails are in the mailbox before the first List, yet a part with flag 1 makes no rows. The
// part with flag 0 brings both at once and enables the delete buttons.
TEST_F(MailDlgTest, TheListIsRebuiltOnlyFromItsLastPart) {
    Open();
    AddMail(1);
    AddMail(2, "two", 1);
    List(1);
    EXPECT_EQ(Rows()->RowCount(), 0);
    List(0);
    ASSERT_EQ(Rows()->RowCount(), 2);
    std::string cell;
    // Column 4 holds the title. Finding "two" in row 1 also shows that the rows follow the order
    // in which the mails were added.
    Rows()->GetCellText(1, 4, cell);
    EXPECT_EQ(cell, "two");
    EXPECT_TRUE(Enabled("DelMail"));
    EXPECT_TRUE(Enabled("DelAllMail"));
}

// The first press sends 6002 with the mail's id, and the 6003 fills the labels, stores the content
// and marks the mail read. The second press finds the content in the mailbox and sends no 6002.
// ClearSent before each press keeps the checks to that press alone.
TEST_F(MailDlgTest, AMailIsAskedForOnceThenShownFromTheMailbox) {
    AddMail(1);
    Open();
    List();
    ClearSent();
    PressMail(0);
    EXPECT_EQ(SentBody(6002), Bytes().U32(1).b);
    Msg c = Content(1, 0, 2101, 12);
    dlg->OnNetMessage(c.m);
    EXPECT_EQ(LabelText("MailTextLabel"), "text");
    EXPECT_EQ(LabelText("AttachRcvName"), "gift");
    EXPECT_EQ(LabelText("AttachRcvLevel"), "等级限制： 12");
    EXPECT_EQ(mail->FindMail(1)->mailRead, 1);
    EXPECT_TRUE(Shown("MailMap1"));
    ClearSent();
    PressMail(0);
    EXPECT_EQ(CountSent(6002), 0);
    EXPECT_EQ(LabelText("MailTextLabel"), "text");
}

// Kinds 0, 5 and 17 have a background of their own number, while 50 and above have none. The text
// is black on backgrounds 5 and 17 and white otherwise. From 99 up the listed kinds show Accept
// and Refuse in place of Reply and Save; 201 and 202, which a bill becomes once refused or paid,
// show them disabled. SaveAttachment is enabled only where there is an attachment, as with 2101.
TEST_F(MailDlgTest, KindsChooseTheButtonsTheBackgroundAndTheColours) {
    const struct {
        uint8_t kind;
        uint32_t attach;
        bool reply, save, saveOn, answer, answerOn;
        int background; // -1 none
        uint32_t colour;
    } cases[] = {
        {0, kNoAttachment, true, true, false, false, false, 0, 0xFFFFFFFF},
        {5, 2101, true, true, true, false, false, 5, 0xFF000000},
        {17, kNoAttachment, true, true, false, false, false, 17, 0xFF000000},
        {50, kNoAttachment, true, true, false, false, false, -1, 0xFFFFFFFF},
        {99, kNoAttachment, false, false, false, true, true, -1, 0xFFFFFFFF},
        {110, kNoAttachment, false, false, false, true, true, -1, 0xFFFFFFFF},
        {150, kNoAttachment, false, false, false, true, true, -1, 0xFFFFFFFF},
        {200, kNoAttachment, false, false, false, true, true, -1, 0xFFFFFFFF},
        {201, kNoAttachment, false, false, false, true, false, -1, 0xFFFFFFFF},
        {202, kNoAttachment, false, false, false, true, false, -1, 0xFFFFFFFF},
        {230, kNoAttachment, false, false, false, true, true, -1, 0xFFFFFFFF},
    };
    Open();
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.kind});
        AddMail(id);
        List();
        // The mailbox keeps the mails of earlier cases, so the new one is in the last row and
        // needs an id of its own.
        Pick(Rows()->RowCount() - 1, c.kind, c.attach);
        ++id;
        EXPECT_EQ(Shown("ReplyMail"), c.reply);
        EXPECT_EQ(Shown("SaveAttachment"), c.save);
        EXPECT_EQ(Enabled("SaveAttachment"), c.saveOn);
        EXPECT_EQ(Shown("Accept"), c.answer);
        EXPECT_EQ(Shown("Refuse"), c.answer);
        EXPECT_EQ(Enabled("Accept"), c.answerOn);
        // Every background is checked, not just the expected one, so one left over from the case
        // before fails too: kind 50 must hide the MailBG17 that kind 17 showed.
        for (int bg = 0; bg < CMailDlg::kReadBackgrounds; ++bg) {
            EXPECT_EQ(Shown(screenui::Named("MailBG%d", bg)), bg == c.background) << bg;
        }
        EXPECT_EQ(Colour("MailTextLabel"), c.colour);
    }
}

// A set such as 550001 shows SetRcv and leaves the preview empty; the others appear in the preview
// under their own id. The case without an attachment comes last, so it also checks that the
// preview drops 1040001.
TEST_F(MailDlgTest, AttachmentsArePreviewedByTheirRange) {
    const struct {
        uint32_t item;
        bool set;
        uint32_t shown;
    } cases[] = {
        {550001, true, static_cast<uint32_t>(kEmptyItem)},
        {2101, false, 2101},
        {200005, false, 200005},
        {1040001, false, 1040001},
        {kNoAttachment, false, static_cast<uint32_t>(kEmptyItem)},
    };
    Open();
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        AddMail(id);
        List();
        Pick(Rows()->RowCount() - 1, 0, c.item);
        ++id;
        EXPECT_EQ(Shown("SetRcv"), c.set);
        auto* preview = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AttachRcv"));
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetShownItem(), c.shown);
    }
}

// The body follows the part kind in the dress table and not the reader's sex: kinds 2 and 3 go on
// the male body, 102 and 150 on the female one. Each case gives the reader the other sex, so a
// preview that used the reader's body would fail.
TEST_F(MailDlgTest, AClothingAttachmentIsShownOnTheBodyOfItsSex) {
    const struct {
        uint8_t readerSex;
        int32_t item;
        uint32_t kind;
        bool maleBody;
    } cases[] = {
        {1, 2250, 150, false}, // a dress read by a man
        {0, 2017, 2, true},    // a man's coat read by a woman
        {1, 2018, 3, true},
        {0, 2014, 102, false},
    };
    // The table must hold the items before a mail is shown, because the part kind comes from it.
    // It is shared by the whole program, hence the Clear at the end.
    for (const auto& c : cases) {
        DressEntry e;
        e.modelName = "m";
        e.partKind = c.kind;
        GetDressTable().Put(c.item, e);
    }
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Own()->sex = c.readerSex;
        Open();
        AddMail(id);
        List();
        Pick(Rows()->RowCount() - 1, 0, static_cast<uint32_t>(c.item));
        ++id;
        auto* preview = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AttachRcv"));
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetShownItem(), static_cast<uint32_t>(c.item));
        EXPECT_EQ(preview->m_male, c.maleBody);
    }
    GetDressTable().Clear();
}

// Every attachment of the sample world's mails, as the world sends it, against the sample
// pack's dress tables: its name and level show, and its preview finds its model, texture or
// picture.
TEST_F(MailDlgTest, TheSampleMailsShowTheirAttachments) {
    world::World w;
    std::string error;
    ASSERT_TRUE(w.Load(std::string(ZOR_SOURCE_DIR) + "/sample/world.txt", error)) << error;
    ASSERT_TRUE(LoadDressTable());
    ASSERT_TRUE(LoadPetDress());
    SetCurrentArc("Datas\\UI.bin");
    g_pUIPicMgr->PreloadCommon(); // as the game does at start: the item pictures among them
    const auto inRange = [](uint32_t id, uint32_t lo, uint32_t hi) { return id >= lo && id <= hi; };
    Open();
    // Collects the attachments that were really checked; the loop at the end uses it so that a
    // world file lacking one of the ranges cannot pass by checking nothing.
    std::set<uint32_t> seen;
    for (const world::Mail& m : w.mails) {
        if (m.attach == kNoAttachment) {
            continue;
        }
        SCOPED_TRACE(m.attach);
        AddMail(m.id);
        List();
        // PressMail and not Pick, since Pick would answer with the fixture's made-up content, and
        // here the world's own message has to be shown.
        PressMail(Rows()->RowCount() - 1);
        CMsg content = world::MailContent(m);
        dlg->OnNetMessage(content);
        EXPECT_EQ(LabelText("AttachRcvName"), m.attachName);
        std::string level = "等级限制： ";
        level += std::to_string(m.level);
        EXPECT_EQ(LabelText("AttachRcvLevel"), level);
        auto* preview = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AttachRcv"));
        ASSERT_NE(preview, nullptr);
        CAvatar* model = preview->GetMainModel();
        // Both helpers accept a null model, so an attachment without a model fails its expectation
        // instead of crashing the test.
        const auto part = [&](int slot) { return model != nullptr && model->GetPart(slot) != nullptr; };
        const auto textured = [&] {
            return model != nullptr && !model->GetToneTextures().empty() &&
                   model->GetToneTextures().back() != 0;
        };
        const uint32_t a = m.attach;
        // Each range has its own proof that something was found: a part in a given slot, a loaded
        // texture or a picture. An id outside the ranges, such as 2101, falls to the last branch,
        // where no picture may be set and at least one avatar slot must be filled.
        if (inRange(a, 500000, 599999)) {
            EXPECT_TRUE(Shown("SetRcv"));
        } else if (inRange(a, 1000000, 1009999)) {
            EXPECT_TRUE(part(0)) << "the pet's body";
        } else if (inRange(a, 1030000, 1039999) || (a >= 600000 && a < 1000000)) {
            EXPECT_TRUE(part(1)) << "the mesh on the head-ear body or the prop model";
        } else if (inRange(a, 1040000, 1049999)) {
            EXPECT_TRUE(part(1) && textured()) << "the coat model in the coat's texture";
        } else if (inRange(a, 1050000, 1059999)) {
            EXPECT_TRUE(part(0) && textured()) << "the body in the item's texture";
        } else if (inRange(a, 1090000, 1099999) || inRange(a, 200000, 299999)) {
            EXPECT_NE(preview->GetPicture(), nullptr) << "a picture of the pack";
        } else if (!inRange(a, 1421, 1432)) { // the flat rings have no picture in the pack
            EXPECT_EQ(preview->GetPicture(), nullptr);
            bool any = false;
            for (int slot = 0; slot < kAvatarSlotCount; ++slot) {
                any = any || part(slot);
            }
            EXPECT_TRUE(any) << "the item on the body";
        }
        seen.insert(a);
    }
    for (uint32_t a : {600001u, 1030001u, 1040001u, 1050001u, 200005u, 1090001u}) {
        EXPECT_EQ(seen.count(a), 1u) << a << " among the sample's attachments";
    }
    GetDressTable().Clear();
    GetPetDressTable().Clear();
}

// The paper comes from the bag item that function slot 13 points to: 100729 gives paper 1 and
// 100885 paper 15. An item that is no paper, such as 100001, and an empty slot both give 0, the
// plain paper. The paper chooses the background, the text colour and the number sent.
TEST_F(MailDlgTest, WritingOnTheLetterPaperInUse) {
    const struct {
        bool inBag;
        uint32_t item;
        uint8_t paper;
    } cases[] = {{true, 100729, 1}, {true, 100885, 15}, {true, 100001, 0}, {false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        bag->Items().clear();
        // A bagSlot of -1 means nothing is in use. Bag and slot are both reset so that the paper
        // of the case before does not carry over.
        Own()->functionItems[13].bagSlot = -1;
        if (c.inBag) {
            AddBagItem(40, c.item);
            Own()->functionItems[13].bagSlot = 40;
        }
        Open();
        Click("NewMail");
        EXPECT_EQ(dlg->Paper(), c.paper);
        EXPECT_TRUE(Shown("WinSendMail"));
        EXPECT_FALSE(Enabled("WinMailList"));
        EXPECT_TRUE(Shown(screenui::Named("NewMailBG%d", c.paper)));
        auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("EditMailText"));
        EXPECT_EQ(edit->GetTextColor(), c.paper != 0 ? 0xFF000000u : 0xFFFFFFFFu);
        SetEdit("EditMailAddress", "Kai");
        SetEdit("EditMailTitle", "hi");
        SetEdit("EditMailText", "body");
        ClearSent();
        Click("SendMail");
        EXPECT_EQ(SentIds(), (std::vector<uint16_t>{6004, 2000}));
        // Paper 0 is sent as 0, any other as its number plus 2: paper 1 goes out as 3 and paper 15
        // as 17.
        EXPECT_EQ(SentBody(6004),
                  Bytes().Str("Kai").Str("hi").Str("body").U32(c.paper ? c.paper + 2u : 0u).b);
        dlg.reset();
    }
}

// An empty recipient is caught before anything is sent. After that, 6005 replies are handed
// straight to the dialog, so the cases need no real send. Only result 0 closes the writing window
// and empties the title; after a refusal both stay as they were.
TEST_F(MailDlgTest, SendingChecksTheRecipientAndTheAnswersShowTheirTexts) {
    Open();
    Click("NewMail");
    ClearSent();
    Click("SendMail");
    EXPECT_EQ(BoxText(), "收件人不能为空");
    EXPECT_TRUE(SentIds().empty());
    Answer(0);
    // The family-mail button stays hidden: no player reaches it.
    EXPECT_FALSE(test::Reachable(*g_pZorUIMgr, "MutiSend"));

    const struct {
        int32_t result;
        const char* text;
        bool closed;
    } cases[] = {{0, "邮件已发送", true},
                 {-1, "非族长不能使用此功能", false},
                 {1, "邮件发送失败,收件人昵称不正确", false},
                 {2, "信件Title或内容过长", false},
                 {4, "发送失败，对方信箱已满", false},
                 {3, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // A box left from the case before would keep the mouse from the controls below it, so it
        // is answered first.
        if (BoxType() >= 0) {
            Answer(test::OneButtonResult(*g_pZorUIMgr));
        }
        // Result 0 closed the window, so the next case has to open it again before it can type a
        // title.
        if (!Shown("WinSendMail")) {
            Click("NewMail");
        }
        SetEdit("EditMailTitle", "t");
        Msg ack(6005);
        ack << c.result;
        dlg->OnNetMessage(ack.m);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(Shown("WinSendMail"), !c.closed);
        EXPECT_EQ(test::EditText("EditMailTitle").empty(), c.closed);
    }
}

// The recipient is set before the dialog's first frame, and the writing window then opens without
// a click. The first Esc closes only that window and gives WinMailList back; the second closes the
// dialog.
TEST_F(MailDlgTest, EscClosesTheWritingWindowFirstAndAPresetRecipientOpensIt) {
    dlg = std::make_unique<CMailDlg>();
    dlg->SetRecipient("Kai");
    Frame();
    for (int i = 0; i < 10; ++i) {
        Frame(50);
    }
    EXPECT_TRUE(Shown("WinSendMail"));
    EXPECT_EQ(test::EditText("EditMailAddress"), "Kai");
    dlg->OnEscape();
    EXPECT_FALSE(Shown("WinSendMail"));
    EXPECT_TRUE(Enabled("WinMailList"));
    EXPECT_FALSE(dlg->IsClosed());
    dlg->OnEscape();
    for (int i = 0; i < 10; ++i) {
        Frame(50);
    }
    EXPECT_TRUE(dlg->IsClosed());
}

// Esc reaches a dialog only through the key catcher of the state screen, which the
// dialog disables until its list has come.
TEST_F(MailDlgTest, EscFromTheKeyboardReachesTheDialogOnceTheListHasCome) {
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenStateScreen("StateCommunity\\StateCommunity.xml");
    // Sends the key down and up through the UI manager instead of calling OnEscape, so the way
    // through the key catcher is covered as well. The ten frames give a closing dialog time to
    // finish before IsClosed is read.
    const auto escape = [&] {
        g_pZorUIMgr->ProcessInput(InputEvent{INPUT_KEY_DOWN, 1, 0});
        g_pZorUIMgr->ProcessInput(InputEvent{INPUT_KEY_UP, 1, 0});
        for (int i = 0; i < 10; ++i) {
            Frame(50);
        }
    };
    Open();
    escape();
    EXPECT_FALSE(dlg->IsClosed());
    // Flag 1 announces further parts, so Esc must still do nothing.
    List(1);
    escape();
    EXPECT_FALSE(dlg->IsClosed());
    List(0);
    escape();
    EXPECT_TRUE(dlg->IsClosed());
    // Deleting all waits for the new list again.
    dlg.reset();
    // A mail is needed here, since the delete buttons are enabled only once the list has rows.
    AddMail(1);
    Open();
    List(0);
    Click("DelAllMail");
    Answer(1);
    escape();
    EXPECT_FALSE(dlg->IsClosed());
    List(0);
    escape();
    EXPECT_TRUE(dlg->IsClosed());
    // The state screen was opened on the shared UI manager and would otherwise stay for the next
    // test.
    g_pZorUIMgr->ClearStateScreen();
}

TEST_F(MailDlgTest, FriendsArePickedIntoTheRecipient) {
    Open();
    Click("NewMail");
    Msg friends(2032);
    // The reply holds a result, the number of friends and then their names. Row 1 is therefore the
    // second name, Nox; pressing it fills in the recipient and closes the list.
    friends << int32_t{0} << uint32_t{2} << "Kai" << "Nox";
    dlg->OnNetMessage(friends.m);
    Click("Friend");
    EXPECT_TRUE(Shown("FriendList"));
    test::PressRow(*g_pZorUIMgr, *Rows("FriendList"), 1);
    EXPECT_EQ(test::EditText("EditMailAddress"), "Nox");
    EXPECT_FALSE(Shown("FriendList"));
}

// The dialog sends the request only after the question is answered with OK, and the mail stays in
// the mailbox until the reply. A 6007 carries the mail id and a result: 3 reports a failure, 0
// removes the mail from list and mailbox and empties the reading side.
TEST_F(MailDlgTest, DeletingOneOrAll) {
    AddMail(1);
    Open();
    List();
    Pick(0, 0);
    Click("DelMail");
    EXPECT_EQ(BoxText(), "确定要删除邮件？");
    ClearSent();
    Answer(1);
    EXPECT_FALSE(Enabled("DelMail")); // the last mail: before the reply
    EXPECT_EQ(SentBody(6006), Bytes().U32(1).b);
    Msg failed(6007);
    failed << uint32_t{1} << uint32_t{3};
    dlg->OnNetMessage(failed.m);
    EXPECT_EQ(BoxText(), "邮件删除失败");
    Answer(test::OneButtonResult(*g_pZorUIMgr));
    Msg done(6007);
    done << uint32_t{1} << uint32_t{0};
    dlg->OnNetMessage(done.m);
    EXPECT_EQ(Rows()->RowCount(), 0);
    EXPECT_EQ(mail->GetCount(), 0);
    EXPECT_FALSE(Shown("MailMap1"));
    EXPECT_EQ(LabelText("MailTextLabel"), "");

    AddMail(2);
    AddMail(3);
    List();
    Click("DelAllMail");
    ClearSent();
    Answer(1);
    // Deleting all asks for the list again at once, without waiting for the 6009.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{6008, 6000}));
    EXPECT_EQ(SentBody(6008), Bytes().U8(0).b);
    Msg all(6009);
    all << uint32_t{0};
    dlg->OnNetMessage(all.m);
    EXPECT_EQ(Rows()->RowCount(), 0);
    EXPECT_EQ(mail->GetCount(), 0);
}

// Mails deleted from the last page leave the list a page or shorter: it comes back to its
// first row, every remaining mail in view.
TEST_F(MailDlgTest, DeletingFromTheLastPageKeepsEveryRemainingMailInView) {
    // Eight mails with five in view make 3 the last possible top row. Taking away rows 7, 6 and 5
    // leaves mails 11 to 15, exactly one page, so the top has to return to 0.
    for (uint32_t id = 11; id <= 18; ++id) {
        AddMail(id);
    }
    Open();
    List();
    Ctl2D::CCtlReportList* rows = Rows();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->m_visibleRows, 5u);
    for (int row = 7; row >= 5; --row) {
        SCOPED_TRACE(row);
        Pick(row, 0);
        if (row == 7) {
            ASSERT_EQ(rows->GetTopRow(), 3) << "the last page";
        }
        int32_t id = 0;
        // The id is read before the deletion, because the row is gone once the reply has been
        // handled.
        rows->GetItemData(row, &id);
        Click("DelMail");
        Answer(1);
        Msg done(6007);
        done << static_cast<uint32_t>(id) << uint32_t{0};
        dlg->OnNetMessage(done.m);
        Frame();
    }
    ASSERT_EQ(rows->RowCount(), 5);
    EXPECT_EQ(rows->GetTopRow(), 0);
    // The first place of the list shows the first mail.
    const auto height = static_cast<float>(rows->m_rowHeight);
    // Clicks 4 pixels in from the left edge and half a row down, the middle of the first place. If
    // the list were still scrolled, this would not select row 0 with mail 11.
    test::ClickAt(*g_pZorUIMgr, *rows, static_cast<float>(rows->m_itemRect.left + 4),
                  static_cast<float>(rows->m_itemRect.top) + height / 2);
    int32_t first = 0;
    ASSERT_EQ(rows->GetSelectedItem(), 0);
    rows->GetItemData(0, &first);
    EXPECT_EQ(first, 11);
}

// The length limits count GBK bytes: 3 is too short, 4 and 12 are accepted, 13 is too long, and a
// name of two double-byte characters passes as 4 bytes. Forbidden characters are looked for by
// character, since the second byte of a GBK character can equal an ASCII sign: 81 40 ends in the
// code of "@" but is one character and allowed.
TEST_F(MailDlgTest, PetNamesAreCheckedByCharacter) {
    const struct {
        std::string name;
        const char* text; // "" accepted
    } cases[] = {
        {"$abc", "宠物名含有非法字符 "},
        {"ab~cd", "宠物名含有非法字符 "},
        {"", "宠物名不能为空! "},
        {"abc", "宠物名过短 "},
        {"abcdefghijklm", "宠物名过长 "},
        {"abcd", ""},
        {"abcdefghijkl", ""},
        {"\x81\x40\x81\x5E", ""},         // trail bytes "@" and "^"
        {"\x81\x7C\x81\x7E\x81\x40", ""}, // trail bytes "|", "~", "@"
    };
    AddMail(1);
    Open();
    List();
    // 1000003 is a pet, so SaveAttachment opens the naming window first and the 6012 waits for a
    // valid name.
    Pick(0, 0, 1000003);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (BoxOpen()) {
            Answer(test::OneButtonResult(*ui));
        }
        if (!Shown("namepet")) { // a refused name leaves it open
            Click("SaveAttachment");
        }
        EXPECT_TRUE(Shown("namepet"));
        EXPECT_FALSE(Enabled("WinMailList"));
        // The edit takes UTF-8, while the 6012 carries the name in GBK again, so the body is
        // compared with the original bytes.
        SetEdit("Petname", plat::GbkToUtf8(c.name));
        ClearSent();
        Click("nameok");
        if (*c.text != '\0') {
            EXPECT_EQ(BoxText(), c.text);
            EXPECT_EQ(CountSent(6012), 0);
        } else {
            EXPECT_EQ(SentBody(6012), Bytes().U32(1).Str(c.name).b);
            EXPECT_EQ(BoxType(), 0);
            EXPECT_FALSE(Shown("namepet"));
            Msg taken(6013); // the name is someone's pet's already: the gift stays
            taken << uint32_t{1} << int32_t{-8};
            dlg->OnNetMessage(taken.m);
        }
    }
}

// Only result 0 takes the attachment off the mail; every failure leaves it there to be saved
// later. After a success, 100789 and 1000004 also ask for 2000, while 2101 does not. Result -2 has
// no text of its own: the waiting text goes and none replaces it.
TEST_F(MailDlgTest, SavingAnAttachmentAndItsResults) {
    const struct {
        uint32_t item;
        int32_t result;
        const char* text;
        bool refresh;
    } cases[] = {
        {100789, 0, "礼物保存成功", true},   {1000004, 0, "礼物保存成功", true},
        {2101, 0, "礼物保存成功", false},    {2101, -1, "礼物保存失败", false},
        {2101, -7, "宠物名不合法", false},   {2101, -8, "宠物重名", false},
        {2101, -9, "宠物数已满", false},     {2101, -2, "", false},
    };
    Open();
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        AddMail(id);
        List();
        Pick(Rows()->RowCount() - 1, 0, c.item);
        ClearSent();
        // A pet would open the naming window instead of sending at once, so for 1000004 only the
        // reply is played.
        if (c.item < 1000000) {
            Click("SaveAttachment");
            EXPECT_EQ(SentBody(6012), Bytes().U32(id).b);
            EXPECT_EQ(BoxText(), "保存中，请稍候。");
        }
        Msg ack(6013);
        ack << id << c.result;
        dlg->OnNetMessage(ack.m);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(CountSent(2000), c.refresh ? 1 : 0);
        EXPECT_EQ(mail->FindMail(id)->attachItem == kNoAttachment, c.result == 0);
        if (BoxType() >= 0) {
            Answer(test::OneButtonResult(*g_pZorUIMgr));
        }
        ++id;
    }
}

// Accept and Refuse only prepare a message; OK in the question box sends it, and WinMailList stays
// disabled until the reply. Bills are answered with 5018, proposals and a refused divorce with
// 6504, and a ring change with 6510. Note the opposite senses: accepting is 1 in a bill or
// proposal but 0 in a ring change. Accepting a divorce asks nothing and prepares nothing.
TEST_F(MailDlgTest, AcceptAndRefusePrepareExactlyTheirAnswers) {
    Own()->coupleLevel = 4;
    const std::string proposal = G("Kai的求婚的宣言");
    const std::string divorce = G("Kai的离婚请求");
    const struct {
        uint8_t kind;
        std::string title;
        bool accept;
        const char* question; // "" no box
        uint16_t id;
        std::vector<uint8_t> body;
    } cases[] = {
        {200, "bill", true, "确定支付帐单吗？", 5018, Bytes().U32(0).U8(1).b},
        {200, "bill", false, "确定拒绝支付帐单吗？", 5018, Bytes().U32(0).U8(0).b},
        {99, divorce, true, "", 0, {}},
        {99, divorce, false, "确定要拒绝Kai的离婚申请吗？", 6504, Bytes().U8(0).Str("Kai").U8(4).b},
        {105, proposal, true, "确定要接受Kai的求婚吗？", 6504,
         Bytes().U8(1).U8(1).Str("Kai").U32(0).U8(105).b},
        {105, proposal, false, "确定要拒绝Kai的求婚吗？", 6504,
         Bytes().U8(1).U8(0).Str("Kai").U32(0).U8(105).b},
        {125, "ring", true, "确定要更换戒指吗？", 6510, Bytes().U8(0).U32(105).U32(0).b},
        {125, "ring", false, "拒绝更换戒指吗？", 6510, Bytes().U8(1).U32(105).U32(0).b},
    };
    Open();
    uint32_t id = 1;
    // A copy, because the body is rewritten below: the table holds 0 where the mail id belongs,
    // and the id is known only here. The refused divorce carries no mail id and keeps its body as
    // written.
    for (auto c : cases) {
        SCOPED_TRACE(int{c.kind});
        g_pZorUIMgr->CloseMessageBox();
        AddMail(id, c.title.c_str());
        List();
        Pick(Rows()->RowCount() - 1, c.kind);
        if (c.id == 5018 || c.id == 6504 || c.id == 6510) {
            // The mail id goes where the Part puts it.
            if (c.id == 5018) {
                c.body = Bytes().U32(id).U8(c.accept ? 1 : 0).b;
            } else if (c.kind >= 100 && c.kind <= 119) {
                c.body = Bytes().U8(1).U8(c.accept ? 1 : 0).Str("Kai").U32(id).U8(c.kind).b;
            } else if (c.id == 6510) {
                c.body = Bytes().U8(c.accept ? 0 : 1).U32(105).U32(id).b;
            }
        }
        ClearSent();
        Click(c.accept ? "Accept" : "Refuse");
        if (*c.question == '\0') {
            EXPECT_EQ(BoxType(), -1);
            EXPECT_EQ(dlg->Prepared(), nullptr);
        } else {
            EXPECT_EQ(BoxText(), c.question);
            Answer(1);
            ASSERT_EQ(SentIds().size(), 1u);
            EXPECT_EQ(SentIds()[0], c.id);
            EXPECT_EQ(SentBody(c.id), c.body);
            EXPECT_FALSE(Enabled("WinMailList"));
        }
        // Result 9 stands for a failure here; even so the reply has to release WinMailList. Both
        // 6504 and 6510 are answered with 6505, only the bill with 5019.
        Msg reply(c.id == 5018 ? 5019 : 6505);
        reply << int32_t{9};
        dlg->OnNetMessage(reply.m);
        g_pZorUIMgr->CloseMessageBox(); // a box holds the screens below it
        EXPECT_TRUE(Enabled("WinMailList"));
        ++id;
    }
    // A plain mail has nothing to answer.
    AddMail(id, "plain");
    List();
    Pick(Rows()->RowCount() - 1, 5);
    EXPECT_FALSE(test::Reachable(*g_pZorUIMgr, "Accept"));
    EXPECT_FALSE(test::Reachable(*g_pZorUIMgr, "Refuse"));
    ++id;
    // Cancel sends nothing and forgets the bill action.
    AddMail(id, "bill");
    List();
    Pick(Rows()->RowCount() - 1, 200);
    Click("Accept");
    ClearSent();
    // Result 2 is Cancel. BillAction must return to 0, or a later bill reply would be read as
    // belonging to this press.
    Answer(2);
    EXPECT_TRUE(SentIds().empty());
    EXPECT_EQ(dlg->BillAction(), 0);
}

// The name is what stands before the marker text in the title; a title without the marker comes
// back whole.
TEST_F(MailDlgTest, NamesInTitlesAreFoundWhereACharacterStarts) {
    EXPECT_EQ(CMailDlg::ProposerOfTitle(G("小明的求婚的宣言").c_str()), G("小明"));
    EXPECT_EQ(CMailDlg::ProposerOfTitle("Kai"), "Kai");
    EXPECT_EQ(CMailDlg::DivorcerOfTitle(G("小明的离婚请求").c_str()), G("小明"));
    EXPECT_EQ(CMailDlg::DivorcerOfTitle("a"), "a"); // under 10 bytes: not looked for
    // The marker's bytes starting inside a character are no match.
    const std::string across = std::string("abcdefgh\x81") + G("的离婚请求");
    EXPECT_EQ(CMailDlg::DivorcerOfTitle(across.c_str()), across);
}

// The same result can read differently for paying and refusing: 3 has a text for each, and 4 means
// too little money only when paying, while a refusal shows the general database error. Result 0
// turns the mail into kind 202 when paid or 201 when refused, which disables Accept; any other
// leaves it at 200 to be answered again.
TEST_F(MailDlgTest, BillResults) {
    const struct {
        bool pay;
        int32_t result;
        const char* text;
        uint8_t kind;
    } cases[] = {
        {true, 0, "帐单支付成功", 202},
        {false, 0, "已拒绝该帐单", 201},
        {true, 3, "对方邮箱已满，支付失败", 200},
        {false, 3, "对方邮箱已满，拒付失败", 200},
        {true, 4, "M币不足支付失败，请去Quenta商城进行充值", 200},
        {false, 4, "数据库错误", 200},
        {true, -1, "数据库错误", 200},
    };
    Open();
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        AddMail(id, "bill");
        List();
        Pick(Rows()->RowCount() - 1, 200);
        Click(c.pay ? "Accept" : "Refuse");
        Answer(1);
        // Drops the 5018 just sent, so the count below sees only what the reply causes: one 2000,
        // on failure as well as success.
        ClearSent();
        Msg ack(5019);
        ack << c.result;
        dlg->OnNetMessage(ack.m);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(mail->FindMail(id)->kind, c.kind);
        // An open box holds the screens below it, so Accept can be judged only after it is closed.
        g_pZorUIMgr->CloseMessageBox();
        EXPECT_EQ(Enabled("Accept"), c.result != 0);
        EXPECT_EQ(dlg->BillAction(), 0);
        EXPECT_EQ(CountSent(2000), 1);
        ++id;
    }
}

} // namespace
} // namespace commtest
