// The sample song end to end, headless: the in-process loopback server speaking the sample
// world, the real network library and state manager, the room's start reply, the whole
// song with presses through the input mapper, the results and the way back to the room.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/Delegate.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/File.h"
#include "system/HiResTimer.h"
#include "system/InputMapper.h"
#include "system/PasFile.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Keyboard.h"
#include "tests/support/LanePresser.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tests/state/RoomFixture.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldRoom.h"

namespace {

// Ids the client received, counted after the state manager saw them.
struct Seen {
    std::map<uint16_t, int> ids;
    void OnNetMessage(CMsg& msg) { ++ids[msg.GetID()]; }
};

// Bodies of what the client sent, taken on the server thread before the world's replies.
struct Heard {
    std::mutex lock;
    std::map<uint16_t, std::vector<std::vector<uint8_t>>> bodies;
    void Listen(CLoopbackServer& server, std::initializer_list<uint16_t> ids) {
        for (uint16_t id : ids) {
            CLoopbackServer::Reply inner = server.GetReply(id);
            server.SetReply(id, [this, inner, id](CLoopbackServer::ConnId conn, CMsg& request) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    bodies[id].push_back(request.Body());
                }
                return inner ? inner(conn, request) : std::vector<CMsg>{};
            });
        }
    }
    std::vector<std::vector<uint8_t>> Of(uint16_t id) {
        std::lock_guard<std::mutex> hold(lock);
        return bodies[id];
    }
};

class EndToEnd : public roomtest::RoomWorld {
protected:
    EndToEnd() : RoomWorld(CreateNetvio(), new roomtest::WorldTime(&now)) {}
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        // Appended in place: g++ 12 at -O3 wrongly warns (-Warray-bounds) on a temporary plus
        // a literal.
        std::string sample = ZOR_BINARY_DIR;
        sample += "/sample";
        std::filesystem::current_path(sample);
        plat::SetClockSource(&exact);
        hiRes = std::make_unique<CHiResTimer>();
        localTime = clock;
        localTime->time = exact.TickCount();
        std::string error;
        world::World w;
        // The sample world and its mode rooms.
        std::string text;
        for (const char* name : {"/sample/world.txt", "/sample/world-modes.txt"}) {
            std::string path = ZOR_SOURCE_DIR;
            path += name;
            std::ifstream in(path, std::ios::binary);
            ASSERT_TRUE(in) << path;
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_TRUE(w.Parse(text, error)) << error;
        ASSERT_TRUE(world::LoadChartHeaders("headers", w, error)) << error;
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now; });
        served->Attach(server);
        heard.Listen(server, {3011, 4023, 4046, 4048, 4062});
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        realNet = g_pKernel->GetNetHandler();
        songs.Init();
        presser.Bind();
        states = std::make_unique<CStateMgr>();
        states->Start();
        // The login screen closes any connection it finds: the test's own opens after it
        // runs, and the states hear nothing of its login.
        ASSERT_TRUE(RunUntil([&] {
            return states->GetCurrentStateId() == 1 && states->GetCurrentState() != nullptr &&
                   states->GetCurrentState()->GetPhase() == STATE_RUNNING;
        }));
        realNet->m_receivers.Remove(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(RunUntil([&] { return realNet->IsConnected(); }));
        const ::testing::AssertionResult in = test::LogInLoopback(*realNet);
        realNet->m_receivers.Append(MakeMemberDelegate(states.get(), &CStateMgr::OnNetMessage));
        ASSERT_TRUE(in);
        realNet->m_receivers.Append(MakeMemberDelegate(&seen, &Seen::OnNetMessage));
    }
    void TearDown() override {
        states.reset();
        if (realNet != nullptr) {
            realNet->m_receivers.Remove(MakeMemberDelegate(&seen, &Seen::OnNetMessage));
        }
        server.Stop();
        hiRes.reset();
        plat::SetClockSource(&milli);
        std::filesystem::current_path(m_previous);
    }

    CStateGameplay* Play() const {
        return dynamic_cast<CStateGameplay*>(states->GetCurrentState());
    }
    void Press() {
        CStateGameplay* play = Play();
        presser.Press(play != nullptr && play->noteController != nullptr
                          ? play->noteController->GetNote()
                          : nullptr);
    }
    // One frame; the server runs on its own thread, so each frame also yields to it.
    void Frame() {
        Press();
        exact.counter += test::ExactClock::kCountsPerSecond / 60;
        localTime->time = exact.TickCount();
        localTime->elapsed = 16;
        milli.ms += 16;
        now += 16;
        // The world's pushes of this time before the client reads, however loaded the
        // machine: a world a few frames behind would push them into other frames.
        EXPECT_TRUE(server.Settle(test::kDeadline));
        realNet->Poll();
        cameras->Update(); // camera paths run on, as the client's frame runs them
        states->Update();
        ui->Update();
        ui->RenderFade();
        mapper.ClearEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Frames until done() or a deadline of real time: the server and the loaders run on
    // threads of their own, however loaded the machine.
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
    // Logged in, into the world's room of that number with its players, started with 4010.
    void JoinAndStart(uint32_t number, int players) {
        Send(CMsg().ID(2000));
        ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
        states->ChangeState(6);
        CMsg join;
        join.ID(3002) << number << "";
        Send(join);
        ASSERT_TRUE(RunUntil([&] {
            return seen.ids[3003] == 1 && states->GetCurrentStateId() == 6 &&
                   states->GetCurrentState()->GetPhase() == STATE_RUNNING;
        }));
        ASSERT_EQ(room->GetPlayerCount(), players);
        Send(CMsg().ID(4010));
        ASSERT_TRUE(RunUntil([&] { return Play() != nullptr && Play()->playPhase >= 3; }))
            << "state " << states->GetCurrentStateId() << " 4011 " << seen.ids[4011];
    }
    // The results, then OK back to the room.
    void FinishInTheRoom() {
        ASSERT_TRUE(RunUntil([&] { return seen.ids[4018] == 1 && Play()->resultsDialog; }))
            << "phase " << Play()->playPhase;
        Play()->resultsDialog->OnOkClick();
        ASSERT_TRUE(RunUntil([&] { return states->GetCurrentStateId() == 6; }));
    }

    std::filesystem::path m_previous;
    test::ExactClock exact;
    std::unique_ptr<CHiResTimer> hiRes;
    test::FakeLocalTime* localTime = nullptr;
    uint64_t now = 10000;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* realNet = nullptr;
    CSongMgr songs;
    CInputMapper mapper;
    std::unique_ptr<CStateMgr> states;
    Seen seen;
    Heard heard;
    test::LanePresser presser{mapper};
};

TEST_F(EndToEnd, TheSampleSongFromTheRoomToTheRoom) {
    Send(CMsg().ID(2000));
    ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
    states->ChangeState(6);
    CMsg create;
    create.ID(2004) << "Practice";
    Send(create);
    // The room answers once it runs (a loading state gets no messages).
    ASSERT_TRUE(RunUntil([&] {
        return seen.ids[2005] == 1 && states->GetCurrentStateId() == 6 &&
               states->GetCurrentState()->GetPhase() == STATE_RUNNING;
    }));
    ASSERT_EQ(room->GetPlayerCount(), 1);

    Send(CMsg().ID(4010));
    ASSERT_TRUE(RunUntil([&] { return Play() != nullptr && Play()->playPhase >= 3; }))
        << "state " << states->GetCurrentStateId() << " phase "
        << (Play() != nullptr ? Play()->playPhase : 99) << " 4011 " << seen.ids[4011] << " 4028 "
        << seen.ids[4028] << " loading " << (Play() != nullptr ? Play()->IsLoading() : false);
    EXPECT_EQ(seen.ids[4011], 1);
    EXPECT_EQ(seen.ids[4028], 1);
    ASSERT_TRUE(RunUntil([&] { return Play()->playPhase == 5; }));
    ASSERT_NE(Play()->ownDancer, nullptr);

    ASSERT_TRUE(RunUntil([&] { return seen.ids[4015] >= 1; }));
    EXPECT_GT(Play()->ownDancer->score, 0);
    ASSERT_TRUE(RunUntil([&] { return Play()->resultStep != 0 || Play()->resultsShown != 0; }));
    EXPECT_GT(Play()->ownDancer->perfectCount + Play()->ownDancer->coolCount, 30u);
    EXPECT_EQ(Play()->ownDancer->missCount, 0u);
    ASSERT_TRUE(RunUntil([&] { return Play()->playPhase == 6; }));
    EXPECT_EQ(seen.ids[4018], 1);
    EXPECT_EQ(Play()->ownDancer, nullptr); // the replay view replaced the dancers
    EXPECT_EQ(Play()->replay->GetState(), CReplay::CLOCK);
    EXPECT_EQ(Play()->ownDisplayIndex, 0);

    Play()->resultsDialog->OnOkClick();
    ASSERT_TRUE(RunUntil([&] { return states->GetCurrentStateId() == 6; }));
    EXPECT_TRUE(RunUntil([&] { return seen.ids[3014] >= 1; }));
}

// The app test's team room through the world: joined and started (4012 -> 4013), round 0
// the own player's (who hits every note) against the world's 林小雨, round 1 two of the
// world's players on its clock, each round to its song's end (4021 -> 4022); nobody's
// life runs out, and the team results name a winning team.
TEST_F(EndToEnd, ATeamRoomPlaysBothRoundsToTheResults) {
    Send(CMsg().ID(2000));
    ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
    states->ChangeState(6);
    CMsg join;
    join.ID(3002) << uint32_t{123} << "";
    Send(join);
    ASSERT_TRUE(RunUntil([&] {
        return seen.ids[3003] == 1 && seen.ids[4005] >= 1 && states->GetCurrentStateId() == 6 &&
               states->GetCurrentState()->GetPhase() == STATE_RUNNING;
    })) << "3003 "
        << seen.ids[3003] << " 4005 " << seen.ids[4005];
    ASSERT_EQ(room->GetPlayerCount(), 4);
    CMsg start;
    start.ID(4012) << uint32_t{0} << uint32_t{0} << ~0u << ~0u << ~0u;
    Send(start);
    ASSERT_TRUE(RunUntil([&] { return Play() != nullptr && Play()->playPhase >= 3; }))
        << "state " << states->GetCurrentStateId() << " 4013 " << seen.ids[4013];
    EXPECT_EQ(Play()->gameMode, 1);
    EXPECT_EQ(Play()->roundCount, 2);
    ASSERT_TRUE(RunUntil([&] { return Play()->round == 1; }))
        << "4020 " << seen.ids[4020] << " 4022 " << seen.ids[4022] << " phase " << Play()->playPhase
        << " ended " << int(Play()->roundEnded) << " sent " << int(Play()->roundDoneSent) << " out "
        << int(Play()->teamOut[0]) << "," << int(Play()->teamOut[1]) << " dancing "
        << (Play()->fighterA ? int(Play()->fighterA->IsDancing()) : -1) << ","
        << (Play()->fighterB ? int(Play()->fighterB->IsDancing()) : -1);
    EXPECT_EQ(seen.ids[4022], 1);
    ASSERT_TRUE(RunUntil([&] { return seen.ids[4018] == 1; }))
        << "4020 " << seen.ids[4020] << " 4022 " << seen.ids[4022];
    EXPECT_EQ(seen.ids[4020], 0);
    EXPECT_EQ(Play()->teamDraw, 0);
    ASSERT_NE(Play()->resultsDialog, nullptr);
    // A winning team: past the reveal's banner step, the own player's banner shows.
    ASSERT_TRUE(RunUntil([&] {
        return Play() == nullptr || Play()->resultsDialog == nullptr ||
               Play()->resultsDialog->RevealPhase() >= 5;
    }));
    ASSERT_TRUE(Play() != nullptr && Play()->resultsDialog != nullptr);
    int shown = 0;
    for (const char* banner : {"YouWin", "YouLose"}) {
        Ctl2D::CCtlBase* control = g_pZorUIMgr->FindControl(banner);
        ASSERT_NE(control, nullptr) << banner;
        shown += control->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
}

// The world's couple room of three couples (3037 gives team 1 its couple item): started
// with 4037 -> 4038, the song, the lover test and the couple results (4018).
TEST_F(EndToEnd, ACoupleRoomPlaysToTheCoupleResults) {
    Send(CMsg().ID(2000));
    ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
    states->ChangeState(6);
    CMsg join;
    join.ID(3002) << uint32_t{122} << "";
    Send(join);
    ASSERT_TRUE(RunUntil([&] {
        return seen.ids[3003] == 1 && seen.ids[4005] >= 1 && states->GetCurrentStateId() == 6 &&
               states->GetCurrentState()->GetPhase() == STATE_RUNNING;
    }));
    ASSERT_EQ(room->GetPlayerCount(), 6);
    ASSERT_TRUE(RunUntil([&] { return seen.ids[3037] >= 1; }));
    EXPECT_EQ(room->roomValues3037[0], 100893u); // team 1's couple item
    Send(CMsg().ID(4037));
    ASSERT_TRUE(RunUntil([&] { return Play() != nullptr && Play()->playPhase >= 3; }))
        << "state " << states->GetCurrentStateId() << " 4038 " << seen.ids[4038];
    EXPECT_EQ(Play()->gameMode, 2);
    EXPECT_EQ(Play()->coupleCount, 3);
    EXPECT_EQ(Play()->layoutFailed, 0);
    ASSERT_TRUE(RunUntil([&] { return seen.ids[4018] == 1; }))
        << "phase " << Play()->playPhase << " test step " << Play()->testStep;
    ASSERT_NE(Play()->resultsDialog, nullptr);
}

// The item battle: the world's grid reaches the room model; a scripted attack lands; the
// own player picks up the protection of the first window and uses it, which sends the
// running attack back reflected, or the later one; a line typed in play goes out as 3011
// and the world's lines reach "ChatList".
TEST_F(EndToEnd, AnItemBattleAttackLandsAndIsReflected) {
    JoinAndStart(124, 3);
    EXPECT_EQ(Play()->gameMode, 5);
    EXPECT_EQ(room->markWindowCount, 3) << "the grid's height";
    EXPECT_EQ(room->GetItemGridCell(2, 0), 1 << 6 | 14);
    EXPECT_EQ(room->GetItemGridCell(0, 1), 0 << 6 | 3);
    ASSERT_TRUE(RunUntil([&] { return Play()->playPhase == 5 && Play()->chatPanel; }));
    const uint64_t playFrom = now;
    SetEdit("ChatEdit", "hello");
    test::PressKey(*ui, test::Key::Enter);
    ASSERT_TRUE(RunUntil([&] { return Play()->attackItem == 5; }))
        << "4049 " << seen.ids[4049] << " at " << now - playFrom << " ms of play";
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& body : heard.Of(4062)) {
            if (body.size() == 3 && body[2] == (1 << 6 | 14)) {
                return true;
            }
        }
        return false;
    })) << "4062 " << heard.Of(4062).size() << " at " << now - playFrom << " ms of play";
    ASSERT_TRUE(RunUntil([&] { return Play()->UseItemKey(1); }));
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& body : heard.Of(4048)) {
            if (body.size() == 4 && body[0] == 0 && body[3] == 1) {
                return true;
            }
        }
        return false;
    })) << "no attack went back, at " << now - playFrom << " ms of play";
    const auto sent = heard.Of(4048);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0, 0, 14, 0})) << "the protection on itself";
    const std::vector<uint8_t>& back = sent.back();
    EXPECT_TRUE(back == (std::vector<uint8_t>{0, 1, 5, 1}) ||
                back == (std::vector<uint8_t>{0, 2, 4, 1}))
        << "to its sender, reflected";
    ASSERT_EQ(heard.Of(3011).size(), 1u);
    Ctl2D::CCtlTextList* lines = Play()->chatPanel->AllList();
    ASSERT_NE(lines, nullptr);
    EXPECT_GE(lines->GetItemCount(), 2) << "the scripted line and the own line's echo";
    FinishInTheRoom();
}

// A ShowTime room: the own ShowTime once the gauge reaches a level (4046, echoed as 4047),
// the scripted player's ShowTime of level 1 (its dance recorded for the replay), and the
// world's turntable push.
TEST_F(EndToEnd, AShowTimeRoomPlaysBothShowTimesToTheResults) {
    JoinAndStart(125, 3);
    EXPECT_EQ(Play()->showTime, 1);
    ASSERT_TRUE(RunUntil([&] { return Play()->playPhase == 5; }));
    const uint64_t playFrom = now;
    ASSERT_TRUE(RunUntil([&] {
        return Play()->playPhase == 5 && Play()->showTimeLevel != 255 &&
               Play()->StartShowTime(true) && Play()->showTimeActive == 1;
    })) << "gauge " << (Play()->ownDancer ? Play()->ownDancer->gauge : -1) << " at "
        << now - playFrom << " ms of play";
    // The server reads on its own thread: the start reaches it a frame or more later.
    ASSERT_TRUE(RunUntil([&] { return !heard.Of(4046).empty(); }));
    ASSERT_EQ(heard.Of(4046).size(), 1u);
    const auto danced = [&](uint8_t place) {
        for (const ReplayEvent& e : Play()->replay->Events()) {
            if (e.kind == 22 && e.place == place) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(RunUntil([&] { return danced(1); }))
        << "4047 " << seen.ids[4047] << " at " << now - playFrom << " ms of play";
    ASSERT_TRUE(RunUntil([&] { return Play()->turnPlateShown != 0; }));
    EXPECT_EQ(Play()->turnPlateResult, 3);
    FinishInTheRoom();
}

// The mirror room: the client's tick map goes out once, the world's 4024 ends phase 1 and
// the song plays to the results.
TEST_F(EndToEnd, AMirrorRoomSharesTheTickMapAndPlays) {
    JoinAndStart(126, 2);
    ASSERT_TRUE(RunUntil([&] { return Play()->playPhase == 5; }))
        << "phase " << Play()->playPhase << " 4024 " << seen.ids[4024];
    EXPECT_EQ(heard.Of(4023).size(), 1u);
    EXPECT_EQ(seen.ids[4024], 1);
    EXPECT_GE(seen.ids[4028], 1);
    FinishInTheRoom();
}

// The pet room: the start reply's pet-dance index picks the sample's second pet routine,
// the shown pets dance it and the song plays to the results.
TEST_F(EndToEnd, APetRoomDancesThePetRoutineToTheResults) {
    JoinAndStart(127, 2);
    ASSERT_TRUE(RunUntil([&] { return Play()->playPhase == 5; }))
        << "phase " << Play()->playPhase;
    ASSERT_NE(Play()->danceSet, nullptr);
    EXPECT_EQ(Play()->danceSet->GetGroupCount(), 12u);
    int pets = 0;
    for (CDancer* d : Play()->dancers) {
        pets += d != nullptr ? 1 : 0;
    }
    EXPECT_GE(pets, 1);
    FinishInTheRoom();
}

} // namespace
