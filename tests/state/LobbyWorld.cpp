/*
 * Runs the client without a window for tests: construction starts its systems, then swaps the
 * kernel for one with a fake network and clock, and destruction takes them down in reverse. The
 * input helpers step frames until a control can be reached and only then act on it. EnterLobby
 * passes through state 1 first, so each call ends in a newly entered state 3. What the client
 * sends gathers in the fake network's list, which the query methods read. World() is valid only
 * while a LobbyWorld exists.
 */
#include "tests/state/LobbyWorld.h"

#include <cstring>

#include "2DControl/NoticeBoxDlg.h"
#include "platform/window/Window.h"
#include "state/StateBase.h"
#include "system/Kernel.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Keyboard.h"
#include "tests/support/WaitFor.h"

namespace test {

namespace {

LobbyWorld* g_lobbyWorld = nullptr;

} // namespace

LobbyWorld* LobbySuite::s_world = nullptr;

LobbyWorld& World() {
    return *g_lobbyWorld;
}

LobbyWorld::LobbyWorld() {
    plat::UseNullWindowBackend();
    WriteEmptyArchive();
    WriteWindowedConfig();
    config = std::make_unique<CClientConfig>();
    root.CreateSingletons();
    root.Startup1();
    root.Startup2();
    // The real network and clocks give way to fakes: the frame clock starts above 5 s,
    // since the flood checks count from time 0.
    // The fake clock goes on from the real one (the effect system must not see time run
    // backwards).
    const uint32_t now = g_pKernel->GetLocalTime()->GetTime();
    // The time had to be read first, because the clock is reached through the kernel that goes
    // here.
    delete g_pKernel;
    net = new FakeNetHandler;
    net->connected = true;
    clock = new FakeLocalTime;
    // A real clock at 3000 starts the fake at 10000; one at 42000 goes on from 42000.
    clock->time = now > 10000 ? now : 10000;
    new CKernel(new FakeNormalTimer, clock, net);
    g_lobbyWorld = this;
}

// Leaving the lobby steps frames and uses the state manager, so it must come before the systems
// shut down.
LobbyWorld::~LobbyWorld() {
    LeaveLobby();
    g_lobbyWorld = nullptr;
    root.ShutdownSystems();
    root.DestroySingletons();
}

void LobbyWorld::Frame() {
    if (poll) {
        poll->Poll();
    }
    game.Frame();
}

void LobbyWorld::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        Frame();
    }
}

namespace {

// Gives up silently after 300 frames; the caller's ASSERT then reports the control. That ASSERT
// returns from the helper only, so the test itself goes on.
void WaitReachable(LobbyWorld& world, const std::string& name) {
    for (int i = 0; i < 300 && !test::Reachable(*g_pZorUIMgr, name); ++i) {
        world.Frame();
    }
}

} // namespace

void LobbyWorld::Mouse(const std::string& name, int list) {
    WaitReachable(*this, name);
    ASSERT_TRUE(test::Press(*g_pZorUIMgr, name, list));
}

void LobbyWorld::Type(const std::string& name, const std::string& utf8) {
    WaitReachable(*this, name);
    Frame(); // an edit takes keys from the frame after it was enabled
    ASSERT_TRUE(test::TypeOver(*g_pZorUIMgr, name, utf8));
}

void LobbyWorld::Answer(int result) {
    WaitReachable(*this, test::BoxButton(*g_pZorUIMgr, result));
    ASSERT_TRUE(test::AnswerBox(*g_pZorUIMgr, result));
}

bool LobbyWorld::FrameUntil(const std::function<bool()>& done) {
    return test::StepUntil(done, [this] { Frame(); });
}

void LobbyWorld::PressEsc() {
    test::PressKey(*g_pZorUIMgr, test::Key::Escape);
}

// Returns null when state 3 does not reach STATE_RUNNING before the deadline, which LobbySuite
// turns into a failed SetUp.
CStateLobby* LobbyWorld::EnterLobby() {
    LeaveLobby();
    g_pStateMgr->ChangeState(3);
    const bool running = FrameUntil([] {
        return g_pStateMgr->GetCurrentStateId() == 3 && g_pStateMgr->GetCurrentState() &&
               g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
    });
    EXPECT_TRUE(running);
    Frame();
    return running ? dynamic_cast<CStateLobby*>(g_pStateMgr->GetCurrentState()) : nullptr;
}

void LobbyWorld::LeaveLobby() {
    // Already in state 1 there is no change to wait for, so only the connection is brought back.
    if (g_pStateMgr->GetCurrentStateId() == 1) {
        if (net) {
            net->connected = true; // see below
        }
        if (reconnect && poll && !poll->IsConnected()) {
            EXPECT_TRUE(reconnect());
        }
        return;
    }
    g_pStateMgr->ChangeState(1);
    EXPECT_TRUE(FrameUntil([] {
        return g_pStateMgr->GetCurrentStateId() == 1 && g_pStateMgr->GetCurrentState() &&
               g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
    }));
    g_pZorUIMgr->CloseMessageBox();
    // The login screen closes any connection it finds; the lobby needs one.
    if (net) {
        net->connected = true;
    }
    if (reconnect) {
        EXPECT_TRUE(reconnect());
    }
    ClearSent();
}

void LobbyWorld::Deliver(CMsg msg) {
    msg.Clear();
    g_pStateMgr->OnNetMessage(msg);
}

std::vector<uint16_t> LobbyWorld::SentIds() const {
    std::vector<uint16_t> ids;
    for (const CMsg& m : net->sent) {
        ids.push_back(m.GetID());
    }
    return ids;
}

// Searches from the newest message back. The pointer leads into net->sent, so it must not be used
// after ClearSent.
const CMsg* LobbyWorld::LastSent(uint16_t id) const {
    for (auto it = net->sent.rbegin(); it != net->sent.rend(); ++it) {
        if (it->GetID() == id) {
            return &*it;
        }
    }
    return nullptr;
}

int LobbyWorld::CountSent(uint16_t id) const {
    int n = 0;
    for (const CMsg& m : net->sent) {
        n += m.GetID() == id ? 1 : 0;
    }
    return n;
}

CPlayerInfo& LobbyWorld::Own(const char* name) {
    CPlayerInfo rec;
    std::strncpy(rec.name, name, sizeof rec.name - 1);
    g_pUserMgr->AddUser(&rec, true, true);
    // The reference is to the manager's record, not to the local rec, so a test can go on changing
    // it.
    return *g_pUserMgr->GetLocalPlayer();
}

} // namespace test
