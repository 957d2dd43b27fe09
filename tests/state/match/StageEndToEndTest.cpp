// A stage run end to end, headless: the in-process loopback server speaking the sample
// world, the real network library and state manager. The stage server's match lobby seats
// the player in the stage room beside the costume opponent and two scripted players; the
// room's start push begins the run, and the stages play with presses through the input
// mapper. The scripted players stop after the first stage or die in the second; the
// client goes on through all five (the results, the win, the timed close to the web page)
// or stops after the first (the ranking at once, the timed close).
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
#include "note/SongMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/match/StatisticStageDlg.h"
#include "state/play/Replay.h"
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

constexpr uint8_t kStageOwnPlace = 3; // the scripted players take places 1 and 2

class StageWorldTime : public test::FakeNormalTimer {
public:
    explicit StageWorldTime(const uint64_t* now) : m_now(now) {}
    uint32_t GetTime() override { return static_cast<uint32_t>(*m_now); }

private:
    const uint64_t* m_now;
};

struct StageSeen {
    std::map<uint16_t, int> ids;
    std::vector<CMsg> choices; // 4057
    void OnNetMessage(CMsg& msg) {
        ++ids[msg.GetID()];
        if (msg.GetID() == 4057) {
            choices.push_back(msg);
        }
    }
};

struct StageRecord {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sent;
    std::vector<ReplayEvent> replay;
};

class StageEndToEnd : public roomtest::RoomWorld {
protected:
    StageEndToEnd() : RoomWorld(CreateNetvio(), new StageWorldTime(&now)) {}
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

    // The sample world with the account's seat in the stage room; logged in and entered on
    // the stage server's channel.
    void Start() {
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
        w.match.seats = {world::MatchSeat{"dancer1", 0, kStageOwnPlace}};
        w.match.seatAfter = 0;
        w.match.lockAfter = 0;
        w.match.unlockAfter = 0;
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
        realNet->m_receivers.Append(MakeMemberDelegate(&seen, &StageSeen::OnNetMessage));
        // The stage server's channel, before the states hear anything.
        CMsg channel;
        channel.ID(1004) << uint16_t{6} << uint16_t{0};
        Send(channel);
        ASSERT_TRUE(RunUntil([&] { return seen.ids[1005] >= 1; }))
            << "no answer to the channel";
        realNet->m_receivers.Append(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        room->currentServer = 6;
    }
    void Stop() {
        states.reset();
        // What the run's end leaves on the interface is the web page's to take back, and there
        // is no web page between two roads: the quit question, the fade, the screens off.
        if (ui != nullptr) {
            ui->CloseMessageBox();
            ui->StopFade();
            ui->EnableStateScreen(true);
            ui->EnableDialogScreen(true);
        }
        if (realNet != nullptr) {
            realNet->m_receivers.Remove(MakeMemberDelegate(&seen, &StageSeen::OnNetMessage));
            realNet->Close();
        }
        if (server) {
            server->Stop();
        }
        server.reset();
        served.reset();
        hiRes.reset();
    }

    CStateGameplayMatch_Stage* Stage() const {
        return dynamic_cast<CStateGameplayMatch_Stage*>(states->GetCurrentState());
    }
    bool Running(uint32_t id) const {
        return states->GetCurrentStateId() == id && states->GetCurrentState() != nullptr &&
               states->GetCurrentState()->GetPhase() == STATE_RUNNING;
    }
    void Frame() {
        CStateGameplayMatch_Stage* stage = Stage();
        presser.Press(stage != nullptr && stage->m_roundSlots
                          ? stage->RoundNote(stage->m_currentRound)
                          : nullptr);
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
    bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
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

    std::string ReceivedIds() const {
        std::string out;
        for (const CLoopbackServer::Received& m : server->ReceivedMessages()) {
            out += std::to_string(m.id) + " ";
        }
        return out;
    }
    // The {place, choice} pairs of the last 4057.
    std::map<uint8_t, uint8_t> LastChoices() {
        std::map<uint8_t, uint8_t> out;
        if (seen.choices.empty()) {
            return out;
        }
        CMsg m = seen.choices.back();
        m.Clear();
        uint8_t n = 0;
        m >> n;
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t place = 0, choice = 0;
            m >> place >> choice;
            out[place] = choice;
        }
        return out;
    }

    // The stage dialog between stages, its countdown running.
    bool Choosing() {
        CStateGameplayMatch_Stage* s = Stage();
        return s != nullptr && s->m_pStageDlg != nullptr && s->m_pStageDlg->stepClock != 0 &&
               !s->m_pStageDlg->IsClosed();
    }

    // The match lobby to the web page; the client goes on through `stages` stages (1-5)
    // and stops after the last of them unless it is the fifth.
    void Road(int stages, StageRecord& record) {
        ASSERT_NO_FATAL_FAILURE(Start());
        Send(CMsg().ID(2000));
        ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
        states->ChangeState(4);
        ASSERT_TRUE(RunUntil([&] { return Running(8); }))
            << "state " << states->GetCurrentStateId() << " 3003 " << seen.ids[3003] << " sent "
            << ReceivedIds();
        EXPECT_EQ(room->ownPlace, kStageOwnPlace);
        ASSERT_TRUE(RunUntil([&] { return Running(12) && Stage() != nullptr; }))
            << "state " << states->GetCurrentStateId() << " 4041 " << seen.ids[4041];
        EXPECT_EQ(room->StageTargetScores[0], 1200);
        for (int s = 0; s < stages; ++s) {
            ASSERT_TRUE(RunUntil([&] {
                return Stage()->m_currentRound == s && Stage()->m_roundPhase >= 4;
            })) << "stage " << s << " now " << int(Stage()->m_currentRound) << " phase "
                << int(Stage()->m_roundPhase);
            ASSERT_NE(Stage()->m_pMyDancer, nullptr);
            ASSERT_TRUE(RunUntil([&] { return seen.ids[4060] == s + 1; }))
                << "no verdicts after stage " << s << ", phase " << int(Stage()->m_roundPhase);
            if (s == 4) {
                break;
            }
            ASSERT_TRUE(RunUntil([&] { return Choosing(); })) << "no choice after stage " << s;
            EXPECT_TRUE(Stage()->m_pStageDlg->Passed()) << "stage " << s;
            if (s + 1 < stages) {
                Stage()->m_pStageDlg->OnContinueClick();
            } else {
                Stage()->m_pStageDlg->OnStopClick();
            }
            ASSERT_TRUE(RunUntil([&] { return seen.ids[4057] == s + 1; }));
            const std::map<uint8_t, uint8_t> choices = LastChoices();
            EXPECT_EQ(choices.count(kStageOwnPlace), 1u) << "stage " << s;
            if (s == 0) {
                // The first scripted player stops; the second goes on (and dies later).
                EXPECT_EQ(choices, (std::map<uint8_t, uint8_t>{
                                       {1, 0}, {2, 1}, {kStageOwnPlace, stages > 1 ? 1 : 0}}));
            }
        }
        ASSERT_TRUE(RunUntil([&] { return seen.ids[4063] == 1; }))
            << "no ranking, 4057 " << seen.ids[4057];
        ASSERT_TRUE(RunUntil([&] {
            return Stage() != nullptr && Stage()->m_pStageDlg != nullptr &&
                   Stage()->m_pStageDlg->revealPhase >= 4;
        })) << "the results not revealed";
        // The opponent and the three players, each shown.
        EXPECT_EQ(Stage()->m_pStageDlg->RevealedRows(), 4);
        EXPECT_EQ(Stage()->m_pStageDlg->Won(), stages == 5);
        EXPECT_EQ(seen.ids[4060], stages);
        EXPECT_EQ(seen.ids[2507], 1);
        record.replay = Stage()->m_pReplay->Events();
        // Nobody presses OK: the dialog closes itself.
        ASSERT_TRUE(RunUntil([&] { return Running(16); })) << "state " << states->GetCurrentStateId();
        for (const CLoopbackServer::Received& m : server->ReceivedMessages()) {
            record.sent.emplace_back(m.id, m.body);
        }
        std::size_t closes = 0, continues = 0, reports = 0;
        for (const auto& [id, body] : record.sent) {
            closes += id == 1009 ? 1 : 0;
            continues += id == 4056 ? 1 : 0;
            reports += id == 4014 ? 1 : 0;
        }
        EXPECT_EQ(closes, 1u);
        EXPECT_EQ(continues, static_cast<std::size_t>(stages == 5 ? 4 : stages));
        EXPECT_GT(reports, 0u);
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
    test::LanePresser presser{mapper};
    std::unique_ptr<CStateMgr> states;
    StageSeen seen;
};

TEST_F(StageEndToEnd, FiveStagesToTheWin) {
    StageRecord record;
    ASSERT_NO_FATAL_FAILURE(Road(5, record));
    EXPECT_FALSE(record.replay.empty());
}

TEST_F(StageEndToEnd, StoppingAfterTheFirstStage) {
    StageRecord record;
    ASSERT_NO_FATAL_FAILURE(Road(1, record));
    EXPECT_FALSE(record.replay.empty());
}

} // namespace
