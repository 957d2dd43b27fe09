// The game window and its message queue. Messages carry the same names and meanings as
// the ones the client's window procedures handle; only those ever become messages.
// One message is removed and dispatched per pass of the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006, // wParam: non-zero when the window becomes active
    WM_PAINT = 0x000F, // a surface window was exposed: draw and present it again
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012, // wParam: exit code
    WM_SETCURSOR = 0x0020, // lParam: hit-test code | mouse message << 16; coalesced
    WM_KEYDOWN = 0x0100,   // wParam: virtual-key code; lParam: KEYMOD_* bits
    WM_KEYUP = 0x0101,     // surface windows: as WM_KEYDOWN
    WM_CHAR = 0x0102,      // wParam: one byte of text (control codes for Backspace etc.)
    WM_IME_STARTCOMPOSITION = 0x010D,
    WM_IME_ENDCOMPOSITION = 0x010E,
    WM_IME_COMPOSITION = 0x010F, // lParam: GCS_COMPSTR or GCS_RESULTSTR; wParam: string id
    WM_TIMER = 0x0113, // wParam: the timer's id; at most one waits per timer
    WM_MOUSEMOVE = 0x0200, // coalesced: at most one waits in the queue
    WM_LBUTTONDOWN = 0x0201, // lParam: frame position, x | y << 16
    // Surface windows only, lParam as WM_LBUTTONDOWN. A double click is down, up,
    // WM_LBUTTONDBLCLK (in place of the second down), up.
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MOVING = 0x0216, // sent during BeginWindowDrag; lParam: WinRect* to go to, may be changed
    WM_MOUSELEAVE = 0x02A3, // surface windows: the pointer left
    WM_HOTKEY = 0x0312,
    WM_USER = 0x0400,
};

// Surface windows' mouse buttons: Ctrl held, in the wParam.
constexpr uint64_t MK_CONTROL = 0x0008;

// The modifiers held with a WM_KEYDOWN, in its lParam.
constexpr int64_t KEYMOD_SHIFT = int64_t{1} << 32;
constexpr int64_t KEYMOD_CTRL = int64_t{1} << 33;
constexpr int64_t KEYMOD_ALT = int64_t{1} << 34;

// Virtual-key codes of the keys the edit messages carry (letters and digits are their
// upper-case ASCII codes).
enum : uint32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C, // Print Screen
    VK_DELETE = 0x2E,
};

// Hot-key modifiers.
constexpr uint32_t MOD_ALT = 0x0001;

// WM_IME_COMPOSITION kinds.
constexpr int64_t GCS_COMPSTR = 0x0008;
constexpr int64_t GCS_RESULTSTR = 0x0800;

// The hit-test code of WM_SETCURSOR: the whole window, letterbox bars included, is client.
constexpr int64_t HTCLIENT = 1;

struct WindowObj;
using HWND = WindowObj*;

struct MSG {
    HWND hwnd = nullptr;
    uint32_t message = WM_NULL;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

using WNDPROC = std::function<int64_t(HWND, uint32_t, uint64_t, int64_t)>;

struct WindowDesc {
    std::string titleGbk;
    int width = 800;
    int height = 600;
    bool fullScreen = false; // as SetWindowFullScreen
    bool hidden = false; // an OpenGL window that is never shown (a device for off-screen drawing)
};

// A display mode: pixels, colour depth, refresh rate in Hz.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
};

// How a game window covers the screen.
enum class FullScreenKind {
    Windowed,
    DisplayMode, // the display runs a mode of the client's size
    Desktop,     // a borderless window over the desktop's mode, the frame scaled into it
};

// A screen rectangle, right and bottom excluded.
struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A window drawn from software pixels (PresentWindow): borderless, placed in pixels.
struct SurfaceWindowDesc {
    std::string titleGbk;
    int x = 0;
    int y = 0;
    int width = 100;
    int height = 100;
    bool shown = false;
    bool topMost = false;     // asks the window manager to keep it above others
    bool skipTaskbar = false; // and out of the task bar
    bool popup = false;       // not managed at all (override-redirect): menus
};

// Backend selection: the real one opens SDL windows; the null one keeps windows and the
// queue in memory only (headless tests). Choose before the first window.
void UseNullWindowBackend();
bool IsNullWindowBackend();

// Null when the window cannot be created (the reason is in LastWindowError()).
HWND CreateGameWindow(const WindowDesc& desc, WNDPROC proc);
HWND CreateSurfaceWindow(const SurfaceWindowDesc& desc, WNDPROC proc);
void DestroyWindow(HWND hwnd);
// The game window: the first shown window CreateGameWindow made that is still there
// (null when none). Windows laid over the game (web pages) follow it.
HWND GameWindow();
std::string LastWindowError();

// Replaces the window procedure and returns the previous one (subclassing).
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
int64_t CallWindowProc(const WNDPROC& proc, HWND hwnd, uint32_t msg, uint64_t w, int64_t l);
int64_t DefWindowProc(HWND hwnd, uint32_t msg, uint64_t w, int64_t l);

// Removes one message; false when none waits.
bool PeekMessage(MSG& out);
// Another toolkit's events on the main thread (the web pages'): each hook runs whenever
// PeekMessage finds no message waiting, which in the main loop is once a frame. Hooks
// must not block. The id removes the hook again.
int AddIdleHook(std::function<void()> hook);
void RemoveIdleHook(int id);
// Calls the window's procedure (WM_QUIT is never dispatched).
int64_t DispatchMessage(const MSG& msg);
void PostMessage(HWND hwnd, uint32_t msg, uint64_t w, int64_t l);
void PostQuitMessage(int exitCode);

void SetWindowTitle(HWND hwnd, const std::string& titleGbk);
// Full screen switches the display to its mode of width x height at the desktop's colour
// depth (at the desktop's refresh rate when it has one, else another), and back on
// leaving full screen or when the window goes. A display without such a mode keeps its
// own and the window covers it borderless (see GetWindowFullScreen). False when the
// window cannot change at all.
bool SetWindowFullScreen(HWND hwnd, bool on, int width, int height);
FullScreenKind GetWindowFullScreen(HWND hwnd);
// The mode the (first) display runs now. False without a display.
bool GetDisplayMode(DisplayMode& out);
// The null backend's display, for tests: its desktop mode first, then the other modes it
// offers. By default 1024x768 and 800x600, both at 32 bits and 60 Hz.
void SetNullDisplayModes(std::vector<DisplayMode> modes);

// System-wide hot keys (on X11 a passive grab of the key on the root window): the key
// never reaches other programs while the window holds it; while the window itself has
// the focus it arrives there as usual. False when another program holds the key (or the
// desktop has no such thing); the window's own key handling is unchanged then. A window
// that goes gives its hot keys back.
bool RegisterHotKey(HWND hwnd, int id, uint32_t modifiers, uint32_t vk);
void UnregisterHotKey(HWND hwnd, int id);
// Whether a window of this program holds the hot key.
bool IsHotKeyHeld(uint32_t modifiers, uint32_t vk);
// The null backend's desktop, for tests: another program takes a hot key or lets it go.
void SetNullHotKeyTakenElsewhere(uint32_t modifiers, uint32_t vk, bool taken);
// Cursor position in client coordinates.
bool GetCursorPos(HWND hwnd, int& x, int& y);
// Whether the window itself has the keyboard (not while a holder has it for the window:
// see below).
bool IsWindowActive(HWND hwnd);
// The client's own windows laid over a window (its web pages) hold the keyboard for it:
// lenderOf(native id) is the native id of the window a holder lies over, 0 for any other
// window. While the X focus is on one of its holders, a window is active: the holder
// taking the keyboard from it deactivates nothing (no WM_ACTIVATE 0, its input devices
// stay acquired, full screen stays), and a holder taking it from another program
// activates it (WM_ACTIVATE 1, its devices may be acquired again), as a click into the
// window itself would. Focus that goes on from a holder to anything but the window
// deactivates it then. Null: none. Main thread.
void SetKeyboardHolders(std::function<uint64_t(uint64_t nativeWindow)> lenderOf);

// Surface windows. Positions are screen pixels of the window's top-left corner.
void ShowWindow(HWND hwnd, bool show);
bool IsWindowVisible(HWND hwnd);
void MoveWindow(HWND hwnd, int x, int y);
void ResizeWindow(HWND hwnd, int width, int height);
bool GetWindowRect(HWND hwnd, WinRect& out);
void RaiseWindow(HWND hwnd);
// Asks the window manager to keep the window above others, or not any more.
void SetWindowTopMost(HWND hwnd, bool on);
// Copies premultiplied 0xAARRGGBB pixels (width x height, rows pitch words apart) to the
// window; what lies outside them stays as it was.
void PresentWindow(HWND hwnd, const uint32_t* pixels, int width, int height, int pitch);
// From a left press: the window follows the pointer until the left button comes up, and
// its procedure gets WM_MOVING before each step. Our own drag: the window manager's would
// need one to be there.
void BeginWindowDrag(HWND hwnd);
bool IsWindowDragging(HWND hwnd);
// While on, presses and moves anywhere reach the window (a menu closing on a press
// outside it); positions outside it are negative or beyond its size.
void CaptureMouse(HWND hwnd, bool on);
// The X window behind it (0 for the null backend), for the desktop service.
uint64_t NativeWindowId(HWND hwnd);
// The pointer in screen pixels.
bool GetScreenCursorPos(int& x, int& y);

// Timers: WM_TIMER every interval (at most one waiting per timer), checked whenever
// PeekMessage runs, so nested message loops keep them going. Setting an id again restarts it.
void SetTimer(HWND hwnd, uint32_t id, uint32_t intervalMs);
void KillTimer(HWND hwnd, uint32_t id);
// The clock the timers read (milliseconds); null returns to the real one. Tests.
void SetTimerClock(std::function<uint64_t()> nowMs);
// Blocks until a message may wait, a timer is due or timeoutMs passed.
void WaitMessage(int timeoutMs);

// The input method as the edit sees it. Texts are GBK. The composition is the one now in
// progress (its caret a byte offset in it); a result belongs to the WM_IME_COMPOSITION
// whose wParam names it and is forgotten once that message has been dispatched.
std::string ImeCompositionString(HWND hwnd, int* caret = nullptr);
std::string ImeResultString(HWND hwnd, uint64_t id);
// Ends the composition in progress without a result.
void ImeCancelComposition(HWND hwnd);
// Where the desktop input method puts its candidate window: a frame rectangle at the caret.
void ImeSetCaretRect(HWND hwnd, int x, int y, int w, int h);
// Queues a composed text as the input method would: the message and its result string
// (the SDL backend does this for committed non-ASCII text; tests for the null one).
void PostImeResult(HWND hwnd, const std::string& gbk);
// Composition start/update/end as the SDL backend posts them; empty text ends it.
void PostImeComposition(HWND hwnd, const std::string& gbk, int caret);

// The desktop clipboard as GBK text. Characters without GBK form are dropped; no text
// gives an empty string. The null backend keeps the text in memory.
std::string GetClipboardText();
bool SetClipboardText(const std::string& gbk);

// When the connection to the display is lost, the process writes the reason to stderr,
// hands it to this hook (the client logs it) and ends at once with status 1: nothing can
// be drawn or read any more, and an orderly exit could wait for ever on other threads.
void SetDisplayLostHook(void (*hook)(const char* text));

} // namespace plat
