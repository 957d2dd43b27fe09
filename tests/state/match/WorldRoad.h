// What the match and stage roads share, headless: the in-process loopback server speaking
// the sample world, the real network library and state manager, fake clocks moved a frame
// at a time, the scripted presses; and the comparison of two roads played alike.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "2DControl/CtlNumLabel.h"
#include "2DControl/Delegate.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/Replay.h"
#include "system/HiResTimer.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/state/RoomFixture.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LanePresser.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldRoom.h"

namespace roadtest {

// Ids the client received, counted after the state manager saw them; the messages of the
// ids asked for, kept whole.
struct Seen {
    std::map<uint16_t, int> ids;
    std::set<uint16_t> keep;
    std::map<uint16_t, std::vector<CMsg>> kept;
    void OnNetMessage(CMsg& msg) {
        ++ids[msg.GetID()];
        if (keep.count(msg.GetID()) != 0) {
            kept[msg.GetID()].push_back(msg);
        }
    }
    void Clear() {
        ids.clear();
        kept.clear();
    }
};

using SentList = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;

// What one road leaves behind: every message the client sent, and the run's replay.
struct RoadRecord {
    SentList sent;
    std::vector<ReplayEvent> replay;
};

// The world runs on its own thread: a push reaches the client in the frame it was made or
// in a later one. From the first round request on, two roads send the same messages (the
// played time of 2029 aside, counted by frames) and record the same replay events in the
// same order; their times follow the frames the pushes arrived in. Before it the lobby's
// timed requests follow the frames too.
inline SentList Kept(const RoadRecord& r) {
    SentList out;
    bool match = false;
    for (const auto& m : r.sent) {
        match = match || m.first == 2503;
        if (match && m.first != 2029) {
            out.push_back(m);
        }
    }
    return out;
}

inline std::string IdsOf(const SentList& sent) {
    std::string out;
    for (const auto& [id, body] : sent) {
        out += std::to_string(id) + " ";
    }
    return out;
}

inline std::size_t CountOf(const SentList& sent, uint16_t id) {
    std::size_t n = 0;
    for (const auto& m : sent) {
        n += m.first == id ? 1 : 0;
    }
    return n;
}

inline void ExpectSameRoads(const RoadRecord& a, const RoadRecord& b) {
    const SentList x = Kept(a);
    const SentList y = Kept(b);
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

// A road played twice in one process, the second after all the first left behind.
inline void ExpectSameTwice(const std::function<void(RoadRecord&)>& road) {
    RoadRecord first, second;
    ASSERT_NO_FATAL_FAILURE(road(first));
    ASSERT_NO_FATAL_FAILURE(road(second));
    ExpectSameRoads(first, second);
}

// The room fixture over a real connection to the world, which runs on the fixture's clock.
class WorldRoad : public roomtest::RoomWorld {
protected:
    WorldRoad() : RoomWorld(CreateNetvio(), new roomtest::WorldTime(&now)) {}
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

    // The sample world as seat() leaves it, served; the client logged in (and on the
    // channel of serverType when channel is set, before the states hear anything), the
    // room model on that server type.
    void Start(uint16_t serverType, bool channel, const std::function<void(world::World&)>& seat) {
        exact.counter = 5 * test::ExactClock::kCountsPerSecond;
        now = 10000;
        seen.Clear();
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
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        ASSERT_TRUE(w.Parse(text, error)) << error;
        ASSERT_TRUE(world::LoadChartHeaders("headers", w, error)) << error;
        seat(w);
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now; });
        server = std::make_unique<CLoopbackServer>();
        served->Attach(*server);
        ASSERT_TRUE(server->Start(0)) << server->LastError();
        states = std::make_unique<CStateMgr>();
        states->Start();
        // The login screen closes any connection it finds: the test's own opens after it.
        ASSERT_TRUE(RunUntil([&] { return Running(1); }));
        realNet->m_receivers.Remove(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        ASSERT_TRUE(realNet->Connect("127.0.0.1", server->Port()));
        ASSERT_TRUE(RunUntil([&] { return realNet->IsConnected(); }));
        ASSERT_TRUE(test::LogInLoopback(*realNet));
        realNet->m_receivers.Append(MakeMemberDelegate(&seen, &Seen::OnNetMessage));
        if (channel) {
            CMsg enter;
            enter.ID(1004) << serverType << uint16_t{0};
            Send(enter);
            ASSERT_TRUE(RunUntil([&] { return seen.ids[1005] >= 1; }))
                << "no answer to the channel";
        }
        realNet->m_receivers.Append(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        room->currentServer = serverType;
    }
    void Stop() {
        states.reset();
        // What the run's end leaves on the interface is the web page's to take back, and there
        // is no web page between two roads: the fade, the screens off, a box a failed road
        // left open.
        if (ui != nullptr) {
            ui->CloseMessageBox();
            ui->StopFade();
            ui->EnableStateScreen(true);
            ui->EnableDialogScreen(true);
        }
        if (realNet != nullptr) {
            realNet->m_receivers.Remove(MakeMemberDelegate(&seen, &Seen::OnNetMessage));
            realNet->Close();
        }
        if (server) {
            server->Stop();
        }
        server.reset();
        served.reset();
        hiRes.reset();
    }
    // Every message the world has had from the client.
    SentList SentToWorld() const {
        SentList out;
        for (const CLoopbackServer::Received& m : server->ReceivedMessages()) {
            out.emplace_back(m.id, m.body);
        }
        return out;
    }

    // Everything the client sent by the time the world has its leave note (3013), which the
    // play sends as it leaves: the world reads on its own thread.
    SentList SentThroughTheLeave() {
        EXPECT_TRUE(RunUntil([&] { return CountOf(SentToWorld(), 3013) >= 1; })) << "no leave note";
        return SentToWorld();
    }

    CStateGameplayMatch* Match() const {
        return dynamic_cast<CStateGameplayMatch*>(states->GetCurrentState());
    }
    bool Running(uint32_t id) const {
        return states->GetCurrentStateId() == id && states->GetCurrentState() != nullptr &&
               states->GetCurrentState()->GetPhase() == STATE_RUNNING;
    }
    void Frame() {
        CStateGameplayMatch* match = Match();
        presser.Press(match != nullptr && match->m_roundSlots
                          ? match->RoundNote(match->m_currentRound)
                          : nullptr);
        exact.counter += test::ExactClock::kCountsPerSecond / 60;
        localTime->time = exact.TickCount();
        localTime->elapsed = 16;
        milli.ms += 16;
        now += 16;
        // The world's pushes of this time before the client reads, however loaded the
        // machine: a world a few frames behind would push them into other frames.
        EXPECT_TRUE(server->Settle(test::kDeadline));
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
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + test::kDeadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            Frame();
        }
        return true;
    }
    void Send(CMsg msg) { ASSERT_TRUE(realNet->SendMsg(msg, 1, 0)); }

    // The own score as the player sees it: a number label, shown, that counts up to the
    // score the server reports for the own place (and its dancer keeps).
    void ExpectOwnScoreCountsUp() {
        auto* shown = dynamic_cast<Ctl2D::CCtlNumLabel*>(ui->FindControl("myscore"));
        ASSERT_NE(shown, nullptr) << "the own score is a number label";
        EXPECT_TRUE(shown->IsShown());
        bool counted = false;
        ASSERT_TRUE(RunUntil([&] {
            const CDancer* own = Match() != nullptr ? Match()->m_pMyDancer : nullptr;
            counted = counted || (shown->m_state == 0 && shown->m_value < shown->m_target);
            return counted && own != nullptr && own->score > 0 && shown->m_state != 0 &&
                   shown->m_value == own->score;
        })) << "shown " << shown->m_value;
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
    test::LanePresser presser{mapper};
    std::unique_ptr<CStateMgr> states;
    Seen seen;
};

} // namespace roadtest
