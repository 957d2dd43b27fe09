// Surface windows, drags and timers: the parts shared by both backends.
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace plat {
namespace win {
namespace {

// The window and id together name a timer: SetTimer removes an earlier entry with the same pair
// before adding one, so the list holds each pair at most once. The due time is an absolute reading
// of the clock NowMs uses, not a remaining delay.
struct Timer {
    HWND hwnd = nullptr;
    uint32_t id = 0;
    uint32_t interval = 0;
    uint64_t due = 0;
};

struct Timers {
    std::vector<Timer> list;
    std::function<uint64_t()> clock;
};

Timers& T() {
    static Timers timers;
    return timers;
}

// Milliseconds from the clock set by SetTimerClock or, without one, from the steady clock, which
// changes of the system time do not disturb.
uint64_t NowMs() {
    if (T().clock) {
        return T().clock();
    }
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

// Enqueue replaces a waiting WM_TIMER of the same window and id, so a slow reader never collects a
// backlog. With an interval of 100, a timer due at 1000 but checked at 1350 gives one message and
// is next due at 1450.
void QueueDueTimers() {
    const uint64_t now = NowMs();
    for (Timer& t : T().list) {
        if (now < t.due) {
            continue;
        }
        // Late timers do not catch up: one message, and the next period from now.
        t.due = now + std::max<uint32_t>(t.interval, 1);
        Enqueue(MSG{t.hwnd, WM_TIMER, t.id, 0});
    }
}

// Gives -1 without timers and 0 when one is already due; otherwise the milliseconds to the
// soonest, capped at 1 << 30 so that the result fits an int.
int NextTimerDelay() {
    if (T().list.empty()) {
        return -1;
    }
    const uint64_t now = NowMs();
    uint64_t soonest = UINT64_MAX;
    for (const Timer& t : T().list) {
        soonest = std::min(soonest, t.due);
    }
    return soonest <= now ? 0 : static_cast<int>(std::min<uint64_t>(soonest - now, 1u << 30));
}

void ForgetTimers(HWND hwnd) {
    auto& list = T().list;
    list.erase(std::remove_if(list.begin(), list.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
               list.end());
}

int64_t SendToWindow(WindowObj& w, uint32_t msg, uint64_t wParam, int64_t lParam) {
    const WNDPROC proc = w.proc; // a copy: the procedure may replace itself
    return CallWindowProc(proc, &w, msg, wParam, lParam);
}

// The window moves by as much as the pointer has moved since the drag began, so rounding or
// skipped moves cannot add up. With the window starting at 100 and the pointer at 130, a pointer
// now at 150 puts the left edge at 120.
void DragStep(WindowObj& w, int pointerX, int pointerY) {
    WinRect to;
    to.left = w.dragWindowX + pointerX - w.dragPointerX;
    to.top = w.dragWindowY + pointerY - w.dragPointerY;
    to.right = to.left + w.width;
    to.bottom = to.top + w.height;
    if (to.left == w.x && to.top == w.y) {
        return;
    }
    // The procedure gets a pointer to the local rectangle and may change it, for instance to snap
    // to an edge. Only left and top are read back, so a drag cannot resize the window.
    SendToWindow(w, WM_MOVING, 0, reinterpret_cast<int64_t>(&to));
    // The procedure may have destroyed the window. Find compares addresses without reading the
    // object, so it has to come before the look at w.destroying.
    if (Find(&w) == nullptr || w.destroying) {
        return;
    }
    w.x = to.left;
    w.y = to.top;
    if (w.sdl != nullptr) {
        SdlMove(w);
    }
}

} // namespace win

HWND CreateSurfaceWindow(const SurfaceWindowDesc& desc, WNDPROC proc) {
    auto w = win::NewWindow(desc.titleGbk, desc.width, desc.height, std::move(proc));
    if (!w) {
        return nullptr;
    }
    w->surface = true;
    w->popup = desc.popup;
    w->visible = desc.shown;
    w->active = false;
    w->x = desc.x;
    w->y = desc.y;
    // The window joins the live list only once its device exists; on failure the unique_ptr frees
    // it and no handle gets out.
    if (!win::State().nullBackend && !win::SdlCreateSurface(*w, desc)) {
        return nullptr;
    }
    return win::Keep(std::move(w));
}

void ShowWindow(HWND hwnd, bool show) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr || w->visible == show) {
        return;
    }
    w->visible = show;
    if (!show) {
        // A hidden window gives up its drag, so later moves and the button release reach its
        // procedure again instead of being consumed by DispatchMessage.
        w->dragging = false;
    }
    if (w->sdl != nullptr) {
        win::SdlShow(*w, show);
    }
}

bool IsWindowVisible(HWND hwnd) {
    const WindowObj* w = win::Find(hwnd);
    return w != nullptr && w->visible;
}

// Sends no WM_MOVING and leaves the drag's starting point alone: during a drag the next step works
// from that start again and overrides this position.
void MoveWindow(HWND hwnd, int x, int y) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return;
    }
    w->x = x;
    w->y = y;
    if (w->sdl != nullptr) {
        win::SdlMove(*w);
    }
}

void ResizeWindow(HWND hwnd, int width, int height) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr || width <= 0 || height <= 0) {
        return;
    }
    w->width = width;
    w->height = height;
    if (w->sdl != nullptr) {
        win::SdlResize(*w);
    }
}

bool GetWindowRect(HWND hwnd, WinRect& out) {
    const WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    // With a device SDL is asked for the rectangle; otherwise the stored position and size give
    // it, so x 10 and width 100 make right 110.
    if (w->sdl != nullptr) {
        return win::SdlWindowRect(*w, out);
    }
    out = WinRect{w->x, w->y, w->x + w->width, w->y + w->height};
    return true;
}

void RaiseWindow(HWND hwnd) {
    if (WindowObj* w = win::Find(hwnd); w != nullptr && w->sdl != nullptr) {
        win::SdlRaise(*w);
    }
}

void SetWindowTopMost(HWND hwnd, bool on) {
    if (WindowObj* w = win::Find(hwnd); w != nullptr && w->sdl != nullptr) {
        win::SdlSetTopMost(*w, on);
    }
}

void PresentWindow(HWND hwnd, const uint32_t* pixels, int width, int height, int pitch) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr || pixels == nullptr || width <= 0 || height <= 0 || pitch < width) {
        return;
    }
    if (w->sdl != nullptr && w->surface) {
        win::SdlPresent(*w, pixels, width, height, pitch);
    }
}

void BeginWindowDrag(HWND hwnd) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr || !w->surface) {
        return;
    }
    // From the press the window saw, not the pointer now: the pointer may have moved on
    // before the press was handled.
    if (w->sdl != nullptr) {
        // The stored position is refreshed first, because both the pointer's start and the
        // window's start below are built on it.
        WinRect r;
        if (win::SdlWindowRect(*w, r)) {
            w->x = r.left;
            w->y = r.top;
        }
    }
    // The press is in client coordinates and becomes a screen position here. For a window at 200
    // pressed at 15 the pointer starts at 215; a later move to client 25 is taken as 225, and
    // DragStep puts the window at 210.
    const int px = w->x + w->pressX;
    const int py = w->y + w->pressY;
    w->dragging = true;
    w->dragPointerX = px;
    w->dragPointerY = py;
    w->dragWindowX = w->x;
    w->dragWindowY = w->y;
}

bool IsWindowDragging(HWND hwnd) {
    const WindowObj* w = win::Find(hwnd);
    return w != nullptr && w->dragging;
}

void CaptureMouse(HWND hwnd, bool on) {
    if (WindowObj* w = win::Find(hwnd); w != nullptr && w->sdl != nullptr) {
        win::SdlCapture(*w, on);
    }
}

uint64_t NativeWindowId(HWND hwnd) {
    const WindowObj* w = win::Find(hwnd);
    return w != nullptr && w->sdl != nullptr ? win::SdlNativeId(*w) : 0;
}

bool GetScreenCursorPos(int& x, int& y) {
    return !win::State().nullBackend && win::SdlScreenCursor(x, y);
}

// Restarts a timer by removing the old entry first. An interval of 0 counts as 1, since a timer
// that was due at every moment would keep WaitMessage from ever waiting.
void SetTimer(HWND hwnd, uint32_t id, uint32_t intervalMs) {
    if (win::Find(hwnd) == nullptr) {
        return;
    }
    KillTimer(hwnd, id);
    win::T().list.push_back(win::Timer{hwnd, id, intervalMs, win::NowMs() + std::max<uint32_t>(intervalMs, 1)});
}

void KillTimer(HWND hwnd, uint32_t id) {
    auto& list = win::T().list;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const win::Timer& t) { return t.hwnd == hwnd && t.id == id; }),
               list.end());
}

// Due times already stored are not converted, so they are compared with the new clock as they
// stand.
void SetTimerClock(std::function<uint64_t()> nowMs) {
    win::T().clock = std::move(nowMs);
}

// A timer due sooner than the timeout shortens the wait: 50 with a timer due in 20 waits 20. One
// already due makes it 0 and the call returns at once, as it does with the null backend.
void WaitMessage(int timeoutMs) {
    int wait = timeoutMs;
    const int timer = win::NextTimerDelay();
    if (timer >= 0 && (wait < 0 || timer < wait)) {
        wait = timer;
    }
    if (wait > 0 && !win::State().nullBackend) {
        win::SdlWait(wait);
    }
}

} // namespace plat
