#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "2DControl/BGMgr.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "platform/window/Window.h"
#include "state/StateBase.h"
#include "system/GameMgr.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/LoopbackServer.h"

namespace {

// The whole client, headless, run frame by frame against the loopback server.
class HeadlessClient : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseNullWindowBackend();
        test::WriteEmptyArchive();
        test::WriteWindowedConfig();
        ASSERT_TRUE(m_server.Start(0));
        m_root.CreateSingletons();
        m_root.Startup1();
        m_root.Startup2();
        m_net = g_pKernel->GetNetHandler();
    }
    void TearDown() override {
        m_root.ShutdownSystems();
        m_root.DestroySingletons();
    }

    void Frame() {
        m_net->Poll();
        m_game.Frame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    bool FrameUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool RunningState(uint32_t id) {
        return FrameUntil([id] {
            return g_pStateMgr->GetCurrentStateId() == id && g_pStateMgr->GetCurrentState() &&
                   g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
        });
    }
    int BoxesOpened() const { return g_pZorUIMgr->MessageBoxesOpened(); }

    test::ScopedTempDir m_dir;
    CLoopbackServer m_server;
    CSysRoot m_root;
    CGameMgr m_game;
    INetHandler* m_net = nullptr;
};

TEST_F(HeadlessClient, NoLostConnectionBoxInTheLoginAndWebStates) {
    ASSERT_TRUE(RunningState(1));
    Frames(5);
    EXPECT_EQ(BoxesOpened(), 0);
    g_pStateMgr->ChangeState(16); // allowed from the login state without a connection
    ASSERT_TRUE(RunningState(16));
    Frames(5);
    EXPECT_EQ(BoxesOpened(), 0);
}

TEST_F(HeadlessClient, ConnectionDropInTheLobbyShowsOneBoxThatReturnsToLogin) {
    ASSERT_TRUE(RunningState(1));
    ASSERT_TRUE(m_net->Connect("127.0.0.1", m_server.Port()));
    ASSERT_TRUE(FrameUntil([this] { return m_net->IsConnected(); }));
    g_pStateMgr->ChangeState(3);
    ASSERT_TRUE(RunningState(3));
    Frames(5);
    EXPECT_EQ(BoxesOpened(), 0);

    ASSERT_TRUE(FrameUntil([this] { return !m_server.Clients().empty(); }));
    m_server.Disconnect(m_server.Clients().front());
    ASSERT_TRUE(FrameUntil([this] { return !m_net->IsConnected(); }));
    Frames(10);
    EXPECT_EQ(BoxesOpened(), 1);
    CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), 1);
    EXPECT_EQ(box->GetText(), "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF!");

    box->Answer(0); // the close button
    ASSERT_TRUE(RunningState(1));
    EXPECT_FALSE(m_game.IsLostConnectionBoxShown());
    EXPECT_EQ(m_game.GetBGMgr()->GetType(), 1);
    EXPECT_EQ(BoxesOpened(), 1);
}

} // namespace
