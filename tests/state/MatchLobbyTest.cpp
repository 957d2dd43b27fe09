// The match lobby: its start-up exchange, the clock and its last seconds, the bonus and
// the NPC notice by server type, the leave lock, the stage prizes, the seat that leads to
// the match or stage room, and where its shared handlers differ from the channel lobby's.
#include <gtest/gtest.h>

#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlTextList.h"
#include "data/RoomMgr.h"
#include "platform/text/Gbk.h"
#include "state/lobby/StateMatchLobby.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "tests/state/LobbyWorld.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

using test::World;

// Runs the match lobby in one world shared by the whole suite: each test enters state 4 anew
// through the state manager, delivers server messages and reads the outcome from named controls,
// the sent messages and the global managers. The server type given on entering, 5 for a match
// server or 6 for a stage server, decides which behaviour is expected. Two clocks are in play: the
// kernel's timer here measures the time to the match end, the world's clock paces the NPC notice.
test::FakeNormalTimer& MlServerClock() {
    return *dynamic_cast<test::FakeNormalTimer*>(g_pKernel->GetNormalTimer());
}

// Gives 9999 when the control is missing or is no number label, so a failed lookup shows as a
// wrong value instead of a crash.
uint32_t MlNumber(const char* name) {
    auto* n = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name));
    return n ? static_cast<uint32_t>(n->m_value) : 9999;
}

// A missing control counts as not shown, so only a true result proves that the name exists.
bool MlShown(const char* name) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c && c->IsVisible();
}

// Reads column 0 from the top row down, so a comparison checks the order of the rows as well as
// their content; a missing list gives no keys.
std::vector<std::string> MlKeys(const char* name) {
    std::vector<std::string> keys;
    auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(name));
    for (int32_t row = 0; list && row < list->RowCount(); ++row) {
        std::string key;
        list->GetCellText(row, 0, key);
        keys.push_back(key);
    }
    return keys;
}

// Runs a frame before it looks, so a call also moves the lobby on by one step. The label's text
// counts only while a message box is open; otherwise the result is empty.
std::string MlBoxText() {
    World().Frame();
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
    return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
}

// A missing list gives -1, which sets it apart from an empty one with 0.
int MlNpcLines() {
    auto* list = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("AllChatList"));
    return list ? list->GetItemCount() : -1;
}

// What a test leaves in the shared managers is still there for the next one. The lobby is
// therefore left after each test, and Enter sets the server type and picture anew.
class MatchLobby : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_world = new test::LobbyWorld; }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    void TearDown() override { World().LeaveLobby(); }

    // A fresh match lobby of the server type, running, with the sent messages kept.
    CStateMatchLobby* Enter(uint16_t server, uint8_t picture = 2) {
        // Needed when a test enters twice: with the old lobby still running in state 4, the wait
        // below could end on that one.
        World().LeaveLobby();
        // Both values come before the state change, because the lobby that starts up shows the
        // mode picture and acts by the server type.
        g_pRoomMgr->currentServer = server;
        g_pRoomMgr->matchPicture = picture;
        g_pStateMgr->ChangeState(4);
        // The change takes frames. The id, the object and the phase are tested in this order, so
        // the state pointer is used only once it is known to be set.
        const bool running = World().FrameUntil([] {
            return g_pStateMgr->GetCurrentStateId() == 4 && g_pStateMgr->GetCurrentState() &&
                   g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
        });
        EXPECT_TRUE(running);
        // The fatal ASSERT macros need a function that returns void, so the failure is recorded
        // with EXPECT and the null result lets the caller stop.
        return running ? dynamic_cast<CStateMatchLobby*>(g_pStateMgr->GetCurrentState())
                       : nullptr;
    }

    static test::LobbyWorld* s_world;
};
test::LobbyWorld* MatchLobby::s_world = nullptr;

TEST_F(MatchLobby, StartsWithItsExchangeAndShowsItsModePicture) {
    CStateMatchLobby* lobby = Enter(5, 2);
    ASSERT_NE(lobby, nullptr);
    // Compared as a whole and before anything is delivered, so a missing, additional or reordered
    // request fails.
    EXPECT_EQ(World().SentIds(),
              (std::vector<uint16_t>{2000, 2073, 2010, 2002, 2031, 6000, 2509, 2500}));
    for (int i = 0; i < 4; ++i) {
        // Exactly one of the four pictures may show: picture 2 means gamemode2, with 0, 1 and 3
        // hidden.
        EXPECT_EQ(MlShown(("gamemode" + std::to_string(i)).c_str()), i == 2) << i;
    }
    for (const char* hidden : {"Stage0", "Stage4", "roomname0", "room4", "roomplayer4_5", "web1"}) {
        EXPECT_FALSE(MlShown(hidden)) << hidden;
    }
    EXPECT_TRUE(MlShown("bonus"));
    World().Deliver(world::MatchBonus(5000));
    EXPECT_EQ(MlNumber("bonus"), 5000u);
    EXPECT_EQ(MlBoxText(), plat::Gbk("与服务器连接中……"));
    // The wait box outlives the bonus message. The own player's data and then the item list finish
    // the start; an empty list is enough to close the box.
    World().Deliver(world::OwnInfo([] {
        world::OwnPlayer p;
        p.name = "Alice";
        return p;
    }()));
    World().Deliver(world::Bag({}));
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr) << "the item list closes the wait box";
}

// The two panel buttons are pressed as a player presses them: the one pressed last is the
// one selected, also when it is pressed again.
TEST_F(MatchLobby, ThePanelButtonsKeepOneSelected) {
    ASSERT_NE(Enter(5), nullptr);
    g_pZorUIMgr->CloseMessageBox(); // the wait box of the start
    // A missing button counts as unchecked, so the check for the pressed name fails instead of
    // passing unnoticed.
    const auto checked = [](const char* name) {
        auto* button = dynamic_cast<Ctl2D::CCtl3StateButton*>(g_pZorUIMgr->FindControl(name));
        return button != nullptr && button->IsChecked();
    };
    // The second press of win1 hits a button that is already selected, which would switch a plain
    // toggle off.
    for (const char* pressed : {"win3", "win1", "win1"}) {
        SCOPED_TRACE(pressed);
        World().Mouse(pressed);
        for (const char* button : {"win1", "win3"}) {
            EXPECT_EQ(checked(button), std::string(button) == pressed) << button;
        }
    }
}

TEST_F(MatchLobby, TheClockCountsDownAndTicksTheLastSecondsOnce) {
    CStateMatchLobby* lobby = Enter(5);
    ASSERT_NE(lobby, nullptr);
    MlServerClock().now = 1000000;
    World().Frame();
    EXPECT_EQ(MlNumber("time_minute"), 0u) << "nothing before the match time";
    struct Case {
        // Milliseconds until the match end.
        uint32_t left;
        uint32_t minutes, seconds;
        // The second whose sound is due next: 9 before the last seconds begin, -1 once the sound
        // for 0 has played.
        int32_t soundNext;
    };
    // 3665000 ms are 1 hour, 1 minute and 5 seconds; the hour has no label, so 1 and 5 remain.
    World().Deliver(world::MatchTime(1000000 + 3600000 + 65000));
    World().Frame();
    EXPECT_EQ(MlNumber("time_minute"), 1u) << "an hour and more: the rest of the hour";
    EXPECT_EQ(MlNumber("time_second"), 5u);
    World().Deliver(world::MatchTime(1000000 + 95000));
    // The rows are one falling sequence and depend on their order. Seconds are rounded down: 9500
    // ms shows 9 and plays its sound, which leaves 8 as the next; 9000 ms is still second 9, so
    // the counter stays at 8. At 900 ms it reaches -1 and stays there.
    const Case cases[] = {
        {95000, 1, 35, 9}, {9500, 0, 9, 8}, {9000, 0, 9, 8}, {8200, 0, 8, 7}, {7900, 0, 7, 6},
        {6100, 0, 6, 5},   {5100, 0, 5, 4}, {4100, 0, 4, 3}, {3100, 0, 3, 2}, {2100, 0, 2, 1},
        {1100, 0, 1, 0},   {900, 0, 0, -1}, {100, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        // With 9500 left this gives 1085500, that is 9500 before the end at 1095000.
        MlServerClock().now = 1000000 + 95000 - c.left;
        World().Frame();
        EXPECT_EQ(MlNumber("time_minute"), c.minutes);
        EXPECT_EQ(MlNumber("time_second"), c.seconds);
        EXPECT_EQ(lobby->CountdownSound(), c.soundNext) << "each second's sound once";
    }
    // This is 105 seconds past the end. In unsigned 32-bit arithmetic the difference would wrap to
    // 4294862296 ms and show 2 seconds, so the 0 proves that the lobby stops counting first.
    MlServerClock().now = 1000000 + 200000;
    World().Frame();
    EXPECT_EQ(MlNumber("time_second"), 0u) << "past the end the labels keep their values";
    // The timer belongs to the shared kernel and would carry this time into the next test.
    MlServerClock().now = 0;
}

TEST_F(MatchLobby, TheStageServerHidesTheBonusAndAnnouncesTheNpcsEveryThirtySeconds) {
    CStateMatchLobby* lobby = Enter(6);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->ServerType(), 6);
    // Delivered on purpose: an arriving amount must not bring the hidden label back.
    World().Deliver(world::MatchBonus(5000));
    EXPECT_FALSE(MlShown("bonus"));
    World().Frame();
    const int line = MlNpcLines(); // the rows one notice takes
    EXPECT_GT(line, 0) << "on the first step";
    // At 29 seconds nothing may be added; one more second completes the thirty and brings the
    // second notice, which doubles the rows.
    World().clock->time += 29000;
    World().Frame();
    EXPECT_EQ(MlNpcLines(), line);
    World().clock->time += 1000;
    World().Frame();
    EXPECT_EQ(MlNpcLines(), 2 * line);

    // Sixty seconds are twice the interval, so a notice would have come by now. The expected 0
    // also shows that the list exists, since a missing one gives -1.
    ASSERT_NE(Enter(5), nullptr);
    World().clock->time += 60000;
    World().Frames(2);
    EXPECT_EQ(MlNpcLines(), 0) << "never on a match server";
}

// In the free pass Esc starts the departure at once. In the locked pass Esc does nothing and the
// return button is out of reach; then the server's message starts the departure to state 2 with no
// further key.
TEST_F(MatchLobby, TheLeaveLockHoldsThePlayerUntilTheServerLetsGo) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "free");
        CStateMatchLobby* lobby = Enter(5);
        ASSERT_NE(lobby, nullptr);
        World().Own();
        World().Deliver(world::Bag({})); // the wait box goes: the lobby takes the Esc
        // Checked before the lock arrives, so that the later failure to reach the button can be
        // put down to the lock.
        ASSERT_TRUE(test::Reachable(*g_pZorUIMgr, "returnlubbysel"));
        if (locked) {
            World().Deliver(world::LeaveLock());
        }
        World().PressEsc();
        EXPECT_EQ(lobby->Departure().Started(), !locked) << "Esc";
        if (!locked) {
            continue;
        }
        EXPECT_FALSE(test::Reachable(*g_pZorUIMgr, "returnlubbysel")) << "the way back too";
        World().Deliver(world::MatchLeave());
        EXPECT_TRUE(lobby->Departure().Started());
        EXPECT_EQ(lobby->Departure().NextState(), 2);
    }
}

TEST_F(MatchLobby, StagePrizesReplaceOnlyTheGivenEntries) {
    ASSERT_NE(Enter(6), nullptr);
    // The old text makes an untouched entry recognisable: an empty string in the message means
    // keep, so entries 1 and 4 must still hold it afterwards.
    for (int i = 0; i < CRoomMgr::kStageCount; ++i) {
        g_pRoomMgr->stagePrizeTexts[i] = "old";
    }
    World().Deliver(world::StagePrizes({"a", "", "c", std::string(300, 'p'), ""}));
    EXPECT_EQ(g_pRoomMgr->stagePrizeTexts[0], "a");
    EXPECT_EQ(g_pRoomMgr->stagePrizeTexts[1], "old");
    EXPECT_EQ(g_pRoomMgr->stagePrizeTexts[2], "c");
    // Of 300 characters 259 are kept: a long text is cut, not refused.
    EXPECT_EQ(g_pRoomMgr->stagePrizeTexts[3], std::string(259, 'p'));
    EXPECT_EQ(g_pRoomMgr->stagePrizeTexts[4], "old");
}

TEST_F(MatchLobby, ASeatLeadsToTheMatchOrStageRoomAndARefusalStays) {
    for (uint16_t server : {uint16_t{5}, uint16_t{6}}) {
        SCOPED_TRACE(server);
        CStateMatchLobby* lobby = Enter(server);
        ASSERT_NE(lobby, nullptr);
        g_pZorUIMgr->CloseMessageBox();
        // The refusal goes first on the same lobby, so the next state checked at the end can only
        // come from the room reply. Server type 5 then leads to state 7 and type 6 to state 8.
        World().Deliver(world::JoinRefused(-2));
        EXPECT_EQ(MlBoxText(), plat::Gbk("该房间已满"));
        EXPECT_FALSE(lobby->Departure().Started());
        world::RoomHeader h;
        h.number = 3;
        const uint32_t values[3] = {};
        World().Deliver(world::CreateRoomReply(h, 0, 0, 1, 1, values));
        EXPECT_EQ(lobby->Departure().NextState(), server == 5 ? 7 : 8);
    }
}

// The parts form one story: each builds on the lists and names left by the one before, so they
// cannot be reordered freely.
TEST_F(MatchLobby, TheSharedHandlersKeepTheirMatchDifferences) {
    CStateMatchLobby* lobby = Enter(5);
    ASSERT_NE(lobby, nullptr);
    CPlayerInfo& me = World().Own();
    // Pam is partner, friend and family member at once, so a rule that favours the partner would
    // show in the order of the user list below.
    std::strcpy(me.partnerName, "Pam");
    std::strcpy(me.familyName, "Moon");
    world::User pam;
    pam.name = "Pam";
    world::User bob;
    bob.name = "Bob";
    bob.listed = 0;
    world::User own;
    own.name = "Alice";
    World().Deliver(world::UserList({own, pam, bob}));
    World().ClearSent();

    // The friend list: 4058 first, message order, the count stored.
    World().Deliver(world::NameList(2032, {"Zed", "Pam"}));
    ASSERT_FALSE(World().SentIds().empty());
    EXPECT_EQ(World().SentIds()[0], 4058);
    // Zed is not in the channel and Pam is; Zed staying first shows that present friends are not
    // moved up.
    EXPECT_EQ(MlKeys("FriendList"), (std::vector<std::string>{"Zed", "Pam"}));
    EXPECT_EQ(g_pUserMgr->friendCount, 2);

    // A friend added: the list is asked for again, not edited.
    World().ClearSent();
    World().Deliver(world::NameList(2060, {"Yan"}));
    World().Deliver(world::NameReply(2034, "Yan"));
    EXPECT_EQ(World().CountSent(2031), 1);
    // Yan appears in neither list and the count stays 2: the reply only causes the new 2031
    // request.
    EXPECT_EQ(MlKeys("FriendList"), (std::vector<std::string>{"Zed", "Pam"}));
    EXPECT_TRUE(MlKeys("BlackList").empty());
    EXPECT_EQ(g_pUserMgr->friendCount, 2);

    // Arrivals: no partner rule; a friend refreshed where it is.
    World().Deliver(world::ChannelEnter("Pam", 9, 0, 1, world::kNoItem));
    World().Deliver(world::ChannelEnter("Mat", 9, 0, 0, world::kNoItem));
    World().Deliver(world::ChannelEnter("Zed", 4, 1, 1, world::kNoItem));
    // Pam stands fourth, behind Mat and Bob, although she is the partner. Zed joins the user list
    // at its end but keeps the first row among the friends.
    EXPECT_EQ(MlKeys("AllUserList"), (std::vector<std::string>{"Alice", "Mat", "Bob", "Pam", "Zed"}));
    EXPECT_EQ(MlKeys("FriendList"), (std::vector<std::string>{"Zed", "Pam"})) << "in place";

    // The family list: every 7509 rebuilds; unknown members get no row.
    world::Family f;
    f.name = "Moon";
    World().Deliver(world::FamilyInfo(f));
    std::vector<world::FamilyRow> rows(3);
    // Ghost occurs nowhere else in this test, while Yan was named in the 2060 list and Pam is in
    // the channel.
    rows[0].name = "Ghost";
    rows[1].name = "Yan";
    rows[2].name = "Pam";
    World().Deliver(world::MemberList(0, true, rows));
    // The same rows arrive a second time; a handler that appended would show four members instead
    // of two.
    World().Deliver(world::MemberList(1, true, rows));
    EXPECT_EQ(MlKeys("FamilyList"), (std::vector<std::string>{"Pam", "Yan"}));

    // The status push leaves the family list alone.
    World().Deliver(world::UserStatus("Pam", 7));
    auto* family = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("FamilyList"));
    std::string where;
    // Row 0 is Pam, and her place must still read as the lobby although the push has just given
    // her the value 7.
    family->GetCellText(0, 3, where);
    EXPECT_EQ(where, plat::Gbk("大厅"));

    // 7000 only after the first mail list.
    World().ClearSent();
    World().Deliver(world::MailList({}));
    World().Deliver(world::MailList({}));
    EXPECT_EQ(World().CountSent(7000), 1);
}

TEST_F(MatchLobby, ItsOwnBrokenMessagesAreDroppedWithOneWarning) {
    CStateMatchLobby* lobby = Enter(5);
    ASSERT_NE(lobby, nullptr);
    g_pZorUIMgr->CloseMessageBox();
    using world::Break;
    // Puts the values these messages can set into one string, so a single comparison finds a
    // change in whichever of them. A handler that gains another effect needs its value added here.
    auto snapshot = [lobby] {
        std::string out = std::to_string(lobby->MatchEnd()) + "," +
                          std::to_string(lobby->ClockRunning()) + "," +
                          std::to_string(MlNumber("bonus")) + "," +
                          std::to_string(lobby->Departure().Started()) + "," +
                          std::to_string(g_pZorUIMgr->GetMessageBox() != nullptr) + "," +
                          std::to_string(World().net->sent.size());
        for (const std::string& text : g_pRoomMgr->stagePrizeTexts) {
            out += "|" + text;
        }
        return out;
    };
    struct Case {
        const char* what;
        // A default Break gives the whole message, another one a damaged copy. A plain function
        // pointer is enough because the lambdas capture nothing.
        CMsg (*build)(Break);
    };
    const Case cases[] = {
        {"2501", [](Break b) { return world::MatchTime(5000, b); }},
        {"2510", [](Break b) { return world::MatchBonus(70, b); }},
        {"4059", [](Break b) { return world::StagePrizes({"a", "", "c"}, b); }},
        {"3003", [](Break b) { return world::JoinRefused(-1, b); }},
        {"2005", [](Break b) {
             world::RoomHeader h;
             const uint32_t values[3] = {};
             return world::CreateRoomReply(h, 0, 0, 1, 1, values, 0, b);
         }},
    };
    for (const Case& c : cases) {
        const CMsg whole = c.build({});
        const std::size_t size = whole.Body().size();
        std::vector<Break> drops = {{Break::NoTerminator, 0}};
        // A body of 4 bytes gives the cut values 0, 1, 2 and 3. The body must not be empty, as
        // size - 1 would then wrap around.
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, size / 2, size - 1}) {
            drops.push_back({Break::Cut, static_cast<uint32_t>(cut)});
        }
        for (const Break& b : drops) {
            const CMsg broken = c.build(b);
            // A break can leave the body as it was, for example a missing terminator in a message
            // with no text. That message is still valid and would rightly be accepted.
            if (broken.Body() == whole.Body()) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + " break " + std::to_string(b.kind) + " " +
                         std::to_string(b.value));
            const std::string before = snapshot();
            const uint32_t warnings = g_pLogMgr->CurrentSink()->EventCount();
            World().Deliver(broken);
            EXPECT_EQ(snapshot(), before);
            // Counted as a difference, because the sink also holds the events of earlier messages.
            EXPECT_EQ(g_pLogMgr->CurrentSink()->EventCount() - warnings, 1u);
        }
    }
    // After all these broken messages the connection must still stand: they are dropped, not
    // answered with a disconnect.
    EXPECT_TRUE(World().net->connected);
}

} // namespace
