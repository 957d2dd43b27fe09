// The real window backend: SDL2 windows with an OpenGL surface.
#include "platform/window/WindowSdl.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/text/Gbk.h"
#include "platform/window/WindowInternal.h"

namespace plat {
namespace win {
namespace {

struct Listener {
    int id = 0;
    bool removed = false;
    SdlEventListener fn;
};

struct SdlState {
    bool videoUp = false;
    int nextListenerId = 1;
    std::vector<std::shared_ptr<Listener>> listeners;
};

SdlState& Sdl() {
    static SdlState state;
    return state;
}

bool StartVideo() {
    auto& sdl = Sdl();
    if (sdl.videoUp) {
        return true;
    }
    // Quit comes only from signals; closing the window must arrive as WM_CLOSE.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        State().lastError = SDL_GetError();
        return false;
    }
    sdl.videoUp = true;
    WatchDisplayLoss();
    return true;
}

void StopVideoWhenUnused() {
    auto& sdl = Sdl();
    if (!sdl.videoUp) {
        return;
    }
    for (const auto& w : State().live) {
        if (w->sdl != nullptr) {
            return;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl.videoUp = false;
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit(); // nobody else (sound, controllers) still uses SDL
    }
}

WindowObj* FindSdl(uint32_t windowId) {
    if (windowId == 0) {
        return nullptr;
    }
    for (const auto& w : State().live) {
        if (w->sdlId == windowId && !w->destroying) {
            return w.get();
        }
    }
    return nullptr;
}

SDL_Rect FrameRect(const WindowObj& w, int outerW, int outerH) {
    if (!w.fullScreen || outerW <= 0 || outerH <= 0) {
        return SDL_Rect{0, 0, std::max(outerW, 0), std::max(outerH, 0)};
    }
    // Largest frame of the client's aspect ratio that fits, centred.
    int rw = outerW;
    int rh = static_cast<int>(static_cast<int64_t>(outerW) * w.height / w.width);
    if (rh > outerH) {
        rh = outerH;
        rw = static_cast<int>(static_cast<int64_t>(outerH) * w.width / w.height);
    }
    return SDL_Rect{(outerW - rw) / 2, (outerH - rh) / 2, rw, rh};
}

// Window coordinates to client-frame coordinates.
void ToFrame(const WindowObj& w, int& x, int& y) {
    int outerW = 0;
    int outerH = 0;
    SDL_GetWindowSize(w.sdl, &outerW, &outerH);
    const SDL_Rect r = FrameRect(w, outerW, outerH);
    if (r.w <= 0 || r.h <= 0) {
        return;
    }
    x = static_cast<int>(static_cast<int64_t>(x - r.x) * w.width / r.w);
    y = static_cast<int>(static_cast<int64_t>(y - r.y) * w.height / r.h);
}

int64_t PackPoint(int x, int y) {
    return static_cast<int64_t>(static_cast<uint16_t>(x)) |
           (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16);
}

// The pointer entered or moves over the window: the window chooses its cursor.
void EnqueueSetCursor(WindowObj* w) {
    Enqueue(MSG{w, WM_SETCURSOR, reinterpret_cast<uint64_t>(w),
                HTCLIENT | static_cast<int64_t>(WM_MOUSEMOVE) << 16});
}

void Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: // SIGTERM or SIGINT
        PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT:
        if (WindowObj* w = FindSdl(e.window.windowID)) {
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                Enqueue(MSG{w, WM_ACTIVATE, 1, 0});
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                Enqueue(MSG{w, WM_ACTIVATE, 0, 0});
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                Enqueue(MSG{w, WM_CLOSE, 0, 0});
            } else if (e.window.event == SDL_WINDOWEVENT_ENTER) {
                EnqueueSetCursor(w);
            }
        }
        break;
    case SDL_MOUSEMOTION:
        if (WindowObj* w = FindSdl(e.motion.windowID)) {
            int x = e.motion.x;
            int y = e.motion.y;
            ToFrame(*w, x, y);
            EnqueueSetCursor(w);
            Enqueue(MSG{w, WM_MOUSEMOVE, 0, PackPoint(x, y)});
        }
        break;
    default:
        break;
    }
}

} // namespace

bool SdlCreate(WindowObj& w) {
    if (!StartVideo()) {
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (w.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    const std::string title = GbkToUtf8(w.titleGbk);
    w.sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w.width,
                             w.height, flags);
    if (w.sdl == nullptr) {
        State().lastError = SDL_GetError();
        StopVideoWhenUnused();
        return false;
    }
    w.sdlId = SDL_GetWindowID(w.sdl);
    WatchDisplayLoss(); // in case the window's creation installed another handler
    return true;
}

void SdlDestroy(WindowObj& w) {
    SDL_DestroyWindow(w.sdl);
    w.sdl = nullptr;
    w.sdlId = 0;
    StopVideoWhenUnused();
}

void SdlPump() {
    auto& sdl = Sdl();
    if (!sdl.videoUp) {
        return;
    }
    SDL_PumpEvents();
    // Listeners may add or remove listeners; they see the list as it was at the start.
    const auto listeners = sdl.listeners;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        Translate(e);
        for (const auto& l : listeners) {
            if (!l->removed) {
                l->fn(e);
            }
        }
    }
}

void SdlSetTitle(WindowObj& w) {
    SDL_SetWindowTitle(w.sdl, GbkToUtf8(w.titleGbk).c_str());
}

bool SdlSetFullScreen(WindowObj& w, bool on) {
    if (SDL_SetWindowFullscreen(w.sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        State().lastError = SDL_GetError();
        return false;
    }
    if (!on) {
        SDL_SetWindowSize(w.sdl, w.width, w.height);
    }
    return true;
}

bool SdlCursorPos(const WindowObj& w, int& x, int& y) {
    if (SDL_GetMouseFocus() == w.sdl) {
        SDL_GetMouseState(&x, &y);
    } else {
        // Outside the window: from the desktop position, as the client expects.
        int gx = 0;
        int gy = 0;
        int wx = 0;
        int wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(w.sdl, &wx, &wy);
        x = gx - wx;
        y = gy - wy;
    }
    ToFrame(w, x, y);
    return true;
}

bool SdlIsActive(const WindowObj& w) {
    return (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

} // namespace win

SDL_Window* SdlWindowOf(HWND hwnd) {
    const WindowObj* w = win::Find(hwnd);
    return w != nullptr ? w->sdl : nullptr;
}

SDL_Rect FrameViewport(HWND hwnd, int drawableWidth, int drawableHeight) {
    const WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return SDL_Rect{0, 0, drawableWidth, drawableHeight};
    }
    return win::FrameRect(*w, drawableWidth, drawableHeight);
}

int AddSdlEventListener(SdlEventListener listener) {
    auto& sdl = win::Sdl();
    auto entry = std::make_shared<win::Listener>();
    entry->id = sdl.nextListenerId++;
    entry->fn = std::move(listener);
    sdl.listeners.push_back(entry);
    return entry->id;
}

void RemoveSdlEventListener(int id) {
    auto& listeners = win::Sdl().listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->removed = true;
            listeners.erase(it);
            return;
        }
    }
}

} // namespace plat
