// The wedding hall: its tabs by marital status, pages, the checks and bytes of a
// proposal, a divorce and a ring change, the results and the pending applications.
#include "state/community/MerryDlg.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "system/File.h"
#include "system/InputEvent.h"
#include "tests/state/CommunityFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/ScreenControls.h"

namespace commtest {
namespace {

// Plays both sides of the marriage dialog: clicks and typed text stand for the player, and
// messages passed straight to OnNetMessage stand for the server. Outcomes are read from the
// controls, the message box and the recorded outgoing messages. Where a test sets marital status
// or bag items, it does so before Open, and the tabs and ring lists are then checked against them.
// Requests go through a confirmation box first, so a body is compared only after Answer(1).
// ClearSent separates what opening the dialog sent from what a later step sends.
class MerryDlgTest : public CommunityDialogWorld<CMerryDlg> {
protected:
    void Tab(int t) {
        Click(screenui::Named("button%d", t));
        Frame();
    }
    // A ring picked from a list as the player does: its button shows the list, then a
    // click on the row.
    void PickRing(const char* button, const char* list, int row) {
        Click(button);
        Frame();
        auto* rings = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(list));
        // The cast gives null both when no control has this name and when it is of another type,
        // so this check must come before the dereference below.
        ASSERT_NE(rings, nullptr);
        test::PressRow(*g_pZorUIMgr, *rings, row);
        Frame();
    }
    // Builds a reply whose body is the 32-bit result. Only 6501 with result 1 carries more: a
    // name, a byte and a text, appended in that order after the result.
    void Hand(uint16_t id, int32_t result) {
        Msg m(id);
        m << result;
        if (id == 6501 && result == 1) { // a proposal to this player
            m << "Kai" << uint8_t{2} << "vow";
        }
        dlg->OnNetMessage(m.m);
    }
};

// Esc reaches the hall through the key catcher of the state screen, which stays on.
TEST_F(MerryDlgTest, EscFromTheKeyboardClosesTheHall) {
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenStateScreen("StateCommunity\\StateCommunity.xml");
    Open();
    g_pZorUIMgr->ProcessInput(InputEvent{INPUT_KEY_DOWN, 1, 0});
    g_pZorUIMgr->ProcessInput(InputEvent{INPUT_KEY_UP, 1, 0});
    // Ten frames of 50 give the dialog 500 to finish closing, so the test does not demand that it
    // closes on the key event itself.
    for (int i = 0; i < 10; ++i) {
        Frame(50);
    }
    EXPECT_TRUE(dlg->IsClosed());
    g_pZorUIMgr->ClearStateScreen();
}

TEST_F(MerryDlgTest, TabsFollowTheMaritalStatus) {
    const struct {
        uint8_t ring;
        std::vector<int> tabs;
    } cases[] = {{0, {0, 1, 2, 3}}, {2, {0, 1, 2, 5, 6}}};
    for (const auto& c : cases) {
        // The conversion to int makes the trace print a number; a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int{c.ring});
        Own()->coupleLevel = c.ring;
        Open();
        for (int t = 0; t < CMerryDlg::kTabs; ++t) {
            const bool shown = std::find(c.tabs.begin(), c.tabs.end(), t) != c.tabs.end();
            EXPECT_EQ(Shown(screenui::Named("button%d", t)), shown) << t;
        }
        EXPECT_TRUE(Shown("merry0"));
        EXPECT_TRUE(Shown("quit1"));
        EXPECT_FALSE(Shown("send"));
        EXPECT_EQ(LabelText("RingNameNow"), c.ring == 2 ? "925纯银戒" : "");
        // The whole list is compared, so opening must send exactly 2031 and then 7000, for a
        // single and a married player alike.
        EXPECT_EQ(SentIds(), (std::vector<uint16_t>{2031, 7000}));
        EXPECT_EQ(net->flags.back(), 0);
        // Both the sent list and the dialog are dropped, so the second case opens afresh and its
        // messages are not added to the first case's.
        ClearSent();
        dlg.reset();
    }
}

TEST_F(MerryDlgTest, PagesLayTheirButtonsOut) {
    // Tab 3 is a single's, tabs 5 and 6 a married player's; tabs 4 and 7 are never shown.
    const struct {
        uint8_t ring;
        int tab;
        bool send, edits;
    } cases[] = {{2, 0, false, false}, {0, 3, true, true}, {2, 5, true, true}, {2, 6, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        // The dialog is reopened only when the status changes. With rings 2, 0, 2, 2 it opens
        // three times, and tab 6 is reached in the dialog that has just come back from tab 5.
        if (!dlg || Own()->coupleLevel != c.ring) {
            dlg.reset();
            Own()->coupleLevel = c.ring;
            Open();
        }
        Tab(c.tab);
        // Page 0 is the entry page, so a tab's page is its number plus one: tab 3 gives page 4 and
        // the control merry4.
        EXPECT_EQ(dlg->Page(), c.tab + 1);
        EXPECT_TRUE(Shown(screenui::Named("merry%d", c.tab + 1)));
        EXPECT_EQ(Shown("send"), c.send);
        EXPECT_TRUE(Shown("back"));
        EXPECT_EQ(Enabled("EditMailAddress"), c.edits);
        Click("back");
        Frame();
        EXPECT_EQ(dlg->Page(), 0);
        EXPECT_TRUE(Shown("quit1"));
        EXPECT_FALSE(Shown("back"));
    }
    for (const char* never : {"button4", "button7"}) {
        EXPECT_FALSE(test::Reachable(*g_pZorUIMgr, never)) << never;
    }
}

TEST_F(MerryDlgTest, ASingleCannotOpenTheMarriedTabs) {
    Own()->coupleLevel = 0;
    Open();
    for (const char* married : {"button5", "button6"}) {
        EXPECT_FALSE(test::Reachable(*g_pZorUIMgr, married)) << married;
    }
    EXPECT_EQ(dlg->Page(), 0);
}

TEST_F(MerryDlgTest, AProposalIsCheckedThenSentOnOk) {
    Own()->coupleLevel = 0;
    // Item ids and ring numbers differ: 1432 and 1421 both count as ring 1, and 2533 is ring 7.
    // Three items therefore give two rows.
    AddBagItem(1, 1432, "grass");
    AddBagItem(2, 1421, "grass again"); // the same ring: listed once
    AddBagItem(3, 2533, "heart");
    Open();
    ASSERT_EQ(dlg->OwnedRings().size(), 2u);
    EXPECT_EQ(dlg->OwnedRings()[0].ring, 1);
    EXPECT_EQ(dlg->OwnedRings()[1].ring, 7);
    auto* rings = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("Ring_List"));
    ASSERT_NE(rings, nullptr);
    EXPECT_EQ(rings->RowCount(), 2);
    Tab(3);
    // Removes the messages sent by opening, so that the empty list expected after the declined
    // confirmation speaks for the proposal alone.
    ClearSent();
    Click("send");
    EXPECT_EQ(BoxText(), "收件人不能为空");
    Answer(0); // the box is closed before the player types
    SetEdit("EditMailAddress", "Kai");
    SetEdit("EditMailText", "vow");
    Click("send");
    EXPECT_EQ(BoxText(), "请选择求婚用的对戒");
    Answer(0);
    PickRing("Ring", "Ring_List", 1);
    EXPECT_EQ(LabelText("RingName"), "heart");
    Click("send");
    EXPECT_EQ(BoxText(), "确定要向Kai求婚吗？");
    // Answer 2 declines and nothing is sent; the same click followed by answer 1 sends 6500.
    Answer(2);
    EXPECT_TRUE(SentIds().empty());
    Click("send");
    Answer(1);
    // The body holds the name, the vow and one byte with the ring number, 7, not the item id 2533.
    EXPECT_EQ(SentBody(6500), Bytes().Str("Kai").Str("vow").U8(7).b);
    EXPECT_EQ(net->flags.back(), 1);
}

TEST_F(MerryDlgTest, DivorceAndRingChangeRequests) {
    AddBagItem(1, 1423, "silver");
    AddBagItem(2, 1425, "diamond");
    Open();
    Tab(5);
    EXPECT_EQ(test::EditText("EditNick"), "Kai");
    ClearSent();
    Click("send");
    EXPECT_EQ(BoxText(), "确定要和Kai离婚吗？");
    Answer(1);
    EXPECT_EQ(SentBody(6502), Bytes().Str("").b);

    Tab(6);
    PickRing("Ring1", "Ring_List1", 0); // ring 2: the current one
    ClearSent();
    Click("send");
    EXPECT_EQ(BoxText(), "请选择与当前使用的不同的戒指");
    Answer(0); // the refusal's box, closed
    // Row 1 is item 1425, which is ring 5. It differs from the current ring 2, so the request now
    // gets as far as the confirmation, and 5 is the first byte of the body.
    PickRing("Ring1", "Ring_List1", 1);
    EXPECT_EQ(LabelText("RingNameChange"), "diamond");
    SetEdit("EditChangeRingText", "new");
    Click("send");
    EXPECT_EQ(BoxText(), "确定要换戒指吗？");
    Answer(1);
    EXPECT_EQ(SentBody(6506), Bytes().U8(5).Str("new").b);
    EXPECT_EQ(net->flags.back(), 0);

}

TEST_F(MerryDlgTest, Results) {
    Open();
    // The refresh column depends on the message and not on the result: 6501 and 6503 are followed
    // by one 2000 even when they report a failure, while 6507 sends none.
    const struct {
        uint16_t id;
        int32_t result;
        const char* text;
        bool refresh;
    } cases[] = {
        {6501, 0, "您的求婚已发送,请耐心等待回复", true},
        {6501, -3, "自己等级不够", true},
        {6501, -11, "未知错误。", true},
        {6501, 1, "", true},
        {6501, 40, "未知错误。", true},
        {6503, 0, "您的离婚申请已递交，离婚成功。", true},
        {6503, -1, "离婚必须拥有忘情水,请去商城购买", true},
        {6503, -2, "您尚未结婚,不能进行离婚", true},
        {6503, -3, "", true},
        {6507, 0, "更换戒指申请成功，请等待配偶回复", false},
        {6507, -5, "对方没有您所指定的结婚戒指，不能更换", false},
        {6507, 1, "", false},
        {6507, -6, "未知错误。", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Closes the box of the previous case, whose text could otherwise be taken for this one's.
        g_pZorUIMgr->CloseMessageBox();
        ClearSent();
        Hand(c.id, c.result);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(CountSent(2000), c.refresh ? 1 : 0);
    }
}

TEST_F(MerryDlgTest, PendingApplications) {
    Open();
    Msg proposal(6513);
    // The first byte is the kind and picks the labels to fill: 1 goes to Name1 and
    // ApplicationTime1, 2 to Name2.
    proposal << uint8_t{1} << "Kai" << uint8_t{0} << "2026-12-13";
    dlg->OnNetMessage(proposal.m);
    EXPECT_EQ(LabelText("Name1"), "Kai");
    EXPECT_EQ(LabelText("ApplicationTime1"), "2026-12-13");
    Msg divorce(6513);
    divorce << uint8_t{2} << "Nox" << uint8_t{0} << "t";
    dlg->OnNetMessage(divorce.m);
    EXPECT_EQ(LabelText("Name2"), "Nox");
    // Kinds 0 and 3 must raise no box, for which BoxType gives -1. They run before kind 9, whose
    // box would still be up.
    for (uint8_t kind : {0, 3}) {
        Msg quiet(6513);
        quiet << kind << uint8_t{0} << "x";
        dlg->OnNetMessage(quiet.m);
        EXPECT_EQ(BoxType(), -1);
    }
    Msg odd(6513);
    // The kind is the whole body here, so the error box has to come from that byte alone.
    odd << uint8_t{9};
    dlg->OnNetMessage(odd.m);
    EXPECT_EQ(BoxText(), "未知错误。");
}

} // namespace
} // namespace commtest
