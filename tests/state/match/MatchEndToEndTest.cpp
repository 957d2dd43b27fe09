// A match end to end, headless: the in-process loopback server speaking the sample world,
// the real network library and state manager; the match lobby seats the player in a match
// room, the room's countdown starts the match, five rounds with presses through the input
// mapper, the end motions, the results and the dialog's timed close to the web page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/Delegate.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/Replay.h"
#include "state/play/StatisticDlg.h"
#include "system/HiResTimer.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LanePresser.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/state/RoomFixture.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldRoom.h"

namespace {

// The server clock of the client: the world's own clock.
class MatchWorldTime : public test::FakeNormalTimer {
public:
    explicit MatchWorldTime(const uint64_t* now) : m_now(now) {}
    uint32_t GetTime() override { return static_cast<uint32_t>(*m_now); }

private:
    const uint64_t* m_now;
};

struct SeenIds {
    std::map<uint16_t, int> ids;
    void OnNetMessage(CMsg& msg) { ++ids[msg.GetID()]; }
};

// What one road leaves behind: every message the client sent, and the match's replay.
struct RoadRecord {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sent;
    std::vector<ReplayEvent> replay;
};

struct RoomKind {
    uint8_t kind; // the world's match room: 0 normal, 1 ShowTime, 2 item battle
};

class MatchEndToEnd : public roomtest::RoomWorld {
protected:
    MatchEndToEnd() : RoomWorld(CreateNetvio(), new MatchWorldTime(&now)) {}
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::string sample = ZOR_BINARY_DIR;
        sample += "/sample";
        std::filesystem::current_path(sample);
        plat::SetClockSource(&exact);
        realNet = g_pKernel->GetNetHandler();
        songs.Init();
        presser.Bind();
    }
    void TearDown() override {
        Stop();
        plat::SetClockSource(&milli);
        std::filesystem::current_path(m_previous);
    }

    // The world with the player's match seat at place 0 of a room of the kind; its lobby
    // seats and its room starts after a short wait.
    void Start(uint8_t kind) {
        exact.counter = 5 * test::ExactClock::kCountsPerSecond;
        now = 10000;
        seen = {};
        presser.Reset();
        hiRes = std::make_unique<CHiResTimer>();
        localTime = clock;
        localTime->time = exact.TickCount();
        std::string error;
        world::World w;
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_TRUE(w.Parse(text, error)) << error;
        ASSERT_TRUE(world::LoadChartHeaders("headers", w, error)) << error;
        w.match.seats = {world::MatchSeat{"dancer1", kind, 0}};
        w.match.seatAfter = 1000;
        w.match.endIn = 2000;
        w.match.lockAfter = 0;
        w.match.unlockAfter = 0;
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now; });
        server = std::make_unique<CLoopbackServer>();
        served->Attach(*server);
        ASSERT_TRUE(server->Start(0)) << server->LastError();
        states = std::make_unique<CStateMgr>();
        states->Start();
        // The login screen closes any connection it finds: the test's own opens after it.
        ASSERT_TRUE(RunUntil([&] {
            return states->GetCurrentStateId() == 1 && states->GetCurrentState() != nullptr &&
                   states->GetCurrentState()->GetPhase() == STATE_RUNNING;
        }));
        realNet->m_receivers.Remove(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        ASSERT_TRUE(realNet->Connect("127.0.0.1", server->Port()));
        ASSERT_TRUE(RunUntil([&] { return realNet->IsConnected(); }));
        const ::testing::AssertionResult loggedIn = test::LogInLoopback(*realNet);
        realNet->m_receivers.Append(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        ASSERT_TRUE(loggedIn);
        realNet->m_receivers.Append(MakeMemberDelegate(&seen, &SeenIds::OnNetMessage));
        room->currentServer = 5; // a match channel
    }
    void Stop() {
        states.reset();
        if (realNet != nullptr) {
            realNet->m_receivers.Remove(MakeMemberDelegate(&seen, &SeenIds::OnNetMessage));
            realNet->Close();
        }
        if (server) {
            server->Stop();
        }
        server.reset();
        served.reset();
        hiRes.reset();
    }

    CStateGameplayMatch* Match() const {
        return dynamic_cast<CStateGameplayMatch*>(states->GetCurrentState());
    }
    bool Running(uint32_t id) const {
        return states->GetCurrentStateId() == id && states->GetCurrentState() != nullptr &&
               states->GetCurrentState()->GetPhase() == STATE_RUNNING;
    }
    void Press() {
        CStateGameplayMatch* match = Match();
        presser.Press(match != nullptr && match->m_roundSlots ? match->RoundNote(match->m_currentRound)
                                                              : nullptr);
    }
    void Frame() {
        Press();
        exact.counter += test::ExactClock::kCountsPerSecond / 60;
        localTime->time = exact.TickCount();
        localTime->elapsed = 16;
        milli.ms += 16;
        now += 16;
        server->Wake();
        realNet->Poll();
        cameras->Update();
        states->Update();
        ui->Update();
        ui->RenderFade();
        mapper.ClearEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Frames until done() or a deadline of real time (the server and the loaders run on
    // threads of their own, however loaded the machine).
    bool RunUntil(const std::function<bool()>& done, int seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            Frame();
        }
        return true;
    }
    void Send(CMsg msg) { ASSERT_TRUE(realNet->SendMsg(msg, 1, 0)); }

    // The match lobby to the web page after the results; the record of what was sent.
    void Road(const RoomKind& k, RoadRecord& record) {
        ASSERT_NO_FATAL_FAILURE(Start(k.kind));
        Send(CMsg().ID(2000));
        ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
        states->ChangeState(4);
        ASSERT_TRUE(RunUntil([&] { return Running(7); })) << "state " << states->GetCurrentStateId();
        EXPECT_EQ(room->ownPlace, 0);
        ASSERT_TRUE(RunUntil([&] { return Running(11) && Match() != nullptr; }))
            << "state " << states->GetCurrentStateId() << " 4041 " << seen.ids[4041];
        for (uint8_t r = 0; r < 5; ++r) {
            ASSERT_TRUE(RunUntil([&] {
                return Match()->m_currentRound == r && Match()->m_roundPhase == 5;
            })) << "round " << int(r) << " now " << int(Match()->m_currentRound) << " phase "
                << int(Match()->m_roundPhase) << " 4022 " << seen.ids[4022];
            ASSERT_NE(Match()->m_pMyDancer, nullptr);
        }
        EXPECT_GT(Match()->m_outFrameCount, 0u) << "the out animation of the sample pack";
        ASSERT_TRUE(RunUntil([&] { return Match()->m_pResultDlg != nullptr; }))
            << "result phase " << int(Match()->m_resultPhase) << " 4018 " << seen.ids[4018];
        EXPECT_EQ(Match()->m_resultMotionsDone, Match()->m_dancerCount) << "every end motion";
        ASSERT_TRUE(RunUntil([&] { return seen.ids[4018] == 1; }));
        EXPECT_GT(Match()->m_pMyDancer != nullptr ? Match()->m_pMyDancer->score : 1, 0);
        // The six players' rows of 4018, each shown.
        ASSERT_TRUE(RunUntil([&] { return Match()->m_pResultDlg->RevealedRows() == 6; }))
            << "rows " << Match()->m_pResultDlg->RevealedRows();
        EXPECT_TRUE(Match()->PlaybackRunning()) << "the recorded match plays behind the results";
        record.replay = Match()->m_pReplay->Events();
        // Nobody presses OK: the dialog closes itself.
        ASSERT_TRUE(RunUntil([&] { return Running(16); }, 60))
            << "state " << states->GetCurrentStateId();
        for (const CLoopbackServer::Received& m : server->ReceivedMessages()) {
            record.sent.emplace_back(m.id, m.body);
        }
        std::size_t closes = 0;
        for (const auto& [id, body] : record.sent) {
            closes += id == 1009 ? 1 : 0;
        }
        EXPECT_EQ(closes, 1u);
        Stop();
    }

    std::filesystem::path m_previous;
    test::ExactClock exact;
    std::unique_ptr<CHiResTimer> hiRes;
    test::FakeLocalTime* localTime = nullptr;
    uint64_t now = 10000;
    std::unique_ptr<CLoopbackServer> server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* realNet = nullptr;
    CSongMgr songs;
    CInputMapper mapper;
    std::unique_ptr<CStateMgr> states;
    test::LanePresser presser{mapper};
    SeenIds seen;
};

// The world runs on its own thread: a push reaches the client in the frame it was made or
// in a later one. From the first round request on, two roads send the same messages (the
// played time of 2029 aside, counted by frames) and record the same replay events in the
// same order; their times follow the frames the pushes arrived in. Before it the lobby's
// timed requests follow the frames too.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Kept(const RoadRecord& r) {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
    bool match = false;
    for (const auto& m : r.sent) {
        match = match || m.first == 2503;
        if (match && m.first != 2029) {
            out.push_back(m);
        }
    }
    return out;
}

std::string IdsOf(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& sent) {
    std::string out;
    for (const auto& [id, body] : sent) {
        out += std::to_string(id) + " ";
    }
    return out;
}

void ExpectSameRoads(const RoadRecord& a, const RoadRecord& b) {
    const auto x = Kept(a);
    const auto y = Kept(b);
    ASSERT_EQ(IdsOf(x), IdsOf(y));
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].second, y[i].second) << "message " << i << " id " << x[i].first;
    }
    ASSERT_EQ(a.replay.size(), b.replay.size());
    ASSERT_FALSE(a.replay.empty());
    for (std::size_t i = 0; i < a.replay.size(); ++i) {
        const ReplayEvent& e = a.replay[i];
        const ReplayEvent& f = b.replay[i];
        EXPECT_TRUE(e.place == f.place && e.kind == f.kind && e.a == f.a && e.b == f.b &&
                    e.c == f.c && e.d == f.d && e.e == f.e && e.f == f.f && e.g == f.g)
            << "event " << i << " kind " << e.kind << " / " << f.kind;
    }
}

TEST_F(MatchEndToEnd, NormalRoomTwiceTheSame) {
    const RoomKind k{0};
    RoadRecord first, second;
    ASSERT_NO_FATAL_FAILURE(Road(k, first));
    ASSERT_NO_FATAL_FAILURE(Road(k, second));
    ExpectSameRoads(first, second);
}

TEST_F(MatchEndToEnd, ShowTimeRoomTwiceTheSame) {
    const RoomKind k{1};
    RoadRecord first, second;
    ASSERT_NO_FATAL_FAILURE(Road(k, first));
    ASSERT_NO_FATAL_FAILURE(Road(k, second));
    ExpectSameRoads(first, second);
}

TEST_F(MatchEndToEnd, ItemBattleRoomTwiceTheSame) {
    const RoomKind k{2};
    RoadRecord first, second;
    ASSERT_NO_FATAL_FAILURE(Road(k, first));
    ASSERT_NO_FATAL_FAILURE(Road(k, second));
    ExpectSameRoads(first, second);
}

} // namespace
