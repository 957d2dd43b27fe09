// The lobby against the sample world over real connections: the start-up exchange, joins,
// chat between two clients and with the world's scripted user, a hostile phase, and the
// roads into a room.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "state/dialog/RoomDialogs.h"
#include "data/RoomMgr.h"
#include "system/Kernel.h"
#include "tests/state/LobbyLoopbackServer.h"
#include "tests/state/LobbyWorld.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Keyboard.h"
#include "tests/support/LoopbackLogin.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldLobby.h"

namespace {

using test::World;

// The kinds of the world's timed lobby pushes, which come in turn.
constexpr int kLobbyPushKinds = 9;

// A second client that keeps what it receives.
struct RawClient {
    RawClient() : net(CreateNetvio()) {
        net->m_receivers.Append(MakeMemberDelegate(this, &RawClient::OnMessage));
    }
    ~RawClient() { delete net; }
    void OnMessage(uintptr_t msg) { received.push_back(*reinterpret_cast<CMsg*>(msg)); }
    void Send(CMsg msg) { net->SendMsg(msg, 1, 0); }
    INetHandler* net;
    std::vector<CMsg> received;
};

class LobbyLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_world = new test::LobbyWorld;
        s_loop = new test::LobbyLoopbackServer;
        ASSERT_TRUE(s_loop->Start(*s_world, test::SampleWorldText()));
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
    static std::string BoxText() {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
        return g_pZorUIMgr->GetMessageBox() && label ? label->GetText() : std::string();
    }
    static bool AllListHas(CStateLobby* lobby, const std::string& text) {
        Ctl2D::CCtlTextList* list = lobby->Chat().AllList();
        for (int32_t i = 0; list && i < list->GetItemCount(); ++i) {
            if (list->GetRow(i)->text == text) {
                return true;
            }
        }
        return false;
    }
    static int RowOf(CStateLobby* lobby, int32_t room) {
        for (int row = 0; row < 6; ++row) {
            if (lobby->FirstShown() + row < static_cast<int>(lobby->WaitingRooms().size()) &&
                lobby->WaitingRooms()[static_cast<std::size_t>(lobby->FirstShown() + row)]
                        ->number == room) {
                return row;
            }
        }
        return -1;
    }
    static void Join(CStateLobby* lobby, int32_t room) {
        lobby->FillRoomPage(0);
        int row = RowOf(lobby, room);
        if (row < 0) {
            lobby->FillRoomPage(6);
            row = RowOf(lobby, room);
        }
        ASSERT_GE(row, 0) << room;
        auto* button = g_pZorUIMgr->FindControl("roomchk" + std::to_string(row));
        const auto address = reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(button));
        lobby->OnRoomRowClick(1, address, 0);
        lobby->OnRoomRowDoubleClick(address, 0);
    }

    static test::LobbyWorld* s_world;
    static test::LobbyLoopbackServer* s_loop;
};
test::LobbyWorld* LobbyLoopback::s_world = nullptr;
test::LobbyLoopbackServer* LobbyLoopback::s_loop = nullptr;

TEST_F(LobbyLoopback, FromStartUpThroughChatAndAHostilePhaseIntoARoom) {
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    // The start-up exchange: the list in two parts, the own record and bag, the level prize.
    ASSERT_TRUE(Until([&] { return lobby->RoomListComplete() && g_pUserMgr->GetLocalPlayer() &&
                                   BoxText().find("27") != std::string::npos; }));
    EXPECT_GE(lobby->WaitingRooms().size(), 7u);
    EXPECT_EQ(lobby->LevelPrize(), -1) << "announced";
    World().Answer(CNoticeBoxDlg::kNo); // the mail can wait

    // A refused join shows its text; the password join comes later.
    Join(lobby, 11);
    ASSERT_TRUE(Until([&] { return !lobby->Joining(); }));
    World().Frame();
    EXPECT_EQ(BoxText(), plat::Gbk("该房间已满"));
    World().Dismiss();

    // A line between two clients, both ways.
    RawClient other;
    ASSERT_TRUE(test::OpenLoopbackConnection(other.net, s_loop->server.Port(), "oldver1"));
    CMsg hello;
    hello.ID(2000);
    other.Send(hello);
    const std::string me = g_pUserMgr->GetLocalPlayer()->name;
    ASSERT_TRUE(Until([&] {
        other.net->Poll();
        return !other.received.empty();
    }));
    World().clock->time += 10000;
    World().Type("ChatEdit", "hello there");
    test::PressKey(*g_pZorUIMgr, test::Key::Enter);
    ASSERT_TRUE(Until([&] {
        other.net->Poll();
        for (CMsg m : other.received) {
            std::string sender, text;
            m.Clear();
            m >> sender >> text;
            if (m.GetID() == 2013 && text == "hello there") {
                return true;
            }
        }
        return false;
    }));
    CMsg back;
    back.ID(2012) << "hi back";
    other.Send(back);
    ASSERT_TRUE(Until([&] { return AllListHas(lobby, me + ":hi back"); }));

    // A whisper to the world's scripted user, and its answer. The world holds there: its
    // timed lines stay out of the count below.
    s_loop->served->HoldAt(world::Step::ChatAnswer);
    World().clock->time += 10000;
    World().Type("ChatEdit", "[Kai] hi Kai");
    test::PressKey(*g_pZorUIMgr, test::Key::Enter);
    ASSERT_TRUE(Until([&] {
        return AllListHas(lobby,
                          std::string("Kai") + plat::Gbk("对你说:") + "See you in room 101!");
    }));
    EXPECT_EQ(lobby->Chat().Talkback(), "[Kai] ");
    EXPECT_TRUE(
        AllListHas(lobby, plat::Gbk("你对") + std::string("Kai") + plat::Gbk("说:") + "hi Kai"));
    // However long the client stalls, the held world pushes none of its timed lines or
    // room changes: a round for each kind of them, each due.
    const size_t roomsHeld = lobby->WaitingRooms().size();
    const int32_t linesHeld = lobby->Chat().AllList()->GetItemCount();
    const uint64_t every = s_loop->served->World().lobbyPushEvery;
    ASSERT_TRUE(s_loop->RunAhead(World(), kLobbyPushKinds * every, kLobbyPushKinds));
    EXPECT_EQ(lobby->Chat().AllList()->GetItemCount(), linesHeld);
    EXPECT_EQ(lobby->WaitingRooms().size(), roomsHeld);

    // A hostile phase: broken messages change nothing and the connection stays.
    const auto lobbyConn = s_loop->server.Clients().front();
    const size_t rooms = lobby->WaitingRooms().size();
    const int32_t lines = lobby->Chat().AllList()->GetItemCount();
    using world::Break;
    s_loop->server.Push(lobbyConn, world::LobbyRooms({}, true, {Break::Count, 1000}));
    s_loop->server.Push(lobbyConn, world::ChannelChat("Kai", "cut", {Break::Cut, 5}));
    s_loop->server.Push(lobbyConn, world::LobbyRoomCount(3, 9, 1, 6));
    s_loop->server.Push(lobbyConn, world::ServerConfigPart(1, true, 4000000, "x"));
    s_loop->server.Push(lobbyConn, world::Prize(2074, 1, {Break::Cut, 2}));
    s_loop->server.Push(lobbyConn, world::ChannelChat("Kai", "after"));
    ASSERT_TRUE(Until([&] { return AllListHas(lobby, "Kai:after"); }));
    EXPECT_EQ(lobby->WaitingRooms().size(), rooms);
    EXPECT_EQ(lobby->Chat().AllList()->GetItemCount(), lines + 1);
    EXPECT_TRUE(g_pKernel->GetNetHandler()->IsConnected());
    s_loop->served->Release();

    // The password join: the dialog, the world's password, then the room after the fade.
    World().clock->step = 100;
    Join(lobby, 8);
    ASSERT_TRUE(Until([&] { return lobby->OpenDialog(1) != nullptr; }));
    World().Type("Dialog-Password", "1234");
    World().Mouse("Dialog-OK");
    EXPECT_TRUE(Until([] { return g_pStateMgr->GetCurrentStateId() == 6; }));
    World().clock->step = 16;
}

TEST_F(LobbyLoopback, CreatingARoomReachesTheRoomStateAfterTheFade) {
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(Until([&] {
        return lobby->RoomListComplete() && BoxText().find("27") != std::string::npos;
    }));
    World().Answer(CNoticeBoxDlg::kNo); // the level prize's box: the mail can wait
    World().clock->step = 100;
    World().Mouse("createroom");
    ASSERT_TRUE(Until([&] { return lobby->OpenDialog(0) != nullptr; }));
    World().Type("roomname", "room one");
    World().Mouse("Dialog-OK");
    EXPECT_TRUE(Until([] { return g_pStateMgr->GetCurrentStateId() == 6; }));
    EXPECT_EQ(g_pRoomMgr->roomName, std::string("room one"));
    World().clock->step = 16;
}

} // namespace
