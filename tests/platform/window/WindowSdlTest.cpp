// The SDL backend against a real X server (Xvfb); skipped without a display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "XCloseRequest.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace plat;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Opens one OpenGL window per test on the real display and records what its procedure is given.
// Messages taken with PeekMessage appear in m_dispatched only if the test dispatches them.
class SdlWindowTest : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as none, just like an unset one.
        if (display == nullptr || display[0] == '\0') {
            GTEST_SKIP() << "no X display";
        }
        UseSdlWindowBackend();
        ASSERT_FALSE(IsNullWindowBackend());
        WindowDesc desc;
        desc.titleGbk = Gbk("舞会 测试窗口");
        desc.width = kWidth;
        desc.height = kHeight;
        m_hwnd = CreateGameWindow(desc, [this](HWND, uint32_t msg, uint64_t w, int64_t) {
            m_dispatched.push_back({msg, w});
            return int64_t{0};
        });
        ASSERT_NE(m_hwnd, nullptr) << LastWindowError();
        m_sdl = SdlWindowOf(m_hwnd);
        ASSERT_NE(m_sdl, nullptr);
        // Start-up events are cleared away, so what a test finds in the queue comes after this
        // point.
        Drain(m_sdl);
    }

    void TearDown() override {
        // Null when SetUp skipped or the window could not be created.
        if (m_hwnd != nullptr) {
            DestroyWindow(m_hwnd);
            EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u); // the last window shuts video down
        }
    }

    // Takes everything that waits, the X server's own events for the new window included.
    static void Drain(SDL_Window* sdl) {
        std::string error;
        // Synchronising first brings in events still on their way from the server; peeking alone
        // could finish before they arrive.
        EXPECT_TRUE(SyncWithServer(sdl, error)) << error;
        MSG m;
        while (PeekMessage(m)) {
        }
    }

    // Pumps until a message of that kind arrives; gives up at the tests' deadline so a lost
    // event fails the test instead of hanging it.
    static bool WaitFor(uint32_t type, MSG& out) {
        // Messages of other kinds are taken and dropped on the way, while those behind the match
        // stay queued. After a failure, out may hold an unrelated message, so callers assert the
        // result before using it.
        return test::WaitFor([&] {
            while (PeekMessage(out)) {
                if (out.message == type) {
                    return true;
                }
            }
            return false;
        });
    }

    struct Seen {
        uint32_t msg;
        uint64_t w;
    };
    HWND m_hwnd = nullptr;
    SDL_Window* m_sdl = nullptr;
    std::vector<Seen> m_dispatched;
};

TEST_F(SdlWindowTest, OpenGlWindowWithGbkTitleAndClientSize) {
    // The title went in as GBK and SDL holds UTF-8, so equality with the source literal shows the
    // conversion on the way.
    EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "舞会 测试窗口");
    EXPECT_NE(SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_OPENGL, 0u);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_sdl, &w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);

    SetWindowTitle(m_hwnd, Gbk("与服务器连接中断!"));
    EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "与服务器连接中断!");
}

TEST_F(SdlWindowTest, CloseRequestFromTheServerArrivesAsWmClose) {
    std::string error;
    // The request goes through the X server instead of SDL's event queue, so the whole path from
    // the server to WM_CLOSE is exercised.
    ASSERT_TRUE(SendDeleteWindow(m_sdl, error)) << error;
    MSG m;
    ASSERT_TRUE(WaitFor(WM_CLOSE, m));
    EXPECT_EQ(m.hwnd, m_hwnd);
    DispatchMessage(m);
    ASSERT_EQ(m_dispatched.size(), 1u);
    EXPECT_EQ(m_dispatched[0].msg, WM_CLOSE);
    // Closing is the client's decision: no quit of its own.
    while (PeekMessage(m)) {
        EXPECT_NE(m.message, WM_QUIT);
    }
}

TEST_F(SdlWindowTest, TerminationSignalBecomesWmQuit) {
    struct sigaction current {};
    // With a null new action, sigaction only reads the current handler and changes nothing.
    sigaction(SIGTERM, nullptr, &current);
    // With the default action still in place, the raise below would end the whole test process.
    ASSERT_NE(current.sa_handler, SIG_DFL) << "SDL did not take SIGTERM; raising would kill us";
    std::raise(SIGTERM);
    MSG m;
    ASSERT_TRUE(WaitFor(WM_QUIT, m));
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(DispatchMessage(m), 0);
    EXPECT_TRUE(m_dispatched.empty());
}

TEST_F(SdlWindowTest, PointerMovedByTheServerArrivesInClientCoordinates) {
    SDL_WarpMouseInWindow(m_sdl, 37, 121);
    MSG m;
    // Other moves, such as one from the pointer's earlier position, may come first, so the loop
    // goes on until the warped position turns up. Each wait has its own deadline, and a miss ends
    // the test.
    do {
        ASSERT_TRUE(WaitFor(WM_MOUSEMOVE, m));
    } while (m.lParam != (37 | (121 << 16)));
    EXPECT_EQ(m.hwnd, m_hwnd);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(GetCursorPos(m_hwnd, x, y));
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 121);
}

// Follows the same events along two paths: the listener hears every raw SDL event, while the
// message queue merges the three moves into one.
TEST_F(SdlWindowTest, SdlEventsBecomeMessagesAndReachListeners) {
    std::vector<Uint32> heard;
    const int id = AddSdlEventListener([&heard](const SDL_Event& e) {
        // The X server's own late window events (shown, exposed, moved) are not the test's.
        const bool focus = e.type == SDL_WINDOWEVENT &&
                           (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                            e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        // Keeps every event that is not a window event, and of the window events only the two
        // focus changes.
        if (e.type != SDL_WINDOWEVENT || focus) {
            heard.push_back(e.type);
        }
    });
    const Uint32 windowId = SDL_GetWindowID(m_sdl);

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    for (int i = 0; i < 3; ++i) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = windowId;
        // The positions are (0, 0), (10, 20) and (20, 40); the last one is what the merged message
        // must carry.
        move.motion.x = 10 * i;
        move.motion.y = 20 * i;
        SDL_PushEvent(&move);
    }
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = windowId;
    key.key.keysym.scancode = SDL_SCANCODE_F;
    SDL_PushEvent(&key);
    // e is reused with the rest of its fields unchanged. SDL copies an event when it is pushed, so
    // the earlier focus loss is not affected.
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);

    std::vector<MSG> got;
    MSG m;
    while (PeekMessage(m)) {
        // The X server's own late events (a paint, a size) are not what this test sent.
        if (m.message == WM_ACTIVATE || m.message == WM_SETCURSOR ||
            m.message == WM_MOUSEMOVE || m.message == WM_KEYDOWN) {
            got.push_back(m);
        }
    }
    // The listener refers to heard, a local, so it has to be removed before the test ends.
    RemoveSdlEventListener(id);
    // The moves coalesce into one, with the window's cursor choice queued before it.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].message, WM_ACTIVATE);
    EXPECT_EQ(got[0].wParam, 0u);
    EXPECT_EQ(got[1].message, WM_SETCURSOR);
    // The low half says where the pointer is and the high half which mouse message caused the
    // choice.
    EXPECT_EQ(got[1].lParam, HTCLIENT | (WM_MOUSEMOVE << 16));
    EXPECT_EQ(got[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[2].lParam, 20 | (40 << 16));
    EXPECT_EQ(got[3].message, WM_KEYDOWN);
    EXPECT_EQ(got[3].wParam, uint64_t{'F'});
    EXPECT_EQ(got[4].message, WM_ACTIVATE);
    EXPECT_EQ(got[4].wParam, 1u);
    for (const MSG& msg : got) {
        EXPECT_EQ(msg.hwnd, m_hwnd);
    }
    EXPECT_EQ(heard, (std::vector<Uint32>{SDL_WINDOWEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION,
                                          SDL_MOUSEMOTION, SDL_KEYDOWN, SDL_WINDOWEVENT}));

    SDL_PushEvent(&key);
    while (PeekMessage(m)) {
    }
    // The key pushed after removal was pumped but not heard, so the count stays at six.
    EXPECT_EQ(heard.size(), 6u);
}

// Feeds SDL's key, text, composition and mouse events in one go and compares the resulting
// messages with a table, in order. The window's side effects, such as cursor choice and
// activation, are filtered out first.
TEST_F(SdlWindowTest, EditMessagesFromKeysTextCompositionAndClicks) {
    const Uint32 windowId = SDL_GetWindowID(m_sdl);
    // Takes the event by value because SDL_PushEvent wants a pointer to a modifiable event; the
    // caller's copy can then be changed and pushed again.
    const auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = windowId;
    e.key.keysym.scancode = SDL_SCANCODE_C;
    e.key.keysym.mod = KMOD_LCTRL;
    push(e);
    e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    e.key.keysym.mod = KMOD_LSHIFT;
    push(e);
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    edit.edit.windowID = windowId;
    SDL_strlcpy(edit.edit.text, "你好", sizeof(edit.edit.text));
    edit.edit.start = 1;
    push(edit);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = windowId;
    // One text event that has to be split: the ASCII letter becomes a WM_CHAR, while the Chinese
    // characters become a composition result, even with an emoji between them.
    SDL_strlcpy(text.text.text, "a你\xF0\x9F\x98\x80好", sizeof(text.text.text));
    push(text);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = windowId;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 30;
    click.button.y = 40;
    push(click);

    std::vector<MSG> got;
    MSG m;
    while (PeekMessage(m)) {
        if (m.message != WM_SETCURSOR && m.message != WM_MOUSEMOVE && m.message != WM_ACTIVATE) {
            got.push_back(m);
        }
    }
    struct Want {
        uint32_t message;
        uint64_t w;
        int64_t l;
    } want[] = {
        {WM_KEYDOWN, 'C', KEYMOD_CTRL},
        {WM_CHAR, 3, 0}, // Ctrl+C
        {WM_KEYDOWN, VK_BACK, KEYMOD_SHIFT},
        {WM_CHAR, 8, 0},
        {WM_IME_STARTCOMPOSITION, 0, 0},
        {WM_IME_COMPOSITION, 0, GCS_COMPSTR},
        {WM_IME_ENDCOMPOSITION, 0, 0}, // committed text ends the composition
        {WM_CHAR, 'a', 0},
        {WM_IME_COMPOSITION, 0, GCS_RESULTSTR},
        {WM_LBUTTONDOWN, 0, 30 | (40 << 16)},
    };
    // The sizes must match before the loop and before got[8] is used below.
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, want[i].message);
        // For a composition, wParam is not a fixed value: the result's wParam is what
        // ImeResultString needs to find its text.
        if (want[i].message != WM_IME_COMPOSITION) {
            EXPECT_EQ(got[i].wParam, want[i].w);
        }
        EXPECT_EQ(got[i].lParam, want[i].l);
    }
    // The emoji has no GBK form: dropped, the characters around it stay one result.
    EXPECT_EQ(ImeResultString(m_hwnd, got[8].wParam), Utf8ToGbk("你好"));
    // The result text is held until its message is dispatched, so a handler has to read it during
    // that dispatch.
    DispatchMessage(got[8]);
    EXPECT_EQ(ImeResultString(m_hwnd, got[8].wParam), "") << "forgotten once dispatched";

    // The clipboard in GBK both ways.
    ASSERT_TRUE(SetClipboardText(Utf8ToGbk("剪贴板")));
    char* utf8 = SDL_GetClipboardText();
    EXPECT_STREQ(utf8, "剪贴板");
    // SDL allocates the returned string, and the caller releases it with SDL_free.
    SDL_free(utf8);
    SDL_SetClipboardText("x\xF0\x9F\x98\x80y");
    // As with typed text, the character without a GBK form is left out and its neighbours close
    // up.
    EXPECT_EQ(GetClipboardText(), "xy");
}

TEST_F(SdlWindowTest, FullScreenAndBack) {
    ASSERT_TRUE(SetWindowFullScreen(m_hwnd, true, kWidth, kHeight)) << LastWindowError();
    EXPECT_NE(SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    ASSERT_TRUE(SetWindowFullScreen(m_hwnd, false, kWidth, kHeight)) << LastWindowError();
    // The mask covers more than one bit, so zero means that no part of the full-screen state is
    // left.
    EXPECT_EQ(SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    int w = 0;
    int h = 0;
    // Leaving full screen has to bring back the client size, not keep the desktop's.
    SDL_GetWindowSize(m_sdl, &w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
}

// Unanswered, SDL would settle on a driver that shows nothing and the client would run
// without a window anybody can see.
TEST(SdlWindowDisplay, ADisplayThatNeverAnswersFailsTheWindowPlainly) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A driver hint or a Wayland display could give SDL another way to open a window, and the dead
    // DISPLAY would then prove nothing.
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr ||
        (wayland != nullptr && wayland[0] != '\0')) {
        GTEST_SKIP() << "another display or driver is asked for";
    }
    // SDL picks its driver when video starts, so a changed DISPLAY has no effect if video is
    // already up.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    std::string unused;
    // Looks for the first display number from 4000 up that has no socket file. If X4000 does not
    // exist, the result is ":4000".
    for (int n = 4000; unused.empty(); ++n) {
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0) {
            unused = ":" + std::to_string(n);
        }
    }
    const char* old = std::getenv("DISPLAY");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("DISPLAY", unused.c_str(), 1);
    UseSdlWindowBackend();
    WindowDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    HWND hwnd =
        CreateGameWindow(desc, [](HWND, uint32_t, uint64_t, int64_t) { return int64_t{0}; });
    // Restored before the checks, and unset again if it was unset before, so later tests find the
    // environment as it was.
    if (old != nullptr) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
    EXPECT_EQ(hwnd, nullptr);
    if (hwnd != nullptr) {
        DestroyWindow(hwnd);
    }
    // The error has to name the display that was tried, so a user can see which setting is wrong.
    EXPECT_NE(LastWindowError().find(unused), std::string::npos) << LastWindowError();
    // A failed creation must shut video down again, or a later attempt would keep the driver
    // chosen here.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

} // namespace
