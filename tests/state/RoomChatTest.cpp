// Room chat: what a typed line sends, the guards, received lines, the menu, the history.
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlTextList.h"
#include "character/RoomChar.h"
#include "platform/text/Gbk.h"
#include "tests/state/RoomFixture.h"
#include "tests/support/Mouse.h"

namespace roomtest {
namespace {

// Types into the room's chat edit, clicks its menus and feeds it server messages, then checks what
// was sent and which lines the lists show. Each test starts with "own" on place 0 and "bob" on
// place 1, already entered. Lines go out through the edit and come back from the recorded
// messages, while delivered messages end in the text lists. Sending is held back by a time guard,
// so the clocks must be stepped between lines that are meant to pass.
class RoomChat : public RoomWorld {
protected:
    void SetUp() override {
        me = SetLocal("own");
        Seat(0, {"own"});
        Seat(1, {"bob"});
        Enter();
        // The history is reached through the class and not the state object, so lines said in an
        // earlier test would still be in it; the history test counts from an empty one.
        CStateRoom::RoomHistory() = {};
    }
    Ctl2D::CCtlEdit* Edit() {
        // Null when the control is missing or is not an edit; the tests use the result unchecked,
        // so ChatEdit has to exist once the room is entered.
        return dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("ChatEdit"));
    }
    void Type(const std::string& utf8) { SetEdit("ChatEdit", utf8); }
    // Enter in the chat edit.
    void PressEnter() { test::PressKey(*ui, test::Key::Enter); }
    void Say(const std::string& utf8) {
        Type(utf8);
        PressEnter();
    }
    // The edit holds GBK; converting to UTF-8 lets the tests compare with their own literals.
    std::string Typed() { return plat::GbkToUtf8(Edit()->GetText()); }
    std::vector<std::string> Lines(const char* list) {
        auto* l = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl(list));
        std::vector<std::string> out;
        // A missing list gives no lines instead of a crash. Callers that take back() need at least
        // one line to be there.
        for (int i = 0; l != nullptr && i < l->GetItemCount(); ++i) {
            out.push_back(plat::GbkToUtf8(l->GetRow(i)->text));
        }
        return out;
    }
    // The fields of the last sent message of id, as strings and numbers in order.
    CMsg Sent(uint16_t id) {
        const CMsg* m = LastSent(id);
        // The expectation does not end the test, so a missing message falls through to an empty
        // one and is not dereferenced.
        EXPECT_NE(m, nullptr) << id;
        CMsg copy = m != nullptr ? *m : CMsg{};
        // Clear sets the reading back to the start and keeps the body, since the fields are read
        // right after it. Working on a copy leaves the recorded message as it was.
        copy.Clear();
        return copy;
    }
    // The first string of every message sent: the targets of the lines.
    std::vector<std::string> SentTargets() const {
        // This makes sense when every recorded message begins with a string, so the tests call
        // ClearSent before the lines they look at.
        std::vector<std::string> targets;
        for (const CMsg& m : net->sent) {
            CMsg c = m;
            c.Clear();
            std::string t;
            c >> t;
            targets.push_back(t);
        }
        return targets;
    }
    // Moves the chat guard's clock past its windows.
    void Later(uint32_t ms = 4000) {
        // Both clocks move by the same amount, so code reading either one sees the same time pass.
        clock->time += ms;
        milli.ms += ms;
    }
    CPlayerInfo* me = nullptr;
};

TEST_F(RoomChat, RoomLinesWhispersAndTheGuard) {
    Say("hello");
    std::string text;
    CMsg line = Sent(3011);
    line >> text;
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(Typed(), "");
    // The same line with no time passed: nothing more is sent and the text stays in the edit.
    Say("hello");
    EXPECT_EQ(SentIds().size(), 1u) << "within a second: silently kept";
    EXPECT_EQ(Typed(), "hello");
    Later(1500);
    // Enter alone is enough, as the held line is still in the edit. At 1500 ms the silent second
    // is over, and the repeat now gets a notice.
    PressEnter();
    EXPECT_EQ(Lines("AllChatList").back(), "请休息片刻，禁止刷屏！");
    Later();
    Say("[bob] hi");
    std::string target, said;
    // Starts at 9 so that a field that was not read cannot pass for the expected 0.
    uint8_t kind = 9;
    CMsg whisper = Sent(2017);
    whisper >> target >> said >> kind;
    EXPECT_EQ(target, "bob");
    EXPECT_EQ(said, "hi");
    EXPECT_EQ(kind, 0);
    // The prefix stays behind, ready for the next whisper to the same player.
    EXPECT_EQ(Typed(), "[bob] ");
    Later();
    ClearSent();
    Say("[own] me");
    EXPECT_TRUE(SentIds().empty()) << "a whisper to oneself";
    EXPECT_EQ(Typed(), "");
}

TEST_F(RoomChat, FamilyAndFriendLinesFollowTheShownList) {
    Click("chatmode"); // the menu of lists
    Click("chatmode_family");
    // The player has no family yet, so the line is not sent and the notice goes to the family
    // list.
    Say("hey");
    EXPECT_TRUE(SentIds().empty());
    EXPECT_EQ(Lines("FamilyChatList").back(), "你没有家族");
    Later();
    me->familyPost = 1;
    std::snprintf(me->familyName, sizeof me->familyName, "%s", "clan");
    Say("hey");
    std::string family, text;
    CMsg f = Sent(7529);
    f >> family >> text;
    EXPECT_EQ(family, "clan");
    EXPECT_EQ(Typed(), "/家族 ");
    Later();
    Click("Familychatmode"); // the menu's button shows the list in view
    Click("chatmode_friend");
    // With a count of 2, "bob" and "gone" are looked at: bob is online, "gone" was not added as a
    // user. "late" is third and lies past the count.
    CStateRoom::RoomFriendNames() = {"bob", "gone", "late"};
    users->FindUser("bob")->onlineFlag = 1;
    users->friendCount = 2;
    ClearSent();
    Say("yo");
    EXPECT_EQ(SentTargets(), (std::vector<std::string>{"own", "bob"})) << "echo, then online friends of the count";
    Later();
    ClearSent();
    Say("[bob] psst");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{2017}) << "a whisper stays a whisper";
    Msg echo(2018);
    echo << int32_t{0} << "own" << "yo" << uint8_t{1};
    Deliver(echo);
    EXPECT_EQ(Lines("FriendChatList").back(), "你说:yo");
    // A first field other than 0 reports a failed line. The notice goes to the general list
    // although the friend list is the one in view.
    Msg absent(2018);
    absent << int32_t{1} << "zed" << "x" << uint8_t{0};
    Deliver(absent);
    EXPECT_EQ(Lines("AllChatList").back(), "zed不在当前频道");
}

TEST_F(RoomChat, GestureWordsNeedTheItemAndACoolDown) {
    me->petWordCounts[1] = 1;
    timer->now = 200000;
    // The last gesture is 9000 back, which is long enough; 1000 back, further down, is refused.
    state->roomChars[0]->actionWordStamp = timer->now - 9000;
    Say("抱抱");
    ASSERT_NE(LastSent(3034), nullptr);
    EXPECT_EQ(LastSent(3034)->Body(), std::vector<uint8_t>{1});
    EXPECT_EQ(me->petWordCounts[1], 0);
    Later();
    ClearSent();
    state->roomChars[0]->actionWordStamp = timer->now - 1000;
    Say("跪");
    EXPECT_EQ(Lines("AllChatList").back(), "不能连续动作，请休息片刻");
    EXPECT_EQ(LastSent(3034), nullptr);
    Later();
    ClearSent();
    // A stamp of 0 lies 200000 back, so the cool-down cannot be what stops this word: the count
    // spent above is.
    state->roomChars[0]->actionWordStamp = 0;
    Say("抱");
    EXPECT_EQ(LastSent(3034), nullptr) << "no item left";
}

TEST_F(RoomChat, ReceivedLinesBubblesWhispersAndBlacklist) {
    Type("half typed");
    Msg whisper(2019);
    whisper << "bob" << "psst";
    Deliver(whisper);
    EXPECT_EQ(Typed(), "") << "a received whisper empties the edit";
    EXPECT_EQ(Lines("AllChatList").back(), "bob对你说:psst");
    EXPECT_EQ(state->replyTarget, "[bob] ");
    Msg line(3012);
    line << "bob" << "hi all";
    Deliver(line);
    EXPECT_EQ(Lines("AllChatList").back(), "bob:hi all");
    users->FindUser("bob")->isBlacklisted = 1;
    // The text differs from the line before, so a muted line that still got through would change
    // the last row.
    Msg muted(3012);
    muted << "bob" << "again";
    Deliver(muted);
    EXPECT_EQ(Lines("AllChatList").back(), "bob:hi all");
    Msg horn(2053);
    horn << int32_t{0} << "zed" << uint32_t{100891} << "big news";
    Deliver(horn);
    auto* all = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("AllChatList"));
    const auto* row = all->GetRow(all->GetItemCount() - 1);
    EXPECT_EQ(plat::GbkToUtf8(row->text), "[大喇叭]zed:big news");
    EXPECT_EQ(row->colour, 0xffffffffu);
    EXPECT_NE(row->flag, 0) << "highlighted";
}

TEST_F(RoomChat, AnExpressionInARoomLineShowsAsItsAnimation) {
    Msg line(3012);
    line << "bob" << plat::Utf8ToGbk("hi /开始");
    Deliver(line);
    auto* all = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("AllChatList"));
    ASSERT_NE(all, nullptr);
    const auto* row = all->GetRow(all->GetItemCount() - 1);
    // The expression becomes one hit on the row.
    EXPECT_EQ(row->hits.size(), 1u) << plat::GbkToUtf8(row->text);
}

TEST_F(RoomChat, ClickingALineWithASenderStartsAWhisper) {
    Msg line(3012);
    line << "bob" << "hi";
    Deliver(line);
    auto* all = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("AllChatList"));
    ASSERT_NE(all, nullptr);
    int y = 0;
    // Walks down pixel by pixel until the last row is met, so the test needs no row height. If the
    // row is not in view, y ends at the list's height and the assertion below stops the test
    // before the click.
    while (y < all->Height() && all->RowAtY(y) != all->GetItemCount() - 1) {
        ++y;
    }
    ASSERT_LT(y, all->Height()) << "the line is on the list";
    test::ClickAt(*ui, *all, static_cast<float>(all->Width() / 2), static_cast<float>(y));
    EXPECT_EQ(Typed(), "[bob] ");
}

TEST_F(RoomChat, HornNeedsAnEquippedHorn) {
    Type("news");
    Click("ChatSendButton");
    EXPECT_EQ(BoxText(), "您没有装备喇叭道具\r\n\r\n\r\n请到商城道具店购买，并在道具包中装备喇叭");
    g_pZorUIMgr->CloseMessageBox();
    me->functionItems[3].itemId = 100000;
    me->smallSpeakerCount = 2;
    Click("ChatSendButton");
    CMsg sent = Sent(2045);
    uint32_t style = 0;
    std::string text;
    sent >> style >> text;
    // The style sent is a number of its own, not the id of the equipped item. The text was not
    // typed again, so the refused attempt must have left it in the edit.
    EXPECT_EQ(style, 100069u);
    EXPECT_EQ(text, "news");
}

TEST_F(RoomChat, HistoryKeepsTwentyAndStepsBothWays) {
    for (int i = 0; i < 21; ++i) {
        // Without the step the guard would hold lines back and the history would come up short.
        Later();
        Say("line" + std::to_string(i));
    }
    ASSERT_EQ(CStateRoom::RoomHistory().lines.size(), 20u);
    // Of line0 to line20 the oldest is dropped, which leaves line1 to line20.
    EXPECT_EQ(CStateRoom::RoomHistory().lines.front(), "line1");
    test::PressKey(*ui, test::Key::Up);
    EXPECT_EQ(Typed(), "line20");
    test::PressKey(*ui, test::Key::Up);
    EXPECT_EQ(Typed(), "line19");
    test::PressKey(*ui, test::Key::Down);
    EXPECT_EQ(Typed(), "line20");
    test::PressKey(*ui, test::Key::Down);
    EXPECT_EQ(Typed(), "line20") << "past the last: the last again";
}

// Enter on the room screen, with no edit taking it: the first arms the own bubble, the
// second opens it for typing, and its line goes out as a room line. Enter on an empty chat
// line gives the keyboard up and arms the bubble too: the next Enter opens it.
TEST_F(RoomChat, EnterOnTheRoomOpensTheOwnBubbleForTyping) {
    Ctl2D::CCtlEdit* bubble = state->maleBubbles[0]->GetEdit();
    ASSERT_NE(bubble, nullptr);
    const auto typing = [&] {
        return Ctl2D::GetKeyboardFocus() == static_cast<Ctl2D::IControl*>(bubble);
    };
    test::PressCode(*ui, 28);
    EXPECT_FALSE(typing()) << "the first Enter arms it";
    test::PressCode(*ui, 28);
    ASSERT_TRUE(typing());
    // Goes to whatever holds the keyboard, here the bubble; the fixture's own Type writes to
    // ChatEdit by name.
    ASSERT_TRUE(test::Type("hi"));
    PressEnter();
    std::string text;
    Sent(3011) >> text;
    EXPECT_EQ(text, "hi");
    EXPECT_TRUE(typing()) << "the bubble stays open";
    // Moves to the empty chat line. Enter there gives up the keyboard and arms the bubble, so one
    // more Enter opens it instead of two.
    Type("");
    PressEnter();
    EXPECT_EQ(Ctl2D::GetKeyboardFocus(), nullptr);
    test::PressCode(*ui, 28);
    EXPECT_TRUE(typing());
}

TEST_F(RoomChat, ChatModeMenuShowsOneListAtATime) {
    Click("chatmode");
    EXPECT_TRUE(g_pZorUIMgr->FindControl("chatmodemenu")->IsShown());
    Click("chatmode_friend");
    EXPECT_EQ(state->chatMode, 1u);
    EXPECT_TRUE(g_pZorUIMgr->FindControl("FriendChatList")->IsShown());
    EXPECT_FALSE(g_pZorUIMgr->FindControl("AllChatList")->IsShown());
    EXPECT_TRUE(g_pZorUIMgr->FindControl("friendchatmode")->IsShown());
    // Set by hand here; a received whisper fills it in the same form.
    state->replyTarget = "[bob] ";
    Click("chatmode_talkback");
    EXPECT_EQ(Typed(), "[bob] ");
}

TEST_F(RoomChat, ExpressionsAppendThroughABoundedBuffer) {
    Click("expression1");
    Click("BtExpSel_0");
    ASSERT_NE(LastSent(3011), nullptr) << "an empty edit sends the expression alone";
    const std::string longText(300, 'x');
    // The limit is raised above the 300 characters so that the bound of 259 checked below cannot
    // come from the edit itself.
    Edit()->SetLimitText(1000);
    Type(longText);
    Click("expression1");
    Click("BtExpSel_1");
    EXPECT_LE(Edit()->GetText().size(), 259u);
}

TEST_F(RoomChat, AnExpressionPickedIntoANearlyFullEditSendsWholeCharacters) {
    const int32_t limit = Edit()->GetBuffer()->m_maxLength;
    ASSERT_GT(limit, 2);
    // Two bytes are left. The slash takes one, and the other cannot hold a two-byte GBK character,
    // so the text sent is one byte short of the limit.
    const std::string typed(static_cast<std::size_t>(limit - 2), 'x');
    Type(typed);
    Click("expression1");
    Click("BtExpSel_0"); // "/开始": the slash fits, the first character would not
    PressEnter();
    std::string text;
    CMsg line = Sent(3011);
    line >> text;
    EXPECT_EQ(plat::GbkPrefixLength(text, text.size()), text.size()) << "no half character";
    EXPECT_EQ(text, typed + "/");
}

// Each friend list replaces the one before: a friend removed in between gets no friend
// line, and the friend who stays is within the count.
TEST_F(RoomChat, EachFriendListReplacesTheOneBefore) {
    CStateRoom::RoomFriendNames().clear(); // as at the start of a run
    CPlayerInfo kai;
    std::snprintf(kai.name, sizeof kai.name, "%s", "kai");
    users->AddUser(&kai, false, false)->onlineFlag = 1;
    users->FindUser("bob")->onlineFlag = 1;
    Msg before(2032);
    before << int32_t{0} << int32_t{2} << "bob" << "kai";
    Deliver(before);
    Msg after(2032);
    after << int32_t{0} << int32_t{1} << "kai";
    Deliver(after);
    users->friendCount = 1; // as the lobby counted the last list
    Click("chatmode");
    Click("chatmode_friend");
    ClearSent();
    Say("yo");
    // Had the second list been added to the first, bob would still be first within the count of 1
    // and would get the line in kai's place.
    EXPECT_EQ(SentTargets(), (std::vector<std::string>{"own", "kai"}));
}

// A press in the chat window gives its lists the wheel: the shown list scrolls back
// through its lines.
TEST_F(RoomChat, APressInTheChatWindowGivesItsListsTheWheel) {
    for (int i = 0; i < 20; ++i) {
        Msg line(3012);
        line << "bob" << ("line " + std::to_string(i)).c_str();
        Deliver(line);
    }
    Frame();
    auto* list = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("AllChatList"));
    Ctl2D::CCtlBase* window = g_pZorUIMgr->FindControl("win4");
    ASSERT_TRUE(list != nullptr && window != nullptr);
    // The offset of the top row when scrolled to the end; above 0 means that there are more lines
    // than fit, so there is something to scroll back to.
    const int32_t last = list->GetTopOffset();
    ASSERT_GT(last, 0) << "the list shows its last lines";
    test::Wheel(*ui, 2);
    Frame();
    EXPECT_EQ(list->GetTopOffset(), last) << "no wheel before a press";
    // Right of the list, on the window itself.
    test::ClickAt(*ui, *window, static_cast<float>(window->Width() - 2), 60);
    test::Wheel(*ui, 2);
    Frame();
    Frame();
    EXPECT_LT(list->GetTopOffset(), last);
}

} // namespace
} // namespace roomtest
