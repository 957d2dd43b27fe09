// The one message queue of the process: window messages made from SDL events and the
// ones the client posts itself.
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace plat {
namespace win {
namespace {

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

int LowWord(int64_t l) {
    return static_cast<int16_t>(l & 0xFFFF);
}
int HighWord(int64_t l) {
    return static_cast<int16_t>((l >> 16) & 0xFFFF);
}

} // namespace

void Enqueue(const MSG& msg) {
    auto& queue = Queue();
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_SETCURSOR || msg.message == WM_PAINT ||
        msg.message == WM_TIMER) {
        for (MSG& waiting : queue) {
            if (waiting.message == msg.message && waiting.hwnd == msg.hwnd &&
                (msg.message != WM_TIMER || waiting.wParam == msg.wParam)) {
                waiting = msg;
                return;
            }
        }
    }
    queue.push_back(msg);
}

void PurgeQueue(HWND hwnd) {
    auto& queue = Queue();
    queue.erase(
        std::remove_if(queue.begin(), queue.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
        queue.end());
}

struct IdleHook {
    int id = 0;
    std::function<void()> run;
};

std::vector<IdleHook>& IdleHooks() {
    static std::vector<IdleHook> hooks;
    return hooks;
}

} // namespace win

int AddIdleHook(std::function<void()> hook) {
    static int nextId = 1;
    win::IdleHooks().push_back(win::IdleHook{nextId, std::move(hook)});
    return nextId++;
}

void RemoveIdleHook(int id) {
    auto& hooks = win::IdleHooks();
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                               [id](const win::IdleHook& h) { return h.id == id; }),
                hooks.end());
}

bool PeekMessage(MSG& out) {
    if (!win::State().nullBackend) {
        win::SdlPump();
    }
    win::QueueDueTimers();
    auto& queue = win::Queue();
    if (queue.empty()) {
        // A copy: a hook may add or remove hooks.
        const std::vector<win::IdleHook> hooks = win::IdleHooks();
        for (const win::IdleHook& hook : hooks) {
            hook.run();
        }
        return false;
    }
    out = queue.front();
    queue.pop_front();
    return true;
}

int64_t DispatchMessage(const MSG& msg) {
    if (msg.message == WM_QUIT) {
        return 0;
    }
    WindowObj* w = win::Find(msg.hwnd);
    if (w == nullptr) {
        return 0;
    }
    // Moves and the release taken from the server before the press began the drag: they
    // were made while the window was still where the drag started.
    if (w->dragging && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
        win::DragStep(*w, w->dragWindowX + win::LowWord(msg.lParam), w->dragWindowY + win::HighWord(msg.lParam));
        if (msg.message == WM_LBUTTONUP) {
            w->dragging = false;
        }
        return 0;
    }
    // A copy: the procedure may replace itself or destroy its window while it runs.
    const WNDPROC proc = w->proc;
    const int64_t result = CallWindowProc(proc, msg.hwnd, msg.message, msg.wParam, msg.lParam);
    win::ForgetResult(msg);
    return result;
}

void PostMessage(HWND hwnd, uint32_t msg, uint64_t w, int64_t l) {
    // A window without a device takes its state from what it is told.
    if (WindowObj* obj = win::Find(hwnd); obj != nullptr && obj->sdl == nullptr) {
        if (msg == WM_ACTIVATE) {
            obj->active = w != 0;
        } else if (msg == WM_MOUSEMOVE) {
            obj->cursorX = win::LowWord(l);
            obj->cursorY = win::HighWord(l);
            // A drag follows the pointer here as the real one follows the server's; the
            // positions posted are taken from where the window was when the drag began.
            if (obj->dragging) {
                win::DragStep(*obj, obj->dragWindowX + obj->cursorX, obj->dragWindowY + obj->cursorY);
                return;
            }
        } else if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
            obj->pressX = win::LowWord(l);
            obj->pressY = win::HighWord(l);
        } else if (msg == WM_LBUTTONUP && obj->dragging) {
            obj->dragging = false;
            return;
        }
    }
    win::Enqueue(MSG{hwnd, msg, w, l});
}

void PostQuitMessage(int exitCode) {
    win::Enqueue(MSG{nullptr, WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0});
}

} // namespace plat
