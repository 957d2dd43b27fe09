// The whole client, headless, in the loopback world's sample room: the five scripted
// players arrive, and Start leads to the playing state with the setup in the room model.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "2DControl/CtlChatBubble.h"
#include "ZorUIMgr.h"
#include "character/RoomChar.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/window/Window.h"
#include "state/room/StateRoom.h"
#include "system/GameMgr.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldRoom.h"

namespace roomtest {
namespace {

constexpr uint32_t kSampleRoom = 100;

class RoomInTheWorld : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseNullWindowBackend();
        // Built in place: g++ 12 warns falsely on the concatenations at -O3.
        std::string sample = ZOR_BINARY_DIR;
        sample += "/sample/";
        for (const char* f : {"Datas.sai", "Datas.sac"}) {
            std::filesystem::copy_file(sample + f, f);
        }
        test::WriteWindowedConfig();
        world::World w;
        std::string error;
        std::string worldFile = ZOR_SOURCE_DIR;
        worldFile += "/sample/world.txt";
        ASSERT_TRUE(w.Load(worldFile, error)) << error;
        ASSERT_TRUE(world::LoadChartHeaders(sample + "headers", w, error)) << error;
        header = w.chartHeaders.at(0);
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now.load(); });
        served->Attach(server);
        ASSERT_TRUE(server.Start(0));
        root.CreateSingletons();
        root.Startup1();
        root.Startup2();
        net = g_pKernel->GetNetHandler();
    }
    void TearDown() override {
        root.ShutdownSystems();
        root.DestroySingletons();
        server.Stop();
    }

    void Frame() {
        net->Poll();
        game.Frame();
    }
    bool FrameUntil(const std::function<bool()>& done) {
        return test::StepUntil(done, [this] { Frame(); });
    }
    // Opens the connection the test's requests go over (the one place a login would go).
    // After the login screen runs (it closes any connection it finds); the states hear
    // nothing of the test's own login.
    void Connect() {
        ASSERT_TRUE(FrameUntil([] {
            return g_pStateMgr->GetCurrentStateId() == 1 && g_pStateMgr->GetCurrentState() &&
                   g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
        }));
        net->m_receivers.Remove(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(FrameUntil([this] { return net->IsConnected(); }));
        const ::testing::AssertionResult in = test::LogInLoopback(*net);
        net->m_receivers.Append(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
        ASSERT_TRUE(in);
    }
    void Send(CMsg msg) { net->SendMsg(msg, 1, 0); }
    CStateRoom* Room() {
        return g_pStateMgr->GetCurrentStateId() == 6
                   ? dynamic_cast<CStateRoom*>(g_pStateMgr->GetCurrentState())
                   : nullptr;
    }

    test::ScopedTempDir dir;
    std::atomic<uint64_t> now{0};
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    CSysRoot root;
    CGameMgr game;
    INetHandler* net = nullptr;
    std::vector<uint8_t> header;
};

TEST_F(RoomInTheWorld, FivePlayersArriveAndStartLeadsToThePlayingState) {
    Connect();
    CMsg own;
    own.ID(2000);
    Send(own);
    ASSERT_TRUE(FrameUntil([] { return g_pUserMgr->GetLocalPlayer() != nullptr; }));
    CMsg enter;
    enter.ID(3002) << kSampleRoom;
    Send(enter);
    ASSERT_TRUE(FrameUntil([] { return g_pRoomMgr->roomNumber == int32_t{kSampleRoom}; }));
    EXPECT_EQ(g_pRoomMgr->ownPlace, 0);
    EXPECT_EQ(g_pRoomMgr->masterPlace, 0);
    g_pStateMgr->ChangeState(6);
    ASSERT_TRUE(FrameUntil([this] { return Room() != nullptr && Room()->GetPhase() == STATE_RUNNING; }));

    now = 3100; // the whole script
    server.Wake();
    CRoomMgr& room = *g_pRoomMgr;
    // The chat line shows in its speaker's bubble for ten seconds of the frame clock, which
    // runs in real time here: it is looked for in every frame from now on.
    bool chatShown = false;
    const auto lookForChat = [&] {
        CStateRoom* r = Room();
        chatShown = chatShown || (r != nullptr && r->placeBubbles[2] != nullptr &&
                                  r->placeBubbles[2]->ChainCount() == 1);
    };
    ASSERT_TRUE(FrameUntil([&] {
        lookForChat();
        for (int p = 1; p <= 5; ++p) {
            if (room.places[p] == nullptr || room.places[p]->ready == 0) {
                return false;
            }
        }
        return true;
    }));
    CStateRoom& state = *Room();
    for (int p = 1; p <= 5; ++p) {
        ASSERT_NE(state.roomChars[p], nullptr) << p;
        EXPECT_TRUE(state.nameTagWindows[p]->IsShown()) << p;
    }
    EXPECT_EQ(room.places[1]->team, 0) << "the sample room plays without teams";
    EXPECT_EQ(room.places[1]->skinTone, 2) << "the new look";
    EXPECT_EQ(room.places[1]->roomFlagB, 1) << "the last walk stopped";
    // Each player on a spot of their own, where the world's join and walk lines put them
    // (the own player where the room's entry put her), and the name tags apart on screen.
    const struct {
        int place;
        float x, z;
    } spots[] = {{0, 0, 0}, {1, -30, 20}, {2, 75, 40}, {3, 28, 70}, {4, 48, 30}, {5, -67, 60}};
    const auto onSpot = [&](int place, float x, float z) {
        const CRoomChar* c = state.roomChars[place];
        return c != nullptr && std::abs(c->position.x - x) <= 1 && std::abs(c->position.z - z) <= 1;
    };
    const auto tagAt = [&](int place) {
        RECT at{0, 0, 0, 0};
        state.nameTagWindows[place]->RectToScreen(&at);
        return at;
    };
    // A tag's name and level are some 50 pixels wide and 30 high.
    const auto apart = [](const RECT& a, const RECT& b) {
        return std::abs(a.left - b.left) >= 60 || std::abs(a.top - b.top) >= 30;
    };
    const auto tagsApart = [&] {
        for (const auto& spot : spots) {
            for (const auto& other : spots) {
                if (other.place > spot.place && !apart(tagAt(spot.place), tagAt(other.place))) {
                    return false;
                }
            }
        }
        return true;
    };
    // The last two walks end a few frames on; the tags follow the heads once the avatars'
    // loaders (in real time) have made them.
    FrameUntil([&] {
        lookForChat();
        return onSpot(1, -30, 20) && onSpot(4, 48, 30) && tagsApart() && chatShown;
    });
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.place);
        ASSERT_NE(state.roomChars[spot.place], nullptr);
        EXPECT_NEAR(state.roomChars[spot.place]->position.x, spot.x, 1);
        EXPECT_NEAR(state.roomChars[spot.place]->position.z, spot.z, 1);
        const RECT at = tagAt(spot.place);
        for (const auto& other : spots) {
            if (other.place <= spot.place) {
                continue;
            }
            const RECT there = tagAt(other.place);
            EXPECT_TRUE(apart(at, there))
                << "tags of places " << spot.place << " and " << other.place << " at " << at.left
                << "," << at.top << " and " << there.left << "," << there.top;
        }
    }
    EXPECT_TRUE(chatShown) << "the chat line in the bubble";
    EXPECT_NE(room.places[4]->shownPet, nullptr);
    Frame();
    EXPECT_TRUE(g_pZorUIMgr->FindControl("charready1")->IsShown());
    EXPECT_TRUE(g_pZorUIMgr->FindControl("master0")->IsShown());

    state.OnStartButtonClick();
    ASSERT_TRUE(FrameUntil([&] { return state.nextStateId == 10; }));
    ASSERT_NE(room.noteHeaders[0], nullptr);
    EXPECT_TRUE(std::equal(header.begin(), header.end(),
                           reinterpret_cast<const uint8_t*>(room.noteHeaders[0])));
    EXPECT_EQ(room.teamLayout, 0);
    EXPECT_EQ(room.gameStartByte, 1);
    ASSERT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 10; }));
}

} // namespace
} // namespace roomtest
