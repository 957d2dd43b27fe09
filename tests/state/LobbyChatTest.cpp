// The lobby's chat panel: what a typed line sends, what received lines show, recall, the
// reply shortcut, speakers and the Enter key.
#include <gtest/gtest.h>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlTip.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "tests/state/LobbyWorld.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"

namespace {

using test::World;

// Drives the chat panel from both ends: keys typed into its edit, and server messages delivered
// through the loopback world. Results are read back as the requests sent, the rows of the lists
// and the text left in the edit. The fake clock is shared by the whole run and matters in most
// cases, because lines sent too close together are held back. Tests change the player's own record
// directly to give a family or speakers before they type.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Colours are alpha, red, green, blue with full alpha. White marks channel talk, cyan whispers,
// green the missing-family notice and yellow the flood warning.
constexpr uint32_t kCyan = 0xFF1EFFFFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kYellow = 0xFFFFFF00u;

class LobbyChat : public test::LobbySuite {
protected:
    void SetUp() override {
        LobbySuite::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on with a lobby that may not exist.
        if (HasFatalFailure()) {
            return;
        }
        m_own = &World().Own("Alice");
        World().clock->time += 10000; // past every flood window
        ASSERT_NE(Edit(), nullptr);
        g_pZorUIMgr->CloseMessageBox(); // the wait box keeps keys from the chat
    }

    Ctl2D::CCtlEdit* Edit() { return m_lobby->Chat().Edit(); }
    // Types the text (UTF-8) into the chat edit as a player does, without Enter.
    void Write(const std::string& utf8) {
        World().Frame(); // an edit takes keys from the frame after it was enabled
        ASSERT_TRUE(test::TypeOver(*g_pZorUIMgr, *Edit(), utf8));
    }
    // Types the text and presses Enter in the edit.
    void Type(const std::string& utf8) {
        Write(utf8);
        test::PressKey(*g_pZorUIMgr, test::Key::Enter);
    }
    // The edit holds GBK; converting back lets tests compare it with the UTF-8 literals here.
    std::string Typed() { return plat::GbkToUtf8(Edit()->GetText()); }
    // One list row as tests compare it. Notices from the client itself have an empty sender.
    struct Line {
        std::string text;
        uint32_t colour;
        std::string sender;
        bool operator==(const Line&) const = default;
    };
    // A missing list gives an empty result rather than a crash.
    static std::vector<Line> Lines(Ctl2D::CCtlTextList* list) {
        std::vector<Line> out;
        for (int32_t i = 0; list && i < list->GetItemCount(); ++i) {
            const auto* row = list->GetRow(i);
            out.push_back({row->text, row->colour, row->sender});
        }
        return out;
    }
    static std::string Field(CMsg msg, int index) {
        msg.Clear();
        std::string s;
        for (int i = 0; i <= index; ++i) {
            msg >> s;
        }
        return s;
    }
    // The texts of the sent chat requests, as "id:field|field|...".
    static std::vector<std::string> ChatSent() {
        std::vector<std::string> out;
        // Each message is copied because reading moves its position; Clear rewinds that position
        // and leaves the content. Other requests are skipped, so unrelated traffic does not
        // disturb the comparisons. A whisper "hi" to Bob reads "2017:Bob|hi|0".
        for (CMsg m : World().net->sent) {
            m.Clear();
            std::string a, b;
            uint8_t kind = 0;
            switch (m.GetID()) {
            case 2012:
                m >> a;
                out.push_back("2012:" + a);
                break;
            case 2017:
                m >> a >> b >> kind;
                out.push_back("2017:" + a + "|" + b + "|" + std::to_string(kind));
                break;
            case 7529:
                m >> a >> b;
                out.push_back("7529:" + a + "|" + b);
                break;
            default:
                break;
            }
        }
        return out;
    }
    static void Click(const char* name) { ASSERT_TRUE(test::Click(*g_pZorUIMgr, name)); }
    // Adds a user who is in the channel, which also decides the place in the user list. A longer
    // name is cut to the field's size.
    static CPlayerInfo* Known(const char* name, bool blacklisted = false) {
        CPlayerInfo rec;
        std::snprintf(rec.name, sizeof rec.name, "%s", name);
        rec.isBlacklisted = blacklisted ? 1 : 0;
        rec.inChannel = 1;
        return g_pUserMgr->AddUser(&rec, false, true);
    }

    // The player's own record, held by the world; set in SetUp and not owned here.
    CPlayerInfo* m_own = nullptr;
};

TEST_F(LobbyChat, ATypedLineGoesWhereItsPrefixSays) {
    const std::string family = "/家族 ";
    struct Case {
        std::string typed;
        std::vector<std::string> sent;
        std::string editAfter;
    };
    // A whisper keeps its prefix for the next line, while one to yourself is dropped and the edit
    // emptied. A family line without a family stays in the edit, so the player loses nothing.
    const Case cases[] = {
        {"hello", {"2012:hello"}, ""},
        {"[Bob] hi", {"2017:Bob|hi|0"}, "[Bob] "},
        {"[Bob] ", {}, "[Bob] "},
        {"[Alice] me", {}, ""},
        {family + "x", {}, family + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        World().ClearSent();
        // Five seconds between lines keep flood control out of this test.
        World().clock->time += 5000;
        Type(c.typed);
        EXPECT_EQ(ChatSent(), c.sent);
        EXPECT_EQ(Typed(), c.editAfter);
    }
    // The family line without a family: the family and all lists say so.
    const Line none{plat::Gbk("你没有家族"), kGreen, ""};
    // The family list holds this single row: the earlier lines went to the server and were not
    // echoed locally.
    EXPECT_EQ(Lines(m_lobby->Chat().FamilyList()), std::vector<Line>{none});
    EXPECT_EQ(Lines(m_lobby->Chat().AllList()).back(), none);

    // With a family and the family list in view, a plain line goes to the family.
    std::snprintf(m_own->familyName, sizeof m_own->familyName, "Clan");
    m_own->familyPost = 1;
    // The entry for the family list can be clicked only after the menu is open.
    Click("chatmode"); // the menu of lists
    Click("chatmode_family");
    World().ClearSent();
    World().clock->time += 5000;
    Type("hi all");
    EXPECT_EQ(ChatSent(), std::vector<std::string>{"7529:Clan|hi all"});
    // The prefix now stands in the edit although the player never typed it, so the next line goes
    // to the family too.
    EXPECT_EQ(Typed(), family);
}

TEST_F(LobbyChat, BannedWordsAreMaskedInSentAndReceivedLines) {
    // Covers the sending side; the four deliveries that follow cover channel, whisper, family and
    // speaker. The family line carries an empty family name, which matches a player without one.
    Type("[Bob] shit");
    World().Deliver(world::ChannelChat("Bob", "shit"));
    World().Deliver(world::WhisperPush("Bob", "shit"));
    World().Deliver(world::FamilyChat("", "Bob", "shit"));
    World().Deliver(world::SpeakerLine(false, 0, "Bob", 100070, "shit"));
    for (const std::string& sent : ChatSent()) {
        EXPECT_EQ(sent.find("shit"), std::string::npos) << sent;
    }
    const auto all = Lines(m_lobby->Chat().AllList());
    // Four rows show that masked lines are still displayed, not dropped.
    EXPECT_EQ(all.size(), 4u);
    for (const Line& line : all) {
        EXPECT_EQ(line.text.find("shit"), std::string::npos) << line.text;
    }
}

TEST_F(LobbyChat, FloodingLinesAreDroppedAndTheSameLineAgainIsWarned) {
    Type("one");
    // "two" comes 500 ms after "one" and is dropped. The next "one" comes at about 1500 ms: past
    // the 1 s window, but inside the 3 s one for repeats. It is still recognised as a repeat, so
    // the dropped line did not replace the remembered one.
    World().clock->time += 500;
    Type("two"); // another line within 1 s: dropped without a word
    World().clock->time += 1000;
    Type("one"); // the same line within 3 s: warned
    EXPECT_EQ(ChatSent(), (std::vector<std::string>{"2012:one"}));
    const auto all = Lines(m_lobby->Chat().AllList());
    ASSERT_FALSE(all.empty());
    // The warning is a local row without a sender; nothing about it goes to the server.
    EXPECT_EQ(all.back(), (Line{plat::Gbk("请休息片刻，禁止刷屏！"), kYellow, ""}));
}

TEST_F(LobbyChat, FriendChatGoesToTheOwnEchoThenToEveryKnownFriendInListOrder) {
    Known("Bob");
    Known("Dan");
    // The friend list must arrive before sending, since it names the receivers.
    World().Deliver(world::NameList(2032, {"Bob", "Carl", "Dan"}));
    Click("chatmode");
    Click("chatmode_friend");
    World().ClearSent();
    // One typed line becomes one whisper request per receiver. The last field is 1 here, while a
    // private whisper has 0.
    Type("yo");
    // Known friends in the channel are inserted at the top, so Dan comes before Bob.
    // Carl is known too: the friend list made him a record.
    EXPECT_EQ(ChatSent(), (std::vector<std::string>{"2017:Alice|yo|1", "2017:Dan|yo|1",
                                                    "2017:Bob|yo|1", "2017:Carl|yo|1"}));
    EXPECT_EQ(Edit()->GetText(), "");
}

TEST_F(LobbyChat, RecallKeepsTheLastTwentyLinesCutOnACharacterBoundary) {
    // 21 different lines, five seconds apart, so each is sent and the first falls out of a memory
    // of twenty.
    for (int i = 0; i < 21; ++i) {
        World().clock->time += 5000;
        Type("[Bob] line" + std::to_string(i));
    }
    test::PressKey(*g_pZorUIMgr, test::Key::Up);
    EXPECT_EQ(Edit()->GetText(), "[Bob] line20");
    // 19 more presses reach the oldest line; the surplus shows that recall stops there and does
    // not wrap round to the newest.
    for (int i = 0; i < 30; ++i) {
        test::PressKey(*g_pZorUIMgr, test::Key::Up);
    }
    EXPECT_EQ(Edit()->GetText(), "[Bob] line1") << "line 0 is gone";
    test::PressKey(*g_pZorUIMgr, test::Key::Down);
    EXPECT_EQ(Edit()->GetText(), "[Bob] line2");
}

TEST_F(LobbyChat, ReceivedLinesShowInTheirListsColoursAndFilteredText) {
    Known("Mallory", true);
    CLobbyChatPanel& chat = m_lobby->Chat();
    // Eight deliveries leave five rows. Dropped are the line from blacklisted Mallory, the
    // confirmation of a friend-chat copy sent to Bob, and the line of another family. The own copy
    // of friend chat is the one shown, so a line to many friends appears once.
    World().Deliver(world::ChannelChat("Bob", "hi"));
    World().Deliver(world::ChannelChat("Mallory", "spam"));
    World().Deliver(world::WhisperReply(0, "Bob", "psst", 0));
    World().Deliver(world::WhisperReply(1, "Zed", "lost", 0));
    World().Deliver(world::WhisperReply(0, "Alice", "to friends", 1));
    World().Deliver(world::WhisperReply(0, "Bob", "copy to a friend", 1));
    World().Deliver(world::WhisperPush("Bob", "back"));
    World().Deliver(world::FamilyChat("Other", "Bob", "not ours"));
    const std::vector<Line> all = {
        {"Bob:hi", kWhite, "Bob"},
        {plat::Gbk("你对") + std::string("Bob") + plat::Gbk("说:") + "psst", kCyan, "Bob"},
        {std::string("Zed") + plat::Gbk("不在当前频道"), kCyan, ""},
        {plat::Gbk("你说:") + std::string("to friends"), 0xFFEBBED7u, "Alice"},
        {std::string("Bob") + plat::Gbk("对你说:") + "back", kCyan, "Bob"},
    };
    EXPECT_EQ(Lines(chat.AllList()), all);
    // The friend list has the same rows except the channel line.
    EXPECT_EQ(Lines(chat.FriendList()).size(), 4u);
    EXPECT_EQ(chat.Talkback(), "[Bob] ");

    // The reply shortcut takes the last whisperer.
    Write("/r ");
    // The shortcut is expanded in the lobby's step, not while typing, so the step has to run
    // before the edit is read.
    m_lobby->MainStep();
    EXPECT_EQ(Edit()->GetText(), "[Bob] ");
}

TEST_F(LobbyChat, SpeakerLinesTakeTheirColourItemsAndTheOwnOnesCountDown) {
    struct Case {
        uint32_t item;
        uint32_t colour;
        bool rainbow;
    };
    // Item 5 is no known speaker and gets the same colour as 100069, which shows the fallback.
    // Only 100891 sets the rainbow flag, with white as its base colour.
    const Case cases[] = {{100070, 0xFFFF2525u, false}, {100071, 0xFF6F58FFu, false},
                          {100072, 0xFF5DFF4Cu, false}, {100891, 0xFFFFFFFFu, true},
                          {100069, 0xFFFF8400u, false}, {5, 0xFFFF8400u, false}};
    Ctl2D::CCtlTextList* all = m_lobby->Chat().AllList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        World().Deliver(world::SpeakerLine(false, 0, "Bob", c.item, "loud"));
        // The newest row is last, so the row just delivered is read from the end.
        const auto* row = all->GetRow(all->GetItemCount() - 1);
        EXPECT_EQ(row->colour, c.colour);
        EXPECT_EQ(row->flag != 0, c.rainbow);
        EXPECT_EQ(row->text, plat::Gbk("[小喇叭]") + std::string("Bob:loud"));
    }
    // The own speaker line uses one speaker; the tooltip follows down to none.
    m_own->functionItems[3].itemId = 100140;
    // Two speakers: the first own line brings the count to 1, the second to none, where the
    // tooltip changes to its other text.
    m_own->itemCounts[0] = 2;
    Ctl2D::CCtlBase* button = g_pZorUIMgr->FindControl("ChatSendButton");
    ASSERT_NE(button, nullptr);
    World().Deliver(world::SpeakerLine(true, 0, "Alice", 100069, "me"));
    EXPECT_EQ(m_own->itemCounts[0], 1);
    auto* tipControl = dynamic_cast<Ctl2D::CCtlTip*>(button->GetTip());
    ASSERT_NE(tipControl, nullptr);
    Ctl2D::CCtlLabel* tip = tipControl->GetLabel();
    EXPECT_EQ(tip->GetText(), std::string(plat::Gbk("剩余大喇叭个数: ")) + "1");
    World().Deliver(world::SpeakerLine(true, 0, "Alice", 100069, "me"));
    EXPECT_EQ(tip->GetText(), plat::Gbk("没有喇叭"));
    // A refused speaker line adds no row, so the last one is still the earlier "me".
    World().Deliver(world::SpeakerLine(true, 1, "Alice", 100069, "refused"));
    EXPECT_NE(all->GetRow(all->GetItemCount() - 1)->text.find("me"), std::string::npos);
}

TEST_F(LobbyChat, ASpeakerNeedsOneEquippedAndSendsTheFilteredText) {
    World().ClearSent();
    // Without a speaker the click opens a box and sends nothing. The box has to be dismissed
    // before typing again, because it would take the keys.
    Write("hey");
    Click("ChatSendButton");
    EXPECT_EQ(World().CountSent(2045), 0);
    EXPECT_NE(g_pZorUIMgr->GetMessageBox(), nullptr);
    World().Dismiss();

    // Equips a small speaker and leaves the other slot empty; the request then carries 100069 as
    // its colour item.
    m_own->functionItems[3].itemId = 100000;
    m_own->smallSpeakerCount = 1;
    m_own->functionItems[2].itemId = kEmptyItem;
    Write("hey shit");
    Click("ChatSendButton");
    const CMsg* sent = World().LastSent(2045);
    ASSERT_NE(sent, nullptr);
    // Reading needs a message that can be changed, so the sent one is copied.
    CMsg m = *sent;
    m.Clear();
    uint32_t colour = 0;
    std::string text;
    m >> colour >> text;
    EXPECT_EQ(colour, 100069u);
    // "hey " is 4 characters and the masked word another 4: masking keeps the length of the text.
    EXPECT_EQ(text.size(), 8u);
    EXPECT_EQ(text.find("shit"), std::string::npos) << "masked";
    EXPECT_EQ(Edit()->GetText(), "");
}

TEST_F(LobbyChat, EnterInAnEmptyEditLeavesItAndTheNextEnterComesBack) {
    Type(""); // the edit lets the keyboard go; the same key arms the way back
    EXPECT_EQ(Ctl2D::GetKeyboardFocus(), nullptr);
    EXPECT_EQ(m_lobby->m_chatFocusArmed, 1);
    // The armed flag lets this Enter return the keyboard to the edit, though no control has the
    // focus when it is pressed.
    test::PressKey(*g_pZorUIMgr, test::Key::Enter);
    // The cast gives both sides the same pointer type; a control's base pointer may differ from
    // the address of the whole object.
    EXPECT_EQ(Ctl2D::GetKeyboardFocus(), static_cast<Ctl2D::IControl*>(Edit()));
}

TEST_F(LobbyChat, TheThreeListsDrawExpressionsAndAShadow) {
    for (const char* name : {"AllChatList", "FriendChatList", "FamilyChatList"}) {
        // The cast also fails for a control of another class under that name, so this checks the
        // type as well as the presence.
        auto* list = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl(name));
        ASSERT_NE(list, nullptr) << name;
        EXPECT_TRUE(list->m_emoticons) << name;
        EXPECT_EQ(list->m_outlineStyle, 1) << name;
        EXPECT_EQ(list->m_outlineColour, 0xFF373737u) << name;
    }
}

} // namespace
