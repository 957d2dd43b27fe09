/*
 * Keeps the list of live windows and creates, looks up, changes and destroys them for both
 * backends. A handle is the address of an object the list owns, and calls acting on a window pass
 * it through Find first, so a null or unlisted handle gives an empty result or does nothing. Where
 * a window has an SDL device, its cursor and focus are asked of SDL; otherwise its own fields
 * answer. Creation lists a window last, after its device is open, and destruction frees it last,
 * after its procedure has heard WM_DESTROY.
 */
#include "platform/window/Window.h"

#include <algorithm>

#include "platform/window/WindowInternal.h"
#include "platform/window/WindowSdl.h"

namespace plat {
namespace win {

Windows& State() {
    static Windows state;
    return state;
}

// Compares addresses only and never reads through the handle, so it can be asked about a window
// that is already gone.
WindowObj* Find(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    for (const auto& w : State().live) {
        if (w.get() == hwnd) {
            return w.get();
        }
    }
    return nullptr;
}

} // namespace win

// Ignored while a window is live, so that windows made with and without a device do not mix.
void UseNullWindowBackend() {
    if (win::State().live.empty()) {
        win::State().nullBackend = true;
    }
}

void UseSdlWindowBackend() {
    if (win::State().live.empty()) {
        win::State().nullBackend = false;
    }
}

bool IsNullWindowBackend() {
    return win::State().nullBackend;
}

namespace win {

std::unique_ptr<WindowObj> NewWindow(const std::string& titleGbk, int width, int height,
                                     WNDPROC proc) {
    if (width <= 0 || height <= 0) {
        State().lastError = "invalid window size";
        return nullptr;
    }
    auto w = std::make_unique<WindowObj>();
    w->proc = std::move(proc);
    w->titleGbk = titleGbk;
    w->width = width;
    w->height = height;
    return w;
}

// The list owns the object through a pointer, so the handle returned stays valid when the list
// grows or other windows are erased.
HWND Keep(std::unique_ptr<WindowObj> w) {
    auto& live = State().live;
    live.push_back(std::move(w));
    return live.back().get();
}

} // namespace win

HWND CreateGameWindow(const WindowDesc& desc, WNDPROC proc) {
    auto w = win::NewWindow(desc.titleGbk, desc.width, desc.height, std::move(proc));
    if (!w) {
        return nullptr;
    }
    w->fullScreen = desc.fullScreen;
    w->visible = !desc.hidden;
    if (!win::State().nullBackend && !win::SdlCreate(*w)) {
        return nullptr;
    }
    if (win::State().nullBackend && w->fullScreen) {
        win::NullSetFullScreen(*w, true);
    }
    return win::Keep(std::move(w));
}

HWND GameWindow() {
    for (const auto& w : win::State().live) {
        if (!w->surface && w->visible && !w->destroying) {
            return w.get();
        }
    }
    return nullptr;
}

void DestroyWindow(HWND hwnd) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr || w->destroying) {
        return;
    }
    // Set before the procedure runs: a DestroyWindow call from its WM_DESTROY handler then returns
    // at once instead of starting over.
    w->destroying = true;
    // A copy: the procedure may replace itself while it runs.
    const WNDPROC proc = w->proc;
    if (proc) {
        proc(hwnd, WM_DESTROY, 0, 0);
    }
    // Takes the first entry each time rather than iterating, as every call is expected to shrink
    // the map.
    while (!w->hotKeys.empty()) {
        UnregisterHotKey(hwnd, w->hotKeys.begin()->first);
    }
    if (w->sdl == nullptr && w->fullKind != FullScreenKind::Windowed) {
        win::NullSetFullScreen(*w, false); // SDL gives the display back itself
    }
    if (w->sdl != nullptr) {
        win::SdlDestroy(*w);
    }
    // Done after the procedure ran, so messages and timers it added for this window go too, and
    // before the object is freed, so a new window at the same address inherits none. A WM_QUIT it
    // posted stays, having no window.
    win::PurgeQueue(hwnd);
    win::ForgetTimers(hwnd);
    auto& live = win::State().live;
    live.erase(
        std::remove_if(live.begin(), live.end(), [hwnd](const auto& p) { return p.get() == hwnd; }),
        live.end());
}

std::string LastWindowError() {
    return win::State().lastError;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return {};
    }
    // After the swap the parameter holds the previous procedure, which is what the caller gets
    // back.
    std::swap(w->proc, proc);
    return proc;
}

// An empty procedure falls back to DefWindowProc, which returns 0.
int64_t CallWindowProc(const WNDPROC& proc, HWND hwnd, uint32_t msg, uint64_t w, int64_t l) {
    return proc ? proc(hwnd, msg, w, l) : DefWindowProc(hwnd, msg, w, l);
}

int64_t DefWindowProc(HWND, uint32_t, uint64_t, int64_t) {
    return 0;
}

void SetWindowTitle(HWND hwnd, const std::string& titleGbk) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return;
    }
    w->titleGbk = titleGbk;
    if (w->sdl != nullptr) {
        win::SdlSetTitle(*w);
    }
}

bool GetCursorPos(HWND hwnd, int& x, int& y) {
    const WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->sdl != nullptr) {
        return win::SdlCursorPos(*w, x, y);
    }
    x = w->cursorX;
    y = w->cursorY;
    return true;
}

bool IsWindowActive(HWND hwnd) {
    const WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    return w->sdl != nullptr ? win::SdlIsActive(*w) : w->active;
}

} // namespace plat
