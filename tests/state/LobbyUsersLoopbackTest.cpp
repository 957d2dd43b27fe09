// The lobbies against the sample world, with faster pushes, over real connections: users
// arrive, change rooms and leave; a proposal answered Yes comes back as a marriage; a
// hostile phase changes nothing; the match lobby on a match and a stage server from its
// start-up exchange to the seat that leads to the match or stage room.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "data/RoomMgr.h"
#include "platform/text/Gbk.h"
#include "state/lobby/StateMatchLobby.h"
#include "system/Kernel.h"
#include "tests/state/LobbyLoopbackServer.h"
#include "tests/state/LobbyWorld.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/Mouse.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

using test::World;

// The suite's world pushes users every kUserPushEvery ms; the match lobby locks leaving at
// kLockAfter and seats at kSeatAfter.
constexpr uint64_t kUserPushEvery = 400;
constexpr uint64_t kLockAfter = 300;
constexpr uint64_t kSeatAfter = 900;

Ctl2D::CCtlReportList* UsersList(const char* name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(name));
}

std::string UsersBoxText() {
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
    return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
}

class LobbyUsersLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_world = new test::LobbyWorld;
        std::stringstream text;
        text << test::SampleWorldText();
        // Faster pushes, with the ones that open boxes; the match script in fractions of a
        // second.
        text << "\nuserpush every=" << kUserPushEvery << " boxes=1\nmatch end=95000 bonus=5000"
             << " lock=" << kLockAfter << " seat=" << kSeatAfter << "\n";
        s_loop = new test::LobbyLoopbackServer;
        ASSERT_TRUE(s_loop->Start(*s_world, text.str()));
    }
    static void TearDownTestSuite() {
        s_loop->Stop(*s_world);
        delete s_world;
        delete s_loop;
        s_world = nullptr;
    }
    // A test that failed while the world was held leaves the next one a running world.
    void TearDown() override {
        if (s_loop->served) {
            s_loop->served->ReleaseAll();
        }
    }
    static bool Until(const std::function<bool()>& done) { return World().FrameUntil(done); }
    static CLoopbackWorld& Served() { return *s_loop->served; }

    static test::LobbyWorld* s_world;
    static test::LobbyLoopbackServer* s_loop;
};
test::LobbyWorld* LobbyUsersLoopback::s_world = nullptr;
test::LobbyLoopbackServer* LobbyUsersLoopback::s_loop = nullptr;

TEST_F(LobbyUsersLoopback, UsersComeAndGoAProposalIsAnsweredAndHostileMessagesChangeNothing) {
    // The world waits for the test at the guest's status (its departure comes next) and at
    // the proposal (the ring change's box would replace it).
    Served().HoldAt(world::Step::UserStatus);
    Served().HoldAt(world::Step::Proposal);
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    Ctl2D::CCtlReportList* all = UsersList("AllUserList");
    ASSERT_NE(all, nullptr);
    // The own player and the world's 41 channel users.
    ASSERT_TRUE(Until([&] { return all->RowCount() >= 42; }));
    std::string first;
    all->GetCellText(0, 0, first);
    EXPECT_EQ(first, "Mira");
    ASSERT_TRUE(Until([&] { return all->FindItem("Guest0") >= 0; }));
    ASSERT_TRUE(Until([&] {
        std::string where;
        const int32_t row = all->FindItem("Guest0");
        return row >= 0 && all->GetCellText(row, 3, where) && where == "100";
    }));
    // However long the client stalls, the held world sends no departure.
    ASSERT_TRUE(s_loop->RunAhead(World(), kUserPushEvery));
    std::string where;
    const int32_t guest = all->FindItem("Guest0");
    EXPECT_TRUE(guest >= 0 && all->GetCellText(guest, 3, where) && where == "100")
        << "the guest left while the world was held";
    Served().Release();
    ASSERT_TRUE(Until([&] { return all->FindItem("Guest0") < 0; }));
    EXPECT_NE(g_pUserMgr->FindUser("Guest0"), nullptr);

    // The partner proposes; Yes goes back with the name and comes back as a marriage.
    ASSERT_TRUE(Until([&] { return lobby->Proposer() == "Kai"; }));
    ASSERT_TRUE(Until([] {
        return test::Reachable(*g_pZorUIMgr, test::BoxButton(*g_pZorUIMgr, CNoticeBoxDlg::kYes));
    }));
    // However long the player takes to answer, the held world's ring change does not replace
    // the proposal's box.
    const std::string proposal = UsersBoxText();
    ASSERT_TRUE(s_loop->RunAhead(World(), kUserPushEvery));
    ASSERT_EQ(UsersBoxText(), proposal) << "another box came while the world was held";
    ASSERT_TRUE(test::AnswerBox(*g_pZorUIMgr, CNoticeBoxDlg::kYes));
    EXPECT_TRUE(Until([] {
        return UsersBoxText() ==
               std::string(plat::Gbk("恭喜您与玩家Kai正式结为夫妻。请到邮件箱领取结婚礼品。"));
    }));

    // A hostile phase, the world still held: none of its own pushes (a pet outing resets the
    // exploration, a timed invitation names room 100) comes between.
    const auto conn = s_loop->server.Clients().front();
    using world::Break;
    const int32_t kai = all->FindItem("Kai");
    ASSERT_GE(kai, 0);
    s_loop->server.Push(conn, world::ChannelLeave("Kai", {Break::NoTerminator, 0}));
    s_loop->server.Push(conn, world::ChannelEnter("Kai", 1, 1, 1, 0, {Break::Cut, 6}));
    s_loop->server.Push(conn, world::PetExploration({1, 2}, 5, {Break::Count, 1000}));
    s_loop->server.Push(conn, world::ChannelLeave("Nobody"));
    s_loop->server.Push(conn, world::Invite("Kai", 101, 0));
    ASSERT_TRUE(Until([&] { return lobby->InvitedRoom() == 101; }));
    EXPECT_GE(all->FindItem("Kai"), 0);
    EXPECT_EQ(lobby->Pets().Exploration().count, -1);
    EXPECT_TRUE(g_pKernel->GetNetHandler()->IsConnected());
    Served().Release();
}

TEST_F(LobbyUsersLoopback, TheMatchLobbyFromItsStartToTheSeat) {
    for (uint16_t server : {uint16_t{5}, uint16_t{6}}) {
        SCOPED_TRACE(server);
        World().LeaveLobby();
        // The seat follows the lock: the world waits at the lock for the leave's check.
        Served().HoldAt(world::Step::LeaveLock);
        g_pRoomMgr->currentServer = server;
        g_pStateMgr->ChangeState(4);
        ASSERT_TRUE(Until([] {
            return g_pStateMgr->GetCurrentStateId() == 4 && g_pStateMgr->GetCurrentState() &&
                   g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
        }));
        auto* lobby = dynamic_cast<CStateMatchLobby*>(g_pStateMgr->GetCurrentState());
        ASSERT_NE(lobby, nullptr);
        ASSERT_TRUE(Until([&] { return lobby->ClockRunning(); }));
        ASSERT_TRUE(Until([] { return g_pRoomMgr->stagePrizeTexts[0] == "Silver Fringe"; }));
        ASSERT_TRUE(Until([] { return g_pUserMgr->GetLocalPlayer() != nullptr; }));
        if (server == 5) {
            auto* bonus = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl("bonus"));
            ASSERT_TRUE(Until([&] { return bonus && bonus->m_value == 5000; }));
        }
        // The level prize's box, on top of the screen: the mail can wait.
        ASSERT_TRUE(Until([] { return UsersBoxText().find("27") != std::string::npos; }));
        World().Answer(CNoticeBoxDlg::kNo);
        // The lock itself, on a screen that takes input: a box disables the button too.
        Ctl2D::CCtlBase* back = g_pZorUIMgr->FindControl("returnlubbysel");
        ASSERT_TRUE(Until([&] { return back && back->m_disabled && !back->m_parentDisabled; }))
            << "the leave lock";
        // However long the client stalls, the held world does not seat it.
        ASSERT_TRUE(s_loop->RunAhead(World(), kSeatAfter - kLockAfter));
        EXPECT_FALSE(lobby->Departure().Started()) << "seated while the world was held";
        lobby->OnEscape();
        EXPECT_FALSE(lobby->Departure().Started());
        Served().Release();
        ASSERT_TRUE(Until([&] { return lobby->Departure().Started(); })) << "the seat";
        EXPECT_EQ(lobby->Departure().NextState(), server == 5 ? 7 : 8);
        World().clock->step = 100;
        EXPECT_TRUE(Until([server] {
            return g_pStateMgr->GetCurrentStateId() == (server == 5 ? 7u : 8u);
        }));
        World().clock->step = 16;
    }
}

} // namespace
