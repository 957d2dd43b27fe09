// The queue and the window procedures, on the null backend (no display needed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"

namespace {

using namespace plat;

struct Call {
    HWND hwnd;
    uint32_t msg;
    uint64_t w;
    int64_t l;
};

// Packs a position as lParam carries it: x in the low 16 bits, y above, so (1, 2) gives 1 + 2 *
// 65536 = 131073. x has to be 0 to 65535, since a negative one would set all the upper bits and
// wipe out y.
int64_t Point(int x, int y) {
    return x | (static_cast<int64_t>(y) << 16);
}

// Gives each test the null backend and an empty queue. Create registers windows whose procedures
// write to logs owned by the test body, and TearDown takes those windows down again.
class NullWindowTest : public testing::Test {
protected:
    void SetUp() override {
        UseNullWindowBackend();
        ASSERT_TRUE(IsNullWindowBackend());
        // The queue outlives a single test, so leftovers from an earlier one would upset the
        // message counts.
        Drain();
    }
    void TearDown() override {
        for (HWND h : m_windows) {
            // DestroyWindow calls the procedure with WM_DESTROY, so the empty procedure has to be
            // in place first.
            SetWindowProc(h, WNDPROC{}); // the logs it wrote to are gone
            DestroyWindow(h);
        }
        Drain();
    }

    // The log must outlive every message the window receives, because the procedure keeps the bare
    // pointer.
    HWND Create(std::vector<Call>* log, const WindowDesc& desc = {}) {
        HWND h = CreateGameWindow(desc, [log](HWND hwnd, uint32_t msg, uint64_t w, int64_t l) {
            log->push_back({hwnd, msg, w, l});
            // 7 differs from the 0 of default processing, so a test can tell that the result came
            // from this procedure.
            return int64_t{7};
        });
        m_windows.push_back(h);
        return h;
    }

    // Removes messages without dispatching them, so the window procedures do not see what is
    // returned here.
    static std::vector<MSG> Drain() {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessage(m)) {
            out.push_back(m);
        }
        return out;
    }

    std::vector<HWND> m_windows;
};

TEST_F(NullWindowTest, EachPeekRemovesOneMessageInOrder) {
    std::vector<Call> log;
    HWND h = Create(&log);
    ASSERT_NE(h, nullptr);
    PostMessage(h, WM_ACTIVATE, 1, 0);
    PostMessage(h, WM_CLOSE, 0, 0);
    PostMessage(h, WM_HOTKEY, static_cast<uint64_t>(-2), 0);

    MSG m;
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.message, WM_ACTIVATE);
    EXPECT_EQ(DispatchMessage(m), 7);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].hwnd, h);
    EXPECT_EQ(log[0].msg, WM_ACTIVATE);
    EXPECT_EQ(log[0].w, 1u);

    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.message, WM_CLOSE);
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.message, WM_HOTKEY);
    EXPECT_FALSE(PeekMessage(m));
    EXPECT_EQ(log.size(), 1u); // peeking alone dispatches nothing
}

TEST_F(NullWindowTest, MouseMovesCoalescePerWindow) {
    std::vector<Call> log;
    HWND a = Create(&log);
    HWND b = Create(&log);
    // The two moves for a have another message and another window's move between them, so merging
    // has to look past the tail of the queue and compare windows.
    PostMessage(a, WM_MOUSEMOVE, 0, Point(1, 2));
    PostMessage(a, WM_ACTIVATE, 0, 0);
    PostMessage(b, WM_MOUSEMOVE, 0, Point(5, 6));
    PostMessage(a, WM_MOUSEMOVE, 0, Point(3, 4));

    const std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].hwnd, a);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[0].lParam, Point(3, 4)); // the newest position, in the first one's place
    EXPECT_EQ(got[1].message, WM_ACTIVATE);
    EXPECT_EQ(got[2].hwnd, b);
    EXPECT_EQ(got[2].lParam, Point(5, 6));

    // Once taken, the next move queues again.
    PostMessage(a, WM_MOUSEMOVE, 0, Point(9, 9));
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(NullWindowTest, QuitIsQueuedButNeverDispatched) {
    std::vector<Call> log;
    HWND h = Create(&log);
    PostMessage(h, WM_CLOSE, 0, 0);
    PostQuitMessage(-1);

    const std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_CLOSE);
    EXPECT_EQ(got[1].message, WM_QUIT);
    // The exit code travels through an unsigned 64-bit field: -1 is stored with all bits set and
    // becomes -1 again when cast back through int64_t.
    EXPECT_EQ(static_cast<int>(static_cast<int64_t>(got[1].wParam)), -1);
    EXPECT_EQ(got[1].hwnd, nullptr);

    EXPECT_EQ(DispatchMessage(got[1]), 0);
    // Even a quit message that names a window must not reach that window's procedure, as the empty
    // log shows.
    MSG quitForWindow{h, WM_QUIT, 0, 0};
    DispatchMessage(quitForWindow);
    EXPECT_TRUE(log.empty());
}

TEST_F(NullWindowTest, SubclassCallsThePreviousProcedure) {
    std::vector<Call> base;
    HWND h = Create(&base);
    std::vector<uint32_t> front;
    // Declared before the lambda, which captures it by reference, and filled by the assignment
    // below. No message may be dispatched in between, or the lambda would call an empty procedure.
    WNDPROC previous;
    previous = SetWindowProc(h, [&](HWND hwnd, uint32_t msg, uint64_t w, int64_t l) -> int64_t {
        front.push_back(msg);
        if (msg == WM_CLOSE) {
            return 1; // the subclass keeps close requests to itself
        }
        return CallWindowProc(previous, hwnd, msg, w, l);
    });
    ASSERT_TRUE(previous);

    EXPECT_EQ(DispatchMessage(MSG{h, WM_CLOSE, 0, 0}), 1);
    // The subclass passes this one on, so the 7 comes from the base procedure through
    // CallWindowProc.
    EXPECT_EQ(DispatchMessage(MSG{h, WM_ACTIVATE, 1, 0}), 7);
    EXPECT_EQ(front, (std::vector<uint32_t>{WM_CLOSE, WM_ACTIVATE}));
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(base[0].msg, WM_ACTIVATE);

    // Putting the old one back returns the subclass.
    WNDPROC sub = SetWindowProc(h, previous);
    ASSERT_TRUE(sub);
    DispatchMessage(MSG{h, WM_CLOSE, 0, 0});
    // front stays at 2 while base grows from 1 to 2, so the close request that the subclass used
    // to keep now reaches the base.
    EXPECT_EQ(front.size(), 2u);
    EXPECT_EQ(base.size(), 2u);
}

TEST_F(NullWindowTest, DefaultProcessingDoesNothing) {
    std::vector<Call> log;
    HWND h = Create(&log);
    EXPECT_EQ(DefWindowProc(h, WM_SETCURSOR, 1, 2), 0);
    // An empty procedure counts as default processing and yields 0, both when called directly and
    // when installed on a window.
    EXPECT_EQ(CallWindowProc(WNDPROC{}, h, WM_CLOSE, 0, 0), 0);
    SetWindowProc(h, WNDPROC{});
    EXPECT_EQ(DispatchMessage(MSG{h, WM_CLOSE, 0, 0}), 0);
}

TEST_F(NullWindowTest, DestroyTellsTheProcedureAndDropsItsMessages) {
    std::vector<Call> log;
    std::vector<Call> otherLog;
    HWND h = Create(&log);
    HWND other = Create(&otherLog);
    PostMessage(h, WM_CLOSE, 0, 0);
    PostMessage(other, WM_CLOSE, 0, 0);
    PostMessage(h, WM_MOUSEMOVE, 0, Point(1, 1));

    DestroyWindow(h);
    // WM_DESTROY arrives inside DestroyWindow, without a pump. The queued close and move are not
    // delivered first, or the log would hold more than one entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].msg, WM_DESTROY);

    const std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, other);

    // A message for the gone window reaches nobody, and a second destroy is harmless.
    EXPECT_EQ(DispatchMessage(MSG{h, WM_CLOSE, 0, 0}), 0);
    DestroyWindow(h);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(IsWindowActive(h));
    int x = 0;
    int y = 0;
    EXPECT_FALSE(GetCursorPos(h, x, y));
    EXPECT_FALSE(SetWindowProc(h, WNDPROC{}));
}

// The window goes away while its own procedure is still on the stack: DispatchMessage enters with
// WM_CLOSE, and DestroyWindow re-enters the same procedure with WM_DESTROY. The procedure object
// therefore has to survive until the outer call returns. The window is not added to m_windows,
// since it destroys itself.
TEST_F(NullWindowTest, ProcedureMayDestroyItsOwnWindow) {
    int destroyed = 0;
    HWND h = CreateGameWindow({}, [&destroyed](HWND hwnd, uint32_t msg, uint64_t, int64_t) {
        if (msg == WM_CLOSE) {
            DestroyWindow(hwnd); // the client's close handling
            PostQuitMessage(0);
        } else if (msg == WM_DESTROY) {
            ++destroyed;
        }
        return int64_t{0};
    });
    ASSERT_NE(h, nullptr);
    PostMessage(h, WM_CLOSE, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(m));
    DispatchMessage(m);
    EXPECT_EQ(destroyed, 1);
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(NullWindowTest, WindowStateFollowsWhatIsPosted) {
    std::vector<Call> log;
    HWND h = Create(&log);
    EXPECT_TRUE(IsWindowActive(h));
    PostMessage(h, WM_ACTIVATE, 0, 0);
    // Nothing has been pumped yet: the active flag and the cursor position change when the message
    // is posted, not when it is taken.
    EXPECT_FALSE(IsWindowActive(h));
    PostMessage(h, WM_MOUSEMOVE, 0, Point(640, 480));
    int x = 0;
    int y = 0;
    ASSERT_TRUE(GetCursorPos(h, x, y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);
    EXPECT_TRUE(SetWindowFullScreen(h, true, 800, 600));
    SetWindowTitle(h, "x");
    EXPECT_EQ(SdlWindowOf(h), nullptr);
}

TEST_F(NullWindowTest, BadSizeIsRefusedWithAReason) {
    WindowDesc desc;
    desc.width = 0;
    EXPECT_EQ(CreateGameWindow(desc, WNDPROC{}), nullptr);
    EXPECT_FALSE(LastWindowError().empty());
}

// One row of the table: the window mode, the size of the drawable, and the rectangle the frame
// should fill in it.
struct ViewportCase {
    const char* name;
    bool fullScreen;
    int drawableW;
    int drawableH;
    SDL_Rect expected;
};

// Inherits the null backend set-up, so the drawable sizes are plain arguments and need no real
// screen.
class FrameViewportTest : public NullWindowTest,
                          public testing::WithParamInterface<ViewportCase> {};

TEST_P(FrameViewportTest, FrameIsScaledIntoTheDrawable) {
    const ViewportCase& c = GetParam();
    std::vector<Call> log;
    WindowDesc desc;
    desc.fullScreen = c.fullScreen;
    HWND h = Create(&log, desc);
    const SDL_Rect r = FrameViewport(h, c.drawableW, c.drawableH);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
}

// The expected frames all keep 4:3. For 1920x1080 the height limits: 1080 * 4 / 3 = 1440 wide,
// leaving (1920 - 1440) / 2 = 240 on each side. For 1280x1024 the width limits: 1280 * 3 / 4 = 960
// high, leaving 32 above and below.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameViewportTest,
    testing::Values(ViewportCase{"Windowed", false, 800, 600, {0, 0, 800, 600}},
                    ViewportCase{"WindowedHiDpi", false, 1600, 1200, {0, 0, 1600, 1200}},
                    ViewportCase{"FullScreenWide", true, 1920, 1080, {240, 0, 1440, 1080}},
                    ViewportCase{"FullScreenTall", true, 1280, 1024, {0, 32, 1280, 960}},
                    ViewportCase{"FullScreenSameSize", true, 800, 600, {0, 0, 800, 600}}),
    [](const testing::TestParamInfo<ViewportCase>& info) { return info.param.name; });

} // namespace
