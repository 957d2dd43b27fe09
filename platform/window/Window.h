// The game window and its message queue. Messages carry the same names and meanings as
// the ones the client's window procedures handle; only those ever become messages.
// One message is removed and dispatched per pass of the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006, // wParam: non-zero when the window becomes active
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012, // wParam: exit code
    WM_SETCURSOR = 0x0020, // lParam: hit-test code | mouse message << 16; coalesced
    WM_MOUSEMOVE = 0x0200, // coalesced: at most one waits in the queue
    WM_HOTKEY = 0x0312,
};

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
    bool fullScreen = false;
};

// Backend selection: the real one opens SDL windows; the null one keeps windows and the
// queue in memory only (headless tests). Choose before the first window.
void UseNullWindowBackend();
bool IsNullWindowBackend();

// Null when the window cannot be created (the reason is in LastWindowError()).
HWND CreateGameWindow(const WindowDesc& desc, WNDPROC proc);
void DestroyWindow(HWND hwnd);
std::string LastWindowError();

// Replaces the window procedure and returns the previous one (subclassing).
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
int64_t CallWindowProc(const WNDPROC& proc, HWND hwnd, uint32_t msg, uint64_t w, int64_t l);
int64_t DefWindowProc(HWND hwnd, uint32_t msg, uint64_t w, int64_t l);

// Removes one message; false when none waits.
bool PeekMessage(MSG& out);
// Calls the window's procedure (WM_QUIT is never dispatched).
int64_t DispatchMessage(const MSG& msg);
void PostMessage(HWND hwnd, uint32_t msg, uint64_t w, int64_t l);
void PostQuitMessage(int exitCode);

void SetWindowTitle(HWND hwnd, const std::string& titleGbk);
bool SetWindowFullScreen(HWND hwnd, bool on, int width, int height);
// Cursor position in client coordinates.
bool GetCursorPos(HWND hwnd, int& x, int& y);
bool IsWindowActive(HWND hwnd);

// When the connection to the display is lost, the process writes the reason to stderr,
// hands it to this hook (the client logs it) and ends at once with status 1: nothing can
// be drawn or read any more, and an orderly exit could wait for ever on other threads.
void SetDisplayLostHook(void (*hook)(const char* text));

} // namespace plat
