// The game window on a real X server (Xvfb); skipped without a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/StateBase.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/WindowWnd.h"
#include "tests/platform/window/XCloseRequest.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"

namespace {

bool DisplaySet() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

void WriteConfigDat(const std::string& bytes) {
    std::ofstream("config.dat", std::ios::binary) << bytes;
}

struct FullScreenCase {
    const char* name;
    bool startFull;
    bool on;
};

const FullScreenCase kFullScreenCases[] = {
    {"windowed to full screen", false, true},
    {"full screen to windowed", true, false},
    {"full screen again", true, true},
    {"windowed again", false, false},
};

TEST(WindowWnd, SetFullScreenSwitchesOnlyOnAChangeAndAlwaysRewritesConfigDat) {
    if (!DisplaySet()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    for (const FullScreenCase& c : kFullScreenCases) {
        SCOPED_TRACE(c.name);
        test::ScopedTempDir dir;
        // Login flag 1 and level-up help 0 must survive the rewrite.
        WriteConfigDat(std::string{char(c.startFull), 1, 0});
        CClientConfig config;
        CWindowWnd window;
        window.Initialize();
        SDL_Window* sdl = plat::SdlWindowOf(window.GetHandle());
        ASSERT_NE(sdl, nullptr);
        EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0, c.startFull);
        WriteConfigDat("stale");

        window.SetFullScreen(c.on);
        EXPECT_EQ(dir.Read("config.dat"), (std::string{char(c.on), 1, 0}));
        EXPECT_EQ(config.fullScreen, c.on ? 1 : 0);
        EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0, c.on);
        int w = 0;
        int h = 0;
        window.GetClientSize(w, h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
    }
}

// The login state of these tests loads until it is let go.
std::atomic<bool> g_releaseLoader{true};

class HeldLoaderState : public IState {
public:
    void Load2DInterface() override {
        while (!g_releaseLoader.load()) {
            std::this_thread::yield();
        }
    }
    void Initialize() override {}
    void Leave() override {}
    void MainStep() override {}
    void Render() override {}
};

IState* MakeHeldLoaderState(uint32_t) {
    return new HeldLoaderState;
}

// The client before its second start-up pass (no edit box in front of the window's own
// procedure yet), run pass by pass like the main loop.
class WindowCloseTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!DisplaySet()) {
            GTEST_SKIP() << "no X display";
        }
        plat::UseSdlWindowBackend();
        CStateMgr::SetDefaultFactory(&MakeHeldLoaderState);
        g_releaseLoader = !GetParam();
        WriteConfigDat(std::string{0, 0, 1}); // windowed
        test::WriteEmptyArchive();
        m_config = std::make_unique<CClientConfig>();
        m_root.CreateSingletons();
        m_root.Startup1();
        m_started = true;
    }

    void TearDown() override {
        g_releaseLoader = true;
        if (m_started) {
            m_root.ShutdownSystems();
        }
        m_root.DestroySingletons();
        CStateMgr::SetDefaultFactory(nullptr);
    }

    // One pass: a message if one waits, else a frame. False once WM_QUIT came.
    bool Pass() {
        plat::MSG m;
        if (plat::PeekMessage(m)) {
            if (m.message == plat::WM_QUIT) {
                return false;
            }
            if (m.message == plat::WM_CLOSE) {
                ++m_closes;
            }
            plat::DispatchMessage(m);
            return true;
        }
        g_pGameMgr->Frame();
        return true;
    }

    // Runs passes until done() holds or WM_QUIT came; gives up after about ten seconds so
    // a lost event fails the test instead of hanging it.
    template <typename Done> bool PassUntil(Done done) {
        for (int i = 0; i < 2000 && !m_quit; ++i) {
            if (done()) {
                return true;
            }
            m_quit = !Pass();
            SDL_Delay(5);
        }
        return done();
    }

    static bool Loading() { return g_pStateMgr && g_pStateMgr->IsLoading(); }

    test::ScopedTempDir m_dir;
    std::unique_ptr<CClientConfig> m_config;
    CSysRoot m_root;
    CGameMgr m_game;
    bool m_started = false;
    bool m_quit = false;
    int m_closes = 0;
};

TEST_P(WindowCloseTest, ACloseRequestWaitsForTheLoaderAndQuitsAtOnceOtherwise) {
    const bool loading = GetParam();
    ASSERT_TRUE(PassUntil([] {
        return g_pStateMgr && g_pStateMgr->GetCurrentStateId() == 1 &&
               g_pStateMgr->GetCurrentState() != nullptr;
    }));
    ASSERT_TRUE(PassUntil([loading] { return Loading() == loading; }));

    std::string error;
    ASSERT_TRUE(SendDeleteWindow(plat::SdlWindowOf(g_pWindowWnd->GetHandle()), error)) << error;
    ASSERT_TRUE(PassUntil([this] { return m_closes > 0; }));
    if (!loading) {
        EXPECT_EQ(g_pWindowWnd->GetHandle(), nullptr) << "the window goes at once";
        EXPECT_TRUE(PassUntil([this] { return m_quit; }));
        return;
    }
    EXPECT_EQ(g_pStateMgr->quitPending, 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Pass()) << "quit while the state loads";
    }
    EXPECT_NE(g_pWindowWnd->GetHandle(), nullptr);

    g_releaseLoader = true;
    EXPECT_TRUE(PassUntil([this] { return m_quit; }));
    EXPECT_FALSE(Loading());
    EXPECT_NE(g_pWindowWnd->GetHandle(), nullptr) << "the shutdown pass destroys it";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowCloseTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WhileLoading" : "WhileRunning";
                         });

} // namespace

// The X close-request helper of the window tests, built into this program too. Last in the
// file: Xlib's macros must not reach the code above.
