/*
 * Drives CStateMgr through Update calls and checks what it does to test states that note their
 * construction, callbacks and destruction in one shared trace. Start requests state 1; Update
 * constructs it and starts its loader thread, and Initialize follows on a later Update once that
 * loader has ended. The flag g_releaseLoader holds the loader in a spin loop, so a test can look
 * at the loading phase for as long as it needs, and has to set the flag again before it ends.
 * Network messages are queued on the fake handler and delivered by Poll on the test's own thread.
 * Globals outlive a test, so the fixture resets the trace, the flag and the error text before it
 * builds the managers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/QuitDlg.h"
#include "ZorUIMgr.h"
#include "data/BulletinBoard.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "state/StateBase.h"
#include "system/InputEvent.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/ZorException.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Has no lock, so it must stay off the loader thread: Load2DInterface deliberately adds nothing to
// it.
std::vector<std::string> g_trace;
// Atomic because the loader thread reads it while the test, or a helper thread, writes it.
std::atomic<bool> g_releaseLoader{true};
// SetUp does not reset this count, so compare it with a value read earlier in the same test, not
// with a fixed number.
std::atomic<int> g_statesMade{0}; // for a thread other than the test's
// Empty means the load succeeds. It is a plain string read on the loader thread, so set it before
// the Update that starts the loader.
std::string g_loaderError;

void Trace(const std::string& s) {
    g_trace.push_back(s);
}

class TestState : public IState {
public:
    explicit TestState(uint32_t id) : m_id(std::to_string(id)) {
        Trace("new " + m_id);
        ++g_statesMade;
    }
    ~TestState() override { Trace("delete " + m_id); }
    // Runs on the loader thread. The wait comes before the error check, so a failing load can be
    // held back just like a good one.
    void Load2DInterface() override {
        while (!g_releaseLoader.load()) {
            std::this_thread::yield();
        }
        if (!g_loaderError.empty()) {
            ZOR_RAISE("TestState::Load2DInterface", "%s", g_loaderError.c_str());
        }
    }
    void Initialize() override { Trace("init " + m_id); }
    void OnEscape() override { Trace("esc " + m_id); }
    void Leave() override {
        // One callback gives two trace words: "end" when the manager is stopping, "leave" on a
        // switch to another state.
        Trace(g_pStateMgr != nullptr && g_pStateMgr->IsStopping() ? "end " + m_id : "leave " + m_id);
    }
    void MainStep() override {}
    void Render() override {}
    // Reads the first value from the current read position, so the traced number also shows
    // whether a filter that read the message earlier has rewound it.
    void OnNetMessage(CMsg& msg) override {
        uint32_t first = 0;
        msg >> first;
        Trace("msg " + m_id + " " + std::to_string(msg.GetID()) + " " + std::to_string(first));
    }

private:
    std::string m_id;
};

// Ids 5 and 18 yield null, which lets a test switch to an id that has no state. Other ids give a
// new object that the manager deletes, as the "delete" traces show.
IState* MakeTestState(uint32_t id) {
    if (id == 5 || id == 18) {
        return nullptr;
    }
    return new TestState(id);
}

// Counts the loader polls' sleeps without waiting for real.
class CountingClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 1000; }
    uint32_t TickCount() override { return 0; }
    uint32_t MilliTime() override { return 0; }
    // The yield gives the loader thread a chance to run, since no real time passes here.
    void Sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        std::this_thread::yield();
    }
    std::vector<uint32_t> sleeps;
};

class StateMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace.clear();
        g_releaseLoader = true;
        g_loaderError.clear();
        plat::SetClockSource(&m_clock);
        // The plain pointer is kept so that tests can set the connection flag and queue messages;
        // the fixture does not delete it.
        m_net = new test::FakeNetHandler;
        m_kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, m_net);
        m_ui = std::make_unique<CZorUIMgr>();
        m_room = std::make_unique<CRoomMgr>();
        m_board = std::make_unique<CBulletinBoard>();
        m_users = std::make_unique<CUserMgr>();
        m_mgr = std::make_unique<CStateMgr>(&MakeTestState);
        m_mgr->Start();
    }
    // The manager goes first, while the kernel, UI and data managers its states may use still
    // exist. The clock source is detached before m_clock is destroyed.
    void TearDown() override {
        m_mgr.reset();
        plat::SetClockSource(nullptr);
    }

    // Frames until the current state runs (its loader has ended). The loader thread is
    // waited for in real time: on a loaded machine it may not run for a while.
    void RunUntilRunning() {
        // The request must also be back to 0. After ChangeState(3) with state 1 running, the phase
        // alone would accept state 1 before the switch has happened.
        test::WaitFor([&] {
            m_mgr->Update();
            IState* state = m_mgr->GetCurrentState();
            return state && state->GetPhase() == STATE_RUNNING &&
                   m_mgr->GetRequestedStateId() == 0;
        });
        ASSERT_TRUE(m_mgr->GetCurrentState());
        ASSERT_EQ(m_mgr->GetCurrentState()->GetPhase(), STATE_RUNNING);
    }

    CountingClock m_clock;
    test::FakeNetHandler* m_net = nullptr;
    std::unique_ptr<CKernel> m_kernel;
    std::unique_ptr<CZorUIMgr> m_ui;
    std::unique_ptr<CRoomMgr> m_room;
    std::unique_ptr<CBulletinBoard> m_board;
    std::unique_ptr<CUserMgr> m_users;
    std::unique_ptr<CStateMgr> m_mgr;
};

TEST_F(StateMgrTest, StartRequestsTheLoginStateWhichLoadsOnAThread) {
    EXPECT_EQ(m_mgr->GetRequestedStateId(), 1u);
    // Set before the first Update, because that call starts the loader and it could otherwise
    // finish before the checks below.
    g_releaseLoader = false;
    m_mgr->Update(); // constructs state 1 and starts its loader
    ASSERT_EQ(m_mgr->GetCurrentStateId(), 1u);
    EXPECT_TRUE(m_mgr->IsLoading());
    EXPECT_TRUE(m_mgr->IsLoaderRunning());
    m_mgr->Update(); // the poll finds it running: sleeps 50 ms
    m_mgr->Update();
    EXPECT_EQ(m_clock.sleeps, (std::vector<uint32_t>{50, 50}));
    EXPECT_EQ(g_trace, (std::vector<std::string>{"new 1"}));
    g_releaseLoader = true;
    RunUntilRunning();
    EXPECT_FALSE(m_mgr->IsLoading());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"new 1", "init 1"}));
}

TEST_F(StateMgrTest, EscOnTheStateScreenReachesTheRunningStateAndNothingPassesWhileLoading) {
    test::ScopedTempDir dir;
    std::filesystem::create_directories("Lay");
    std::ofstream("Lay/s.xml") << "<Screen><Window x='0' y='0' w='10' h='10'/></Screen>";
    m_ui->Initialize();
    // The file was written with a forward slash and is asked for with a backslash, so the lookup
    // has to accept both.
    m_ui->OpenStateScreen("Lay\\s.xml"); // every state screen carries the Esc handler
    const InputEvent escUp{INPUT_KEY_UP, 1, 0};
    g_releaseLoader = false;
    m_mgr->Update();
    ASSERT_TRUE(m_mgr->IsLoaderRunning());
    EXPECT_TRUE(m_ui->ProcessInput(escUp)) << "held back while the loader runs";
    g_releaseLoader = true;
    RunUntilRunning();
    g_trace.clear();
    m_ui->ProcessInput(escUp);
    m_ui->ProcessInput(InputEvent{INPUT_KEY_UP, 28, 0});
    EXPECT_EQ(g_trace, (std::vector<std::string>{"esc 1"}));
    m_ui->ClearStateScreen();
}

TEST_F(StateMgrTest, AQuitBoxAskedForDuringLoadingWaitsForTheLoader) {
    m_ui->Initialize();
    g_releaseLoader = false;
    m_mgr->Update();
    ASSERT_TRUE(m_mgr->IsLoaderRunning());
    m_mgr->quitDlg = new CQuitDlg; // as a close request makes it
    m_mgr->Update();
    m_mgr->Update();
    // Building its layout now would overlap the loader's build with the same reader.
    EXPECT_FALSE(m_mgr->quitDlg->IsCreated());
    g_releaseLoader = true;
    // The box is deleted and the pointer cleared before the next Update, so the manager finds no
    // box once the loader has ended.
    std::unique_ptr<CQuitDlg>{m_mgr->quitDlg}.reset();
    m_mgr->quitDlg = nullptr;
    RunUntilRunning();
}

// An expectedRequest of 0 means the request was dropped, because the pending id is already 0 when
// the case makes its request.
struct ChangeCase {
    const char* name;
    uint32_t from;
    bool connected;
    uint32_t request;
    uint32_t expectedRequest;
};

class ChangeStateRules : public StateMgrTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeStateRules, AcceptOrDrop) {
    const ChangeCase& c = GetParam();
    // Connected while travelling to the starting state, since a lobby request is dropped without a
    // connection; the case's own setting applies only afterwards.
    m_net->connected = true;
    m_mgr->ChangeState(c.from);
    RunUntilRunning();
    ASSERT_EQ(m_mgr->GetCurrentStateId(), c.from);
    m_net->connected = c.connected;
    m_mgr->ChangeState(c.request);
    EXPECT_EQ(m_mgr->GetRequestedStateId(), c.expectedRequest);
}

// The two disconnected requests for 16 differ only in the starting state: accepted from 1, dropped
// from 3. The rule therefore depends on the current state as well as on the connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeStateRules,
    ::testing::Values(ChangeCase{"lobby_while_connected", 1, true, 3, 3},
                      ChangeCase{"lobby_while_disconnected", 2, false, 3, 0},
                      ChangeCase{"login_while_disconnected", 3, false, 1, 1},
                      ChangeCase{"web_from_login_disconnected", 1, false, 16, 16},
                      ChangeCase{"web_from_lobby_disconnected", 3, false, 16, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateMgrTest, SwitchConstructsTheNewStateBeforeTheOldLeaves) {
    m_net->connected = true;
    RunUntilRunning();
    g_trace.clear();
    m_mgr->ChangeState(3);
    m_mgr->ChangeState(4); // two requests in one frame: the later wins
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetCurrentStateId(), 4u);
    EXPECT_EQ(m_mgr->GetPreviousStateId(), 1u);
    // State 3 was never constructed, as the second request overwrote the first. The new state's
    // constructor runs while the old one still exists, so the two must not rely on exclusive use
    // of anything shared.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"new 4", "leave 1", "delete 1"}));

    // A request for the current id stays recorded and changes nothing.
    RunUntilRunning();
    g_trace.clear();
    // The pending id is not cleared in this case, so RunUntilRunning, which waits for 0, would not
    // succeed after it.
    m_mgr->ChangeState(4);
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetRequestedStateId(), 4u);
    EXPECT_TRUE(g_trace.empty());
}

// The current id becomes 5 although no object exists, so callers must test the state pointer and
// not infer it from the id.
TEST_F(StateMgrTest, IdThatCreatesNoStateLeavesTheClientWithout) {
    m_net->connected = true;
    RunUntilRunning();
    m_mgr->ChangeState(5);
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetCurrentState(), nullptr);
    EXPECT_EQ(m_mgr->GetCurrentStateId(), 5u);
    EXPECT_FALSE(m_mgr->IsLoading());
    m_mgr->Render(); // nothing to draw, no crash
}

TEST_F(StateMgrTest, LoaderErrorIsRaisedOnTheMainThreadCutTo127Characters) {
    g_loaderError = std::string(200, 'x');
    bool raised = false;
    // The frame that raises depends on when the loader thread ends, hence the loop. The error
    // crosses from that thread to the caller of Update.
    test::WaitFor([&] {
        try {
            m_mgr->Update();
        } catch (const CZorException& e) {
            raised = true;
            EXPECT_EQ(std::string(e.what()), std::string(127, 'x'));
        }
        return raised;
    });
    EXPECT_TRUE(raised);
}

TEST_F(StateMgrTest, SwitchAwayWhileLoadingWaitsForTheLoader) {
    m_net->connected = true;
    g_releaseLoader = false;
    m_mgr->Update();
    ASSERT_TRUE(m_mgr->IsLoaderRunning());
    m_mgr->ChangeState(3);
    // The loader goes on once the switch has begun: state 3 made, state 1's loader running.
    const int made = g_statesMade;
    // Update blocks on state 1's loader, so the release has to come from another thread. If the
    // count was 7, the flag is set once it reads 8, which is when state 3 has been constructed.
    std::thread release([made] {
        test::WaitFor([made] { return g_statesMade > made; });
        g_releaseLoader = true;
    });
    m_mgr->Update(); // must not delete state 1 under its running loader
    release.join();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"new 1", "new 3", "leave 1", "delete 1"}));
}

CMsg Message(uint16_t id, uint32_t first) {
    CMsg m;
    m.ID(id) << first;
    return m;
}

TEST_F(StateMgrTest, MessagesReachOnlyARunningStateAfterTheRoomFilter) {
    g_releaseLoader = false;
    m_mgr->Update();
    m_net->incoming.push_back(Message(2002, 1)); // while loading: dropped
    m_net->Poll();
    g_releaseLoader = true;
    RunUntilRunning();
    g_trace.clear();

    m_net->incoming.push_back(Message(2002, 2));
    m_net->incoming.push_back(Message(3001, 3)); // a room message outside a room
    // The filter looks at this switch during Poll, not when a message is queued: the 3001 queued
    // just above passes, while the one queued after the switch is back at 0 is dropped.
    m_room->roomMessagesOn = 1;
    m_net->Poll();
    m_room->roomMessagesOn = 0;
    m_net->incoming.push_back(Message(3001, 4));
    m_net->incoming.push_back(Message(2001, 5)); // a model's message is rewound for the state
    m_net->Poll();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"msg 1 2002 2", "msg 1 3001 3", "msg 1 2001 5"}));
}

TEST_F(StateMgrTest, NoticeLineTextFillsItsBufferAndNoMore) {
    RunUntilRunning();
    // A text of 1023 characters arrives whole and one of 1500 loses its last 477, so both end up
    // equal.
    for (size_t len : {size_t(1023), size_t(1500)}) {
        CMsg m;
        m.ID(2016) << std::string(len, 'a');
        m_net->incoming.push_back(m);
        m_net->Poll();
        EXPECT_EQ(m_board->Text(), std::string(1023, 'a')) << len;
    }
}

// The program's end leaves the last state knowing that nothing comes after it.
TEST_F(StateMgrTest, StopUnregistersTheReceiverAndLeavesTheState) {
    RunUntilRunning();
    g_trace.clear();
    // Leave runs with IsStopping already true, hence "end 1". TearDown later destroys this stopped
    // manager, and the state must not be deleted twice.
    m_mgr->Stop();
    EXPECT_EQ(m_net->m_receivers.Size(), 0u);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"end 1", "delete 1"}));
}

TEST_F(StateMgrTest, AMessageAModelDropsNeverReachesTheState) {
    RunUntilRunning();
    g_trace.clear();
    // Both messages hold a single number. A 0 promises further fields that are absent, so the
    // model rejects it; 6 needs nothing after it.
    m_net->incoming.push_back(Message(2001, 0)); // a good result and nothing more: cut short
    m_net->incoming.push_back(Message(2001, 6)); // a failed reply is whole and passes
    m_net->Poll();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"msg 1 2001 6"}));
}

} // namespace
