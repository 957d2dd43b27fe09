/*
 * Checks what the player sees when the server connection is missing or lost: no box in states 1
 * and 16, but in state 3 a single box whose close button leads back to state 1. The fixture starts
 * the loopback server and then the client's systems, and from there no frame runs unless a test
 * asks for one. Tests therefore wait by stepping frames until a condition holds, and assert the
 * result before relying on it. Clicks enter as records in the input manager, which dispatches them
 * to the controls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "2DControl/BGMgr.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "platform/window/Window.h"
#include "state/StateBase.h"
#include "system/GameMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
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
        // Polling comes first, so a connection or a drop found here is visible to the game in the
        // same frame.
        m_net->Poll();
        m_game.Frame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    bool FrameUntil(const std::function<bool()>& done) {
        return test::StepUntil(done, [this] { Frame(); }, std::chrono::milliseconds(2));
    }
    // A matching id is not enough: the state object must exist, which is tested before its phase
    // is read, and must have reached STATE_RUNNING.
    bool RunningState(uint32_t id) {
        return FrameUntil([id] {
            return g_pStateMgr->GetCurrentStateId() == id && g_pStateMgr->GetCurrentState() &&
                   g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
        });
    }
    bool BoxOpen() const { return g_pZorUIMgr->GetMessageBox() != nullptr; }
    // Records as the input manager hands them on once a frame.
    void Inject(std::initializer_list<InputEvent> records) {
        // Leftover records are dropped, so the dispatch below delivers just the ones given.
        g_pInputMgr->ClearEvents();
        for (const InputEvent& record : records) {
            g_pInputMgr->PushEvent(record);
        }
        g_pInputMgr->DispatchEvents();
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the server, the
    // root and the game.
    test::ScopedTempDir m_dir;
    CLoopbackServer m_server;
    CSysRoot m_root;
    CGameMgr m_game;
    INetHandler* m_net = nullptr;
};

TEST_F(HeadlessClient, NoLostConnectionBoxInTheLoginAndWebStates) {
    ASSERT_TRUE(RunningState(1));
    Frames(5);
    EXPECT_FALSE(BoxOpen());
    g_pStateMgr->ChangeState(16); // allowed from the login state without a connection
    ASSERT_TRUE(RunningState(16));
    Frames(5);
    EXPECT_FALSE(BoxOpen());
}

TEST_F(HeadlessClient, ConnectionDropInTheLobbyShowsOneBoxThatReturnsToLogin) {
    ASSERT_TRUE(RunningState(1));
    ASSERT_TRUE(m_net->Connect("127.0.0.1", m_server.Port()));
    ASSERT_TRUE(FrameUntil([this] { return m_net->IsConnected(); }));
    g_pStateMgr->ChangeState(3);
    ASSERT_TRUE(RunningState(3));
    Frames(5);
    // The lobby's wait box stays until its item list, which this server never sends.
    CNoticeBoxDlg* waitBox = g_pZorUIMgr->GetMessageBox();
    // The wait box of type 0 has to be up now, or finding type 1 later would not prove a
    // replacement.
    ASSERT_NE(waitBox, nullptr);
    EXPECT_EQ(waitBox->GetType(), 0);

    // The server may list the client later than the client sees itself connected, and front()
    // needs a non-empty list.
    ASSERT_TRUE(FrameUntil([this] { return !m_server.Clients().empty(); }));
    m_server.Disconnect(m_server.Clients().front());
    ASSERT_TRUE(FrameUntil([this] { return !m_net->IsConnected(); }));
    Frames(10);
    CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), 1) << "the lost-connection box replaces the wait box";
    // Built from the archive's layout: its label shows the text.
    const std::string text = "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF!";
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), text);
    Frames(10);
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), box) << "one box only";

    // The close button takes input once the opening effects are over.
    CCtlBase* close = g_pZorUIMgr->FindControl("Dialog-Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(FrameUntil([close] { return close->IsShown() && !close->IsDisabled(); }));
    RECT r{0, 0, close->Width(), close->Height()};
    close->RectToScreen(&r);
    // The button's centre is packed with x in the low 16 bits and y in the high 16: (400, 300)
    // gives 300 << 16 | 400 = 0x012C0190.
    const uint32_t at = static_cast<uint32_t>((r.left + r.right) / 2) |
                        static_cast<uint32_t>((r.top + r.bottom) / 2) << 16;
    Inject({{INPUT_MOUSE_MOVE, 0, at}, {INPUT_LBUTTON_DOWN, 0, at}, {INPUT_LBUTTON_UP, 0, at}});
    ASSERT_TRUE(RunningState(1));
    // The flag is already down in state 1, while the box may still be playing its closing effects,
    // hence the separate wait below.
    EXPECT_FALSE(m_game.IsLostConnectionBoxShown());
    EXPECT_EQ(m_game.GetBGMgr()->GetType(), 1);
    ASSERT_TRUE(FrameUntil([this] { return !BoxOpen(); })) << "gone after its closing effects";
}

} // namespace
