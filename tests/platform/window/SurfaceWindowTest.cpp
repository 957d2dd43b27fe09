// Surface windows, timers and the own drag: on the null backend with a fake clock, and on
// a private X server with input from xdotool.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace plat;

// Same packing as lParam: x in the low 16 bits, y above them. x must not be negative, or its sign
// bits would overwrite y.
int64_t At(int x, int y) {
    return x | (static_cast<int64_t>(y) << 16);
}

// Records what a window procedure receives. The rectangles of WM_MOVING are kept apart from the
// messages, because lParam there is a pointer.
struct Log {
    std::vector<MSG> calls;
    std::vector<WinRect> moving;
    // The returned procedure holds this, so the Log must neither move nor die while a window still
    // uses it.
    WNDPROC Proc() {
        return [this](HWND h, uint32_t msg, uint64_t w, int64_t l) {
            calls.push_back(MSG{h, msg, w, l});
            if (msg == WM_MOVING) {
                // Copied during the call, so later checks do not depend on the pointer still being
                // valid.
                moving.push_back(*reinterpret_cast<WinRect*>(l));
            }
            return int64_t{0};
        };
    }
    int Count(uint32_t msg) const {
        int n = 0;
        for (const MSG& m : calls) {
            n += m.message == msg;
        }
        return n;
    }
};

// Runs until the queue is empty. Procedures may post more messages while this loops, and those are
// handled in the same call.
void PumpAll() {
    MSG m;
    while (PeekMessage(m)) {
        DispatchMessage(m);
    }
}

// Null backend with a clock that moves only when a test changes m_now, so timer periods are exact
// and nothing sleeps.
class NullSurfaceTest : public testing::Test {
protected:
    void SetUp() override {
        UseNullWindowBackend();
        SetTimerClock([this] { return m_now; });
    }
    void TearDown() override {
        for (HWND h : m_windows) {
            // The Log objects are locals of the test body and already gone here, so the procedure
            // is cleared before DestroyWindow can call it.
            SetWindowProc(h, WNDPROC{});
            DestroyWindow(h);
        }
        // The clock lambda reads m_now through this fixture and must not remain installed after
        // it.
        SetTimerClock({});
        PumpAll();
    }
    HWND Create(Log& log, SurfaceWindowDesc desc = {}) {
        HWND h = CreateSurfaceWindow(desc, log.Proc());
        m_windows.push_back(h);
        return h;
    }
    uint64_t m_now = 1000;
    std::vector<HWND> m_windows;
};

// Both timers start at 1000. At 1030 only timer 1 is due. At 1530 both are overdue by several
// periods, yet each gives a single message. With timer 1 killed, 1630 brings timer 2 alone, one
// full period after its last message.
TEST_F(NullSurfaceTest, TimersFireOncePerDuePeriodAndStopWhenKilled) {
    Log log;
    HWND h = Create(log);
    SetTimer(h, 1, 30);
    SetTimer(h, 2, 100);
    PumpAll();
    EXPECT_EQ(log.Count(WM_TIMER), 0);
    m_now += 30;
    PumpAll();
    ASSERT_EQ(log.Count(WM_TIMER), 1);
    EXPECT_EQ(log.calls.back().wParam, 1u);
    // A long stall gives one message per timer, not a burst.
    m_now += 500;
    MSG m;
    std::vector<uint64_t> ids;
    // Taken without dispatching, so these messages go into ids and not into the log.
    while (PeekMessage(m)) {
        ids.push_back(m.wParam);
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2}));
    KillTimer(h, 1);
    m_now += 100;
    log.calls.clear();
    PumpAll();
    ASSERT_EQ(log.Count(WM_TIMER), 1);
    EXPECT_EQ(log.calls.back().wParam, 2u);
}

// A modal loop inside a message handler still gets the timers.
TEST_F(NullSurfaceTest, NestedLoopKeepsTimersRunning) {
    Log inner;
    HWND box = Create(inner);
    int nestedTimers = 0;
    // Handling WM_USER runs a second message loop while the outer PumpAll is still inside
    // DispatchMessage. Each round advances the clock by one period of the box's timer, so three
    // rounds give three timer messages.
    HWND owner = CreateSurfaceWindow({}, [&](HWND, uint32_t msg, uint64_t, int64_t) {
        if (msg == WM_USER) {
            for (int i = 0; i < 3; ++i) {
                m_now += 30;
                MSG m;
                while (PeekMessage(m)) {
                    nestedTimers += m.message == WM_TIMER && m.hwnd == box;
                    DispatchMessage(m);
                }
            }
        }
        return int64_t{0};
    });
    // The procedure refers to locals of this test, so TearDown has to know the window to detach
    // it.
    m_windows.push_back(owner);
    SetTimer(box, 7, 30);
    PostMessage(owner, WM_USER, 0, 0);
    PumpAll();
    EXPECT_EQ(nestedTimers, 3);
}

// The press at (10, 10) is the grab point, and the window follows the pointer's distance from it.
// The first move gives 100 + (15 - 10) = 105 and 50 + (12 - 10) = 52, the second 100 + 20 = 120
// and 50 + 20 = 70. Both moves are measured from where the window stood at the press.
TEST_F(NullSurfaceTest, DragSendsMovingBeforeEachStepAndEndsOnRelease) {
    Log log;
    SurfaceWindowDesc desc;
    desc.x = 100;
    desc.y = 50;
    desc.width = 40;
    desc.height = 30;
    HWND h = Create(log, desc);
    PostMessage(h, WM_LBUTTONDOWN, 0, At(10, 10));
    // The press has to be handled before the drag begins, as it would be in a procedure that
    // starts one.
    PumpAll();
    BeginWindowDrag(h);
    EXPECT_TRUE(IsWindowDragging(h));
    PostMessage(h, WM_MOUSEMOVE, 0, At(15, 12));
    PostMessage(h, WM_MOUSEMOVE, 0, At(30, 30));
    PostMessage(h, WM_LBUTTONUP, 0, At(30, 30));
    PumpAll();
    EXPECT_FALSE(IsWindowDragging(h));
    // Ordinary moves merge in the queue, but here each of the two drag steps announces itself.
    ASSERT_EQ(log.moving.size(), 2u);
    EXPECT_EQ(log.moving[0].left, 105);
    EXPECT_EQ(log.moving[0].top, 52);
    EXPECT_EQ(log.moving[1].right, 120 + 40);
    WinRect r;
    ASSERT_TRUE(GetWindowRect(h, r));
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(log.Count(WM_LBUTTONUP), 0); // the drag's own release
}

// ---- on a private X server ----

class XSurfaceTest : public testing::Test {
protected:
    void SetUp() override {
        if (!m_display.Ok()) {
            GTEST_SKIP() << "Xvfb could not start";
        }
        UseSdlWindowBackend();
        // A second connection, separate from SDL's, so the checks read what the server holds and
        // not what SDL believes.
        m_x = XOpenDisplay(m_display.Name().c_str());
        ASSERT_NE(m_x, nullptr);
    }
    void TearDown() override {
        for (HWND h : m_windows) {
            SetWindowProc(h, WNDPROC{});
            DestroyWindow(h);
        }
        // Still null when SetUp skipped or failed to connect; TearDown runs in those cases too.
        if (m_x != nullptr) {
            XCloseDisplay(m_x);
        }
    }
    HWND Create(Log& log, const SurfaceWindowDesc& desc) {
        HWND h = CreateSurfaceWindow(desc, log.Proc());
        EXPECT_NE(h, nullptr) << LastWindowError();
        m_windows.push_back(h);
        return h;
    }
    // Pumps until the log holds a message of that kind (the tests' deadline at most).
    static bool WaitFor(Log& log, uint32_t msg, int count = 1) {
        // A fixed end time, so a lost event makes the caller's assertion fail instead of hanging
        // the test.
        const auto end = std::chrono::steady_clock::now() + test::kDeadline;
        while (log.Count(msg) < count) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            WaitMessage(20);
            PumpAll();
        }
        return true;
    }
    // Reads the window's state atoms from the server. The result is empty when the property is
    // missing or cannot be read. Xlib hands back 32-bit items as an array of long, which is why
    // the data can be viewed as Atom.
    std::vector<Atom> NetWmState(uint64_t window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> out;
        if (XGetWindowProperty(m_x, window, XInternAtom(m_x, "_NET_WM_STATE", False), 0, 64, False,
                               XA_ATOM, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            out.assign(atoms, atoms + count);
            // Xlib allocated the data, so it is copied out first and then released with XFree.
            XFree(data);
        }
        return out;
    }
    bool Has(const std::vector<Atom>& atoms, const char* name) {
        const Atom a = XInternAtom(m_x, name, False);
        return std::find(atoms.begin(), atoms.end(), a) != atoms.end();
    }

    test::PrivateDisplay m_display;
    Display* m_x = nullptr;
    std::vector<HWND> m_windows;
};

TEST_F(XSurfaceTest, TopMostAsksForAboveAndPopupIsUnmanaged) {
    Log log;
    SurfaceWindowDesc desc;
    desc.topMost = true;
    desc.skipTaskbar = true;
    desc.shown = true;
    HWND dancer = Create(log, desc);
    SurfaceWindowDesc menuDesc;
    menuDesc.popup = true;
    menuDesc.shown = true;
    HWND menu = Create(log, menuDesc);
    SurfaceWindowDesc plainDesc;
    HWND plain = Create(log, plainDesc);
    ASSERT_TRUE(dancer && menu && plain);
    const auto state = NetWmState(NativeWindowId(dancer));
    EXPECT_TRUE(Has(state, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(Has(state, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(Has(NetWmState(NativeWindowId(plain)), "_NET_WM_STATE_ABOVE"));
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(m_x, NativeWindowId(menu), &attrs));
    // override_redirect tells a window manager to leave the window alone: no frame, no placement
    // of its own.
    EXPECT_TRUE(attrs.override_redirect);
    ASSERT_TRUE(XGetWindowAttributes(m_x, NativeWindowId(plain), &attrs));
    EXPECT_FALSE(attrs.override_redirect);
    // The plain description leaves shown at its default, so the window exists on the server
    // without being mapped.
    EXPECT_EQ(attrs.map_state, IsUnmapped);
}

// The 3-D device's window: OpenGL, never shown.
TEST_F(XSurfaceTest, HiddenOpenGlWindowStaysUnmapped) {
    WindowDesc desc;
    desc.width = 64;
    desc.height = 64;
    desc.hidden = true;
    Log log;
    HWND device = CreateGameWindow(desc, log.Proc());
    ASSERT_NE(device, nullptr) << LastWindowError();
    m_windows.push_back(device);
    // Hidden must not cost the window its OpenGL support: a device still needs to create its
    // context on it.
    EXPECT_NE(SDL_GetWindowFlags(SdlWindowOf(device)) & SDL_WINDOW_OPENGL, 0u);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(m_x, NativeWindowId(device), &attrs));
    EXPECT_EQ(attrs.map_state, IsUnmapped);
    EXPECT_FALSE(IsWindowVisible(device));
}

TEST_F(XSurfaceTest, ButtonsKeysAndLeaving) {
    Log log;
    SurfaceWindowDesc desc;
    desc.x = 50;
    desc.y = 60;
    desc.width = 100;
    desc.height = 80;
    desc.shown = true;
    HWND h = Create(log, desc);
    ASSERT_TRUE(h);
    ASSERT_EQ(m_display.Run("xdotool mousemove 70 70 click --repeat 2 --delay 50 1 click 3 key a"), 0);
    // The key is the last input sent, so once its release has arrived the button messages before
    // it are in the log as well.
    ASSERT_TRUE(WaitFor(log, WM_KEYUP));
    std::vector<uint32_t> buttons;
    for (const MSG& m : log.calls) {
        if (m.message >= WM_LBUTTONDOWN && m.message <= WM_RBUTTONUP) {
            buttons.push_back(m.message);
            // Screen (70, 70) less the window's origin (50, 60) gives client position (20, 10).
            EXPECT_EQ(m.lParam, At(20, 10));
        }
    }
    // The second press of the pair arrives as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN,
    // while both releases are ordinary.
    EXPECT_EQ(buttons, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                              WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));
    EXPECT_EQ(log.calls.back().wParam, uint64_t{'A'});
    // The window covers x 50 to 150 and y 60 to 140, so (300, 300) is well outside it.
    ASSERT_EQ(m_display.Run("xdotool mousemove 300 300"), 0);
    EXPECT_TRUE(WaitFor(log, WM_MOUSELEAVE));
}

TEST_F(XSurfaceTest, OwnDragMovesTheWindowWithMovingFirst) {
    Log log;
    SurfaceWindowDesc desc;
    desc.x = 100;
    desc.y = 100;
    desc.width = 60;
    desc.height = 40;
    desc.shown = true;
    HWND h = CreateSurfaceWindow(desc, [&](HWND hwnd, uint32_t msg, uint64_t w, int64_t l) {
        if (msg == WM_LBUTTONDOWN) {
            // The drag starts from inside the press handler, so the pointer's later moves already
            // belong to it.
            BeginWindowDrag(hwnd);
        }
        return log.Proc()(hwnd, msg, w, l);
    });
    m_windows.push_back(h);
    ASSERT_TRUE(h);
    ASSERT_EQ(m_display.Run("xdotool mousemove 110 110 mousedown 1"), 0);
    ASSERT_TRUE(WaitFor(log, WM_LBUTTONDOWN));
    ASSERT_EQ(m_display.Run("xdotool mousemove 150 130 mousemove 210 180 mouseup 1"), 0);
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    // Waits for the drag itself to end, since its release is swallowed and would never show up in
    // the log.
    while (IsWindowDragging(h) && std::chrono::steady_clock::now() < end) {
        WaitMessage(20);
        PumpAll();
    }
    EXPECT_FALSE(IsWindowDragging(h));
    ASSERT_FALSE(log.moving.empty());
    // The grab point lies 10 pixels in from each edge, so the pointer's end at (210, 180) puts the
    // corner at (200, 170). Only the last step is checked, because the number of steps in between
    // depends on timing.
    EXPECT_EQ(log.moving.back().left, 200);
    EXPECT_EQ(log.moving.back().top, 170);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(m_x, NativeWindowId(h), &attrs));
    EXPECT_EQ(attrs.x, 200);
    EXPECT_EQ(attrs.y, 170);
    EXPECT_EQ(log.Count(WM_LBUTTONUP), 0);
}

} // namespace
