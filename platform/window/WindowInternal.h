// Shared by the window files only: the window record, the live-window list and the
// message queue, and the SDL backend's entry points.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/Window.h"

struct SDL_Window;
union SDL_Event;

namespace plat {

struct WindowObj {
    WNDPROC proc;
    std::string titleGbk;
    int width = 0; // the client frame; full screen scales it to the window
    int height = 0;
    bool fullScreen = false;
    FullScreenKind fullKind = FullScreenKind::Windowed;
    bool destroying = false;
    // The null backend has no device: these follow what is posted to the window.
    bool active = true;
    int cursorX = 0;
    int cursorY = 0;
    // Surface windows: drawn from pixels, placed in screen pixels.
    bool surface = false;
    bool popup = false;
    bool visible = true;
    int x = 0;
    int y = 0;
    int pressX = 0; // the last press, in client coordinates
    int pressY = 0;
    bool dragging = false;
    int dragPointerX = 0; // where the pointer and the window were when the drag began
    int dragPointerY = 0;
    int dragWindowX = 0;
    int dragWindowY = 0;
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    // The keyboard is with one of the client's own windows over it (SetKeyboardHolders):
    // the window counts as active, whatever SDL last saw.
    bool focusLent = false;
    // The last change of focus the window's procedure and listeners were told was a gain.
    bool activeReported = false;
    // The input method: the composition in progress and the results still in the queue.
    bool composing = false;
    std::string composition;
    int compositionCaret = 0;
    uint64_t nextResultId = 1;
    std::map<uint64_t, std::string> results;
    // Hot keys held, by id: modifiers and virtual key.
    std::map<int, std::pair<uint32_t, uint32_t>> hotKeys;
};

namespace win {

struct Windows {
    bool nullBackend = false;
    std::vector<std::unique_ptr<WindowObj>> live;
    std::string lastError;
    // The null backend's display and desktop: the desktop's mode first, the one a window
    // switched to (width 0: none), and hot keys other programs hold.
    std::vector<DisplayMode> nullModes = {{1024, 768, 32, 60}, {800, 600, 32, 60}};
    DisplayMode nullSwitched;
    std::set<std::pair<uint32_t, uint32_t>> nullTakenElsewhere;
};

// Everything here runs on the main thread.
Windows& State();
WindowObj* Find(HWND hwnd);

// A window of either kind before its backend makes it; null (lastError set) for a bad size.
std::unique_ptr<WindowObj> NewWindow(const std::string& titleGbk, int width, int height,
                                     WNDPROC proc);
// Keeps a window the backend made and hands out its handle.
HWND Keep(std::unique_ptr<WindowObj> w);

// The mode a full-screen window of width x height takes among the display's: that size at
// the desktop's colour depth, at the desktop's refresh rate when offered, else the first
// of that size. -1: none.
int PickDisplayMode(const std::vector<DisplayMode>& offered, const DisplayMode& desktop, int width,
                    int height);

// The null backend's full screen, on its display of SetNullDisplayModes.
void NullSetFullScreen(WindowObj& w, bool on);

// WM_MOUSEMOVE replaces a move that still waits for the same window.
void Enqueue(const MSG& msg);
// Drops what still waits for a window that goes away.
void PurgeQueue(HWND hwnd);

// SDL backend.
bool SdlCreate(WindowObj& w);
bool SdlCreateSurface(WindowObj& w, const SurfaceWindowDesc& desc);
void SdlShow(WindowObj& w, bool show);
void SdlMove(WindowObj& w);
void SdlResize(WindowObj& w);
void SdlRaise(WindowObj& w);
void SdlSetTopMost(WindowObj& w, bool on);
void SdlPresent(WindowObj& w, const uint32_t* pixels, int width, int height, int pitch);
bool SdlWindowRect(const WindowObj& w, WinRect& out);
bool SdlScreenCursor(int& x, int& y);
uint64_t SdlNativeId(const WindowObj& w);
void SdlWait(int timeoutMs);
void SdlCapture(WindowObj& w, bool on);
// Timers due now become WM_TIMER messages.
void QueueDueTimers();
// A window that goes takes its timers along.
void ForgetTimers(HWND hwnd);
// Milliseconds until the next timer is due (-1: none).
int NextTimerDelay();
// The pointer moved during a drag: WM_MOVING, then the move.
void DragStep(WindowObj& w, int pointerX, int pointerY);
// Dispatches one message to a window's procedure at once (as the system's send does).
int64_t SendToWindow(WindowObj& w, uint32_t msg, uint64_t wParam, int64_t lParam);
void SdlDestroy(WindowObj& w);
void SdlPump();
void SdlSetTitle(WindowObj& w);
bool SdlSetFullScreen(WindowObj& w, bool on);
bool SdlDisplayMode(DisplayMode& out);
// A passive grab of the key on the root window of the window's X display, in every state
// of the lock keys; false when the display is not X or another client holds the key.
bool XGrabHotKey(const WindowObj& w, uint32_t modifiers, uint32_t vk);
void XUngrabHotKey(const WindowObj& w, uint32_t modifiers, uint32_t vk);
// A held hot key's press or release, which X reports on the root window: the key event
// of the window with the keyboard focus, or of the window a holder has it for (as if the
// key had reached it), false while no window of this program has the focus (the press
// comes to nothing) or for other events.
bool XHotKeyEvent(const SDL_Event& syswm, SDL_Event& out);
// The X window with the keyboard focus on the window's display (0: none, or not X).
uint64_t XFocusWindow(const WindowObj& w);
// Moves and sizes the window's X window at once (no-op elsewhere).
void XPlaceWindow(const WindowObj& w, int x, int y, int width, int height);
bool SdlCursorPos(const WindowObj& w, int& x, int& y);
bool SdlIsActive(const WindowObj& w);
void SdlCancelComposition(WindowObj& w);
void SdlSetTextInputRect(WindowObj& w, int x, int y, int width, int height);
// The clipboard through SDL as UTF-8 (empty when none).
std::string SdlGetClipboard();
bool SdlSetClipboard(const std::string& utf8);
// A result dispatched is gone.
void ForgetResult(const MSG& msg);
// Ends the process when the X display goes away (see SetDisplayLostHook).
void WatchDisplayLoss();

} // namespace win
} // namespace plat
