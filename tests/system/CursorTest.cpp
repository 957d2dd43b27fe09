#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input/Cursor.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/ClientConfig.h"
#include "system/SysRoot.h"
#include "system/WindowWnd.h"
#include "tests/platform/input/SdlInjection.h"
#include "tests/support/TempDir.h"

namespace {

// The messages of one drain of the queue, each dispatched to the window's procedure.
// Activation is the test's to set: other tests' windows on the shared X display take
// the focus at any moment, so the server's own activation messages are not dispatched.
std::vector<plat::MSG> Drain() {
    std::vector<plat::MSG> seen;
    plat::MSG m;
    while (plat::PeekMessage(m)) {
        seen.push_back(m);
        if (m.message != plat::WM_ACTIVATE) {
            plat::DispatchMessage(m);
        }
    }
    return seen;
}

TEST(GameCursor, APointerMoveOverTheActiveWindowShowsTheArrow) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::ScopedTempDir dir;
    std::ofstream("config.dat", std::ios::binary) << std::string{0, 0, 1}; // windowed
    CClientConfig config;
    CSysRoot root;
    // Inactive before the window exists: the X server's own pointer enters it at once, and
    // that must not set the arrow before the test looks.
    root.OnActivate(false);
    CWindowWnd window;
    window.Initialize();
    SDL_Window* sdl = plat::SdlWindowOf(window.GetHandle());
    ASSERT_NE(sdl, nullptr);
    test::ScopedInputInjection input(SDL_GetWindowID(sdl));
    Drain();
    ASSERT_EQ(plat::GetShownCursor(), nullptr);

    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        root.OnActivate(active);
        input.Motion(3, 4);
        input.Motion(1, 1); // coalesced with the first
        const std::vector<plat::MSG> seen = Drain();
        std::vector<uint32_t> kinds;
        for (const plat::MSG& m : seen) {
            if (m.message == plat::WM_SETCURSOR || m.message == plat::WM_MOUSEMOVE) {
                kinds.push_back(m.message);
            }
            if (m.message == plat::WM_SETCURSOR) {
                EXPECT_EQ(m.lParam & 0xFFFF, plat::HTCLIENT);
                EXPECT_EQ(m.lParam >> 16, plat::WM_MOUSEMOVE);
            }
        }
        EXPECT_EQ(kinds, (std::vector<uint32_t>{plat::WM_SETCURSOR, plat::WM_MOUSEMOVE}));
        if (active) {
            EXPECT_NE(plat::GetShownCursor(), nullptr) << "the arrow over the active window";
        } else {
            EXPECT_EQ(plat::GetShownCursor(), nullptr) << "an inactive window sets nothing";
        }
    }
}

} // namespace
