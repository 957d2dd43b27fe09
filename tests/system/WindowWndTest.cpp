// The game window on a real X server (Xvfb); skipped without a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/StateBase.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/LogMgr.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/WindowWnd.h"
#include "tests/platform/window/XCloseRequest.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

bool DisplaySet() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

void WriteConfigDat(const std::string& bytes) {
    std::ofstream("config.dat", std::ios::binary) << bytes;
}

// Error events of the running log with this (UTF-8) message.
int LoggedErrors(const test::ScopedTempDir& dir, const char* message) {
    const std::string log = dir.Read(CLogMgr::kFileName);
    const std::string text = "<Message>" + std::string(plat::Gbk(message)) + "</Message>";
    int count = 0;
    for (auto at = log.find("<LogEvent"); at != std::string::npos;
         at = log.find("<LogEvent", at + 1)) {
        const std::string event = log.substr(at, log.find("</LogEvent>", at) - at);
        count += event.find("<Type>Error</Type>") != std::string::npos &&
                 event.find(text) != std::string::npos;
    }
    return count;
}

bool SameMode(const plat::DisplayMode& a, const plat::DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           a.refreshRate == b.refreshRate;
}

std::string Describe(const plat::DisplayMode& m) {
    return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
           std::to_string(m.bitsPerPixel) + "@" + std::to_string(m.refreshRate);
}

plat::DisplayMode CurrentMode() {
    plat::DisplayMode mode;
    EXPECT_TRUE(plat::GetDisplayMode(mode));
    return mode;
}

struct DisplayCase {
    const char* name;
    std::vector<plat::DisplayMode> modes; // the desktop's first
    plat::DisplayMode full;               // what the display runs in full screen
    bool switched;
};

const DisplayCase kDisplayCases[] = {
    {"800x600 at the desktop's rate and depth",
     {{1280, 1024, 32, 75}, {800, 600, 32, 60}, {800, 600, 16, 75}, {800, 600, 32, 75}},
     {800, 600, 32, 75},
     true},
    {"800x600 only at another rate",
     {{1024, 768, 24, 60}, {800, 600, 24, 85}},
     {800, 600, 24, 85},
     true},
    {"800x600 only at 16 bits",
     {{1024, 768, 32, 60}, {800, 600, 16, 60}},
     {1024, 768, 32, 60},
     false},
    {"no 800x600 at all", {{1920, 1080, 24, 60}, {1024, 768, 24, 60}}, {1920, 1080, 24, 60}, false},
    {"the desktop is 800x600", {{800, 600, 32, 60}}, {800, 600, 32, 60}, true},
};

// On the null backend's display: full screen from the start and switched on later. The
// display changes only to its 800 by 600 mode of the desktop's depth; without one the
// window covers the desktop's mode and one Error line says so. Leaving full screen and
// the window going both give the desktop its mode back.
TEST(WindowWnd, FullScreenTakesTheDisplaysOwn800x600ModeOrLogsOneError) {
    plat::UseNullWindowBackend();
    for (const DisplayCase& c : kDisplayCases) {
        for (const bool fromStart : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fromStart ? ", from the start" : ", switched on"));
            plat::SetNullDisplayModes(c.modes);
            test::ScopedTempDir dir;
            WriteConfigDat(std::string{char(fromStart), 1, 0});
            CLogMgr log;
            CClientConfig config;
            CWindowWnd window;
            window.Initialize();
            if (!fromStart) {
                EXPECT_EQ(plat::GetWindowFullScreen(window.GetHandle()),
                          plat::FullScreenKind::Windowed);
                EXPECT_PRED2(SameMode, CurrentMode(), c.modes[0]);
                window.SetFullScreen(true);
            }
            EXPECT_PRED2(SameMode, CurrentMode(), c.full) << Describe(CurrentMode());
            EXPECT_EQ(plat::GetWindowFullScreen(window.GetHandle()),
                      c.switched ? plat::FullScreenKind::DisplayMode
                                 : plat::FullScreenKind::Desktop);
            EXPECT_EQ(LoggedErrors(dir, "切换分辨率失败"), c.switched ? 0 : 1);

            if (fromStart) {
                window.Destroy();
            } else {
                window.SetFullScreen(false);
                EXPECT_EQ(plat::GetWindowFullScreen(window.GetHandle()),
                          plat::FullScreenKind::Windowed);
            }
            EXPECT_PRED2(SameMode, CurrentMode(), c.modes[0]) << Describe(CurrentMode());
            EXPECT_EQ(LoggedErrors(dir, "切换分辨率失败"), c.switched ? 0 : 1);
        }
    }
    plat::SetNullDisplayModes({{1024, 768, 32, 60}, {800, 600, 32, 60}});
}

struct HotKeyCase {
    const char* name;
    bool printTaken;
    bool altPrintTaken;
};

// Print Screen with and without Alt, held by the window while it lives; a key another
// program holds stays there, one Error line says so, and the other one is still taken.
TEST(WindowWnd, PrintScreenIsHeldSystemWideUnlessAnotherProgramHoldsIt) {
    plat::UseNullWindowBackend();
    const HotKeyCase cases[] = {
        {"both free", false, false},
        {"Print Screen held elsewhere", true, false},
        {"both held elsewhere", true, true},
    };
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat::SetNullHotKeyTakenElsewhere(0, plat::VK_SNAPSHOT, c.printTaken);
        plat::SetNullHotKeyTakenElsewhere(plat::MOD_ALT, plat::VK_SNAPSHOT, c.altPrintTaken);
        test::ScopedTempDir dir;
        WriteConfigDat(std::string{0, 1, 0});
        CLogMgr log;
        CClientConfig config;
        CWindowWnd window;
        window.Initialize();
        EXPECT_EQ(plat::IsHotKeyHeld(0, plat::VK_SNAPSHOT), !c.printTaken);
        EXPECT_EQ(plat::IsHotKeyHeld(plat::MOD_ALT, plat::VK_SNAPSHOT), !c.altPrintTaken);
        EXPECT_EQ(LoggedErrors(dir, "不能注册PrintScreen热键"), c.printTaken ? 1 : 0);
        EXPECT_EQ(LoggedErrors(dir, "不能注册Alt-PrintScreen热键"), c.altPrintTaken ? 1 : 0);

        window.Destroy();
        EXPECT_FALSE(plat::IsHotKeyHeld(0, plat::VK_SNAPSHOT));
        EXPECT_FALSE(plat::IsHotKeyHeld(plat::MOD_ALT, plat::VK_SNAPSHOT));
    }
    plat::SetNullHotKeyTakenElsewhere(0, plat::VK_SNAPSHOT, false);
    plat::SetNullHotKeyTakenElsewhere(plat::MOD_ALT, plat::VK_SNAPSHOT, false);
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
        CLogMgr log;
        CClientConfig config;
        CWindowWnd window;
        window.Initialize();
        SDL_Window* sdl = plat::SdlWindowOf(window.GetHandle());
        ASSERT_NE(sdl, nullptr);
        EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0, c.startFull);
        SDL_DisplayMode sdlDesktop;
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &sdlDesktop), 0);
        plat::FullScreenKind whileFull = plat::GetWindowFullScreen(window.GetHandle());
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
        // Whatever the display offers: its own 800 by 600 mode, or its desktop mode kept
        // with one Error line; the desktop mode again once windowed.
        const plat::FullScreenKind kind = plat::GetWindowFullScreen(window.GetHandle());
        const plat::DisplayMode now = CurrentMode();
        if (!c.on) {
            EXPECT_EQ(kind, plat::FullScreenKind::Windowed);
        } else if (kind == plat::FullScreenKind::DisplayMode) {
            EXPECT_EQ(now.width, 800);
            EXPECT_EQ(now.height, 600);
        } else {
            EXPECT_EQ(kind, plat::FullScreenKind::Desktop);
            EXPECT_EQ(now.width, sdlDesktop.w);
            EXPECT_EQ(now.height, sdlDesktop.h);
        }
        if (c.on) {
            whileFull = kind;
        }
        const int entries = c.startFull || c.on ? 1 : 0;
        EXPECT_EQ(LoggedErrors(dir, "切换分辨率失败"),
                  whileFull == plat::FullScreenKind::Desktop ? entries : 0);
        window.SetFullScreen(false);
        EXPECT_EQ(CurrentMode().width, sdlDesktop.w);
        EXPECT_EQ(CurrentMode().height, sdlDesktop.h);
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

    // Runs passes until done() holds or WM_QUIT came; gives up at the tests' deadline so a
    // lost event fails the test instead of hanging it.
    template <typename Done> bool PassUntil(Done done) {
        test::StepUntil([&] { return m_quit || done(); }, [&] { m_quit = !Pass(); },
                        std::chrono::milliseconds(5));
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
