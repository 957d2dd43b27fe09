// The real window backend: SDL2 windows with an OpenGL surface.
#include "platform/window/WindowSdl.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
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
    std::function<uint64_t(uint64_t)> lenderOf; // SetKeyboardHolders
};

SdlState& Sdl() {
    static SdlState state;
    return state;
}

constexpr int kDisplayAttempts = 25;
constexpr Uint32 kDisplayRetryMs = 20;

// Drivers SDL falls back to by itself when no display answers.
bool ShowsNothing(const char* driver) {
    if (driver == nullptr) {
        return true;
    }
    for (const char* name : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, name) == 0) {
            return true;
        }
    }
    return false;
}

bool StartVideo() {
    auto& sdl = Sdl();
    if (sdl.videoUp) {
        return true;
    }
    // Quit comes only from signals; closing the window must arrive as WM_CLOSE.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that also gives the window the focus is a click, as on the desktop the
    // programs came from.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Surface windows present through X itself: an accelerated framebuffer would have SDL
    // recreate the window for OpenGL, losing its place, its kind and its X id.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Long compositions arrive whole instead of cut at SDL's event size.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // SDL would minimise a full-screen window as soon as one of the client's own pages
    // takes the keyboard: the pump minimises it on a loss of focus it reports
    // (MinimiseOnLoss).
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // An X server whose last client has just left resets itself and drops connections
    // meanwhile; SDL then quietly settles on a driver that shows nothing (no window, no
    // cursor). Wait for the display a moment instead, and fail plainly if it never answers.
    const char* display = std::getenv("DISPLAY");
    const bool wantsX =
        display != nullptr && display[0] != '\0' && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr;
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            State().lastError = SDL_GetError();
            return false;
        }
        if (!wantsX || !ShowsNothing(SDL_GetCurrentVideoDriver())) {
            break;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (attempt == kDisplayAttempts) {
            State().lastError = std::string("the X display ") + display + " does not answer";
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
                SDL_Quit();
            }
            return false;
        }
        SDL_Delay(kDisplayRetryMs); // the real server's time, not the game's clock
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

// SDL's scancodes of the keys the edit messages carry, as virtual-key codes (0: none).
uint32_t VirtualKey(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        return 'A' + (sc - SDL_SCANCODE_A);
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return '1' + (sc - SDL_SCANCODE_1);
    }
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    default: return 0;
    }
}

// Keys that give control characters on the desktop this client came from; SDL sends no
// text for them.
int ControlChar(uint32_t vk, uint16_t mod) {
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    if (ctrl && vk >= 'A' && vk <= 'Z') {
        return static_cast<int>(vk - 'A' + 1);
    }
    switch (vk) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE: return static_cast<int>(vk);
    default: return -1;
    }
}

void TranslateKey(WindowObj* w, const SDL_KeyboardEvent& key) {
    const uint32_t vk = VirtualKey(key.keysym.scancode);
    if (vk == 0) {
        return;
    }
    const uint16_t mod = key.keysym.mod;
    int64_t mods = 0;
    if ((mod & KMOD_SHIFT) != 0) {
        mods |= KEYMOD_SHIFT;
    }
    if ((mod & KMOD_CTRL) != 0) {
        mods |= KEYMOD_CTRL;
    }
    if ((mod & KMOD_ALT) != 0) {
        mods |= KEYMOD_ALT;
    }
    Enqueue(MSG{w, WM_KEYDOWN, vk, mods});
    const int c = ControlChar(vk, mod);
    if (c >= 0) {
        Enqueue(MSG{w, WM_CHAR, static_cast<uint64_t>(c), 0});
    }
}

void TranslateKeyUp(WindowObj* w, const SDL_KeyboardEvent& key) {
    if (const uint32_t vk = VirtualKey(key.keysym.scancode); vk != 0) {
        Enqueue(MSG{w, WM_KEYUP, vk, 0});
    }
}

// Surface windows: both buttons, double clicks and releases; the drag swallows its
// release.
void TranslateSurfaceButton(WindowObj* w, const SDL_MouseButtonEvent& b, bool down) {
    const int64_t at = PackPoint(b.x, b.y);
    if (down) {
        // Where a drag begun by this press starts from.
        w->pressX = b.x;
        w->pressY = b.y;
    }
    if (b.button == SDL_BUTTON_LEFT) {
        if (!down && w->dragging) {
            w->dragging = false;
            return;
        }
        const uint32_t msg = !down ? WM_LBUTTONUP : (b.clicks % 2 == 0 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
        const uint64_t keys = (SDL_GetModState() & KMOD_CTRL) != 0 ? MK_CONTROL : 0;
        Enqueue(MSG{w, msg, keys, at});
    } else if (b.button == SDL_BUTTON_RIGHT) {
        Enqueue(MSG{w, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, at});
    }
}

void TranslateSurfaceMotion(WindowObj* w, const SDL_MouseMotionEvent& m) {
    if (!w->dragging) {
        w->cursorX = m.x;
        w->cursorY = m.y;
        EnqueueSetCursor(w);
        Enqueue(MSG{w, WM_MOUSEMOVE, 0, PackPoint(m.x, m.y)});
        return;
    }
    // A release the window never saw (outside it, uncaptured) ends the drag too.
    if ((m.state & SDL_BUTTON_LMASK) == 0) {
        w->dragging = false;
        return;
    }
    // The pointer where it is now: the event's position is relative to where the window
    // was when the server sent it.
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    DragStep(*w, gx, gy);
}

// ASCII goes byte by byte as characters; a run of other text is one committed result.
void TranslateText(WindowObj* w, const char* utf8) {
    std::string_view rest(utf8);
    while (!rest.empty()) {
        if (static_cast<unsigned char>(rest[0]) < 0x80) {
            Enqueue(MSG{w, WM_CHAR, static_cast<unsigned char>(rest[0]), 0});
            rest.remove_prefix(1);
            continue;
        }
        std::size_t run = 0;
        while (run < rest.size() && static_cast<unsigned char>(rest[run]) >= 0x80) {
            ++run;
        }
        PostImeResult(w, Utf8ToGbkDropping(rest.substr(0, run)));
        rest.remove_prefix(run);
    }
}

// start: the caret in characters of the UTF-8 text.
void TranslateEditing(WindowObj* w, const char* utf8, int start) {
    std::string_view text(utf8 != nullptr ? utf8 : "");
    std::size_t bytes = 0;
    for (int i = 0; i < start && bytes < text.size(); ++i) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
            ++bytes;
        }
    }
    const std::string gbk = Utf8ToGbkDropping(text);
    const int caret = static_cast<int>(Utf8ToGbkDropping(text.substr(0, bytes)).size());
    PostImeComposition(w, gbk, caret);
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
            } else if (w->surface && e.window.event == SDL_WINDOWEVENT_LEAVE) {
                Enqueue(MSG{w, WM_MOUSELEAVE, 0, 0});
            } else if (w->surface && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                Enqueue(MSG{w, WM_PAINT, 0, 0});
            }
        }
        break;
    case SDL_MOUSEMOTION:
        if (WindowObj* w = FindSdl(e.motion.windowID); w != nullptr && w->surface) {
            TranslateSurfaceMotion(w, e.motion);
        } else if (w != nullptr) {
            int x = e.motion.x;
            int y = e.motion.y;
            ToFrame(*w, x, y);
            EnqueueSetCursor(w);
            Enqueue(MSG{w, WM_MOUSEMOVE, 0, PackPoint(x, y)});
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (WindowObj* w = FindSdl(e.button.windowID); w != nullptr && w->surface) {
            TranslateSurfaceButton(w, e.button, false);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (WindowObj* w = FindSdl(e.button.windowID); w != nullptr && w->surface) {
            TranslateSurfaceButton(w, e.button, true);
        } else if (w != nullptr && e.button.button == SDL_BUTTON_LEFT) {
            int x = e.button.x;
            int y = e.button.y;
            ToFrame(*w, x, y);
            Enqueue(MSG{w, WM_LBUTTONDOWN, 0, PackPoint(x, y)});
        }
        break;
    case SDL_KEYDOWN:
        if (WindowObj* w = FindSdl(e.key.windowID)) {
            TranslateKey(w, e.key);
        }
        break;
    case SDL_KEYUP:
        if (WindowObj* w = FindSdl(e.key.windowID); w != nullptr && w->surface) {
            TranslateKeyUp(w, e.key);
        }
        break;
    case SDL_TEXTINPUT:
        if (WindowObj* w = FindSdl(e.text.windowID)) {
            if (w->composing) {
                PostImeComposition(w, std::string(), 0);
            }
            TranslateText(w, e.text.text);
        }
        break;
    case SDL_TEXTEDITING:
        if (WindowObj* w = FindSdl(e.edit.windowID)) {
            TranslateEditing(w, e.edit.text, e.edit.start);
        }
        break;
    case SDL_TEXTEDITING_EXT:
        if (WindowObj* w = FindSdl(e.editExt.windowID)) {
            TranslateEditing(w, e.editExt.text, e.editExt.start);
        }
        break;
    default:
        break;
    }
}

DisplayMode AsDisplayMode(const SDL_DisplayMode& m) {
    return DisplayMode{m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
}

// The display's mode of the client's size, as PickDisplayMode chooses it.
bool FindFullScreenMode(int display, const WindowObj& w, SDL_DisplayMode& out) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) {
        return false;
    }
    std::vector<DisplayMode> offered;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        offered.push_back(SDL_GetDisplayMode(display, i, &m) == 0 ? AsDisplayMode(m)
                                                                  : DisplayMode{});
    }
    const int pick = PickDisplayMode(offered, AsDisplayMode(desktop), w.width, w.height);
    return pick >= 0 && SDL_GetDisplayMode(display, pick, &out) == 0;
}

int DisplayOf(const WindowObj& w) {
    return std::max(SDL_GetWindowDisplayIndex(w.sdl), 0);
}

// The window over the whole display as it is now: a window manager does that for a
// full-screen window, but a desktop without one would leave it where it was.
void CoverDisplay(WindowObj& w) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(DisplayOf(w), &bounds) == 0) {
        XPlaceWindow(w, bounds.x, bounds.y, bounds.w, bounds.h);
    }
}

bool EnterDesktopFullScreen(WindowObj& w) {
    if (SDL_SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        State().lastError = SDL_GetError();
        return false;
    }
    w.fullKind = FullScreenKind::Desktop;
    CoverDisplay(w);
    return true;
}

// Shows a full-screen window that was given its mode while hidden (the display changes
// as it is shown); a display that did not take the mode leaves the window borderless over
// the desktop's own. SDL gives the desktop its mode back when the window leaves full
// screen, is minimised or goes.
bool ShowFullScreen(WindowObj& w, const SDL_DisplayMode& mode) {
    if (w.visible) {
        SDL_ShowWindow(w.sdl);
    }
    SDL_DisplayMode now;
    if (SDL_GetCurrentDisplayMode(DisplayOf(w), &now) != 0 || now.w != mode.w || now.h != mode.h) {
        return EnterDesktopFullScreen(w);
    }
    w.fullKind = FullScreenKind::DisplayMode;
    CoverDisplay(w);
    return true;
}

// From windowed; hidden while the mode changes.
bool EnterFullScreen(WindowObj& w) {
    SDL_DisplayMode mode;
    if (FindFullScreenMode(DisplayOf(w), w, mode) && SDL_SetWindowDisplayMode(w.sdl, &mode) == 0) {
        SDL_HideWindow(w.sdl);
        if (SDL_SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN) == 0) {
            return ShowFullScreen(w, mode);
        }
        if (w.visible) {
            SDL_ShowWindow(w.sdl);
        }
    }
    return EnterDesktopFullScreen(w);
}

} // namespace

bool SdlCreate(WindowObj& w) {
    if (!StartVideo()) {
        return false;
    }
    // Full screen: with the display's mode of the client's size when it has one (hidden
    // until the mode is set), else borderless over the desktop's. A window that opens
    // centred opens on the first display.
    SDL_DisplayMode mode;
    const bool withMode = w.fullScreen && FindFullScreenMode(0, w, mode);
    Uint32 flags =
        SDL_WINDOW_OPENGL | (w.visible && !withMode ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (w.fullScreen) {
        flags |= withMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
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
    if (withMode) {
        // Refused, SDL keeps the mode of that size it chose itself; showing tells.
        SDL_SetWindowDisplayMode(w.sdl, &mode);
        if (!ShowFullScreen(w, mode)) {
            SdlDestroy(w);
            return false;
        }
    }
    if (w.fullScreen && !withMode) {
        w.fullKind = FullScreenKind::Desktop;
        CoverDisplay(w);
    }
    WatchDisplayLoss(); // in case the window's creation installed another handler
    return true;
}

bool SdlCreateSurface(WindowObj& w, const SurfaceWindowDesc& desc) {
    if (!StartVideo()) {
        return false;
    }
    Uint32 flags = SDL_WINDOW_BORDERLESS | (desc.shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (desc.topMost) {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    if (desc.skipTaskbar) {
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    }
    if (desc.popup) {
        flags |= SDL_WINDOW_POPUP_MENU; // override-redirect on X11
    }
    const std::string title = GbkToUtf8(w.titleGbk);
    w.sdl = SDL_CreateWindow(title.c_str(), desc.x, desc.y, w.width, w.height, flags);
    if (w.sdl == nullptr) {
        State().lastError = SDL_GetError();
        StopVideoWhenUnused();
        return false;
    }
    w.sdlId = SDL_GetWindowID(w.sdl);
    WatchDisplayLoss();
    return true;
}

void SdlShow(WindowObj& w, bool show) {
    if (show) {
        SDL_ShowWindow(w.sdl);
        SDL_SetWindowPosition(w.sdl, w.x, w.y); // kept where it was put while hidden
    } else {
        SDL_HideWindow(w.sdl);
    }
}

void SdlMove(WindowObj& w) {
    SDL_SetWindowPosition(w.sdl, w.x, w.y);
}

void SdlResize(WindowObj& w) {
    SDL_SetWindowSize(w.sdl, w.width, w.height);
}

void SdlRaise(WindowObj& w) {
    SDL_RaiseWindow(w.sdl);
}

void SdlSetTopMost(WindowObj& w, bool on) {
    SDL_SetWindowAlwaysOnTop(w.sdl, on ? SDL_TRUE : SDL_FALSE);
}

void SdlPresent(WindowObj& w, const uint32_t* pixels, int width, int height, int pitch) {
    SDL_Surface* target = SDL_GetWindowSurface(w.sdl);
    if (target == nullptr) {
        return;
    }
    // The window has no alpha: premultiplied pixels are the colour over black.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels), width, height, 32, pitch * 4, SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr) {
        return;
    }
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(w.sdl);
}

bool SdlWindowRect(const WindowObj& w, WinRect& out) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(w.sdl, &x, &y);
    SDL_GetWindowSize(w.sdl, &width, &height);
    out = WinRect{x, y, x + width, y + height};
    return true;
}

bool SdlScreenCursor(int& x, int& y) {
    if (!Sdl().videoUp) {
        return false;
    }
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

uint64_t SdlNativeId(const WindowObj& w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w.sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return static_cast<uint64_t>(info.info.x11.window);
}

void SdlCapture(WindowObj& w, bool on) {
    if (on) {
        SDL_RaiseWindow(w.sdl); // the capture goes to the window with the focus
    }
    SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void SdlWait(int timeoutMs) {
    if (Sdl().videoUp) {
        SDL_WaitEventTimeout(nullptr, timeoutMs);
    }
}

void SdlDestroy(WindowObj& w) {
    SDL_DestroyWindow(w.sdl);
    w.sdl = nullptr;
    w.sdlId = 0;
    StopVideoWhenUnused();
}

namespace {

using Listeners = std::vector<std::shared_ptr<Listener>>;

void Deliver(const SDL_Event& e, const Listeners& listeners) {
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                      e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)) {
        if (WindowObj* w = FindSdl(e.window.windowID)) {
            w->activeReported = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        }
    }
    Translate(e);
    for (const auto& l : listeners) {
        if (!l->removed) {
            l->fn(e);
        }
    }
}

// Whether the X window with the focus is one of the window's keyboard holders.
bool HeldFor(const WindowObj& w, uint64_t focus) {
    const auto& lenderOf = Sdl().lenderOf;
    const uint64_t own = SdlNativeId(w);
    return focus != 0 && own != 0 && lenderOf && lenderOf(focus) == own;
}

// What SDL does by default for a window in a display mode of its own: the desktop gets
// its mode back while another program has the keyboard.
void MinimiseOnLoss(WindowObj& w) {
    if ((SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) {
        SDL_MinimizeWindow(w.sdl);
    }
}

// True for a focus change that stays between the window and the client's own keyboard
// holders: it is not reported.
bool KeyboardLent(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) {
        return false;
    }
    WindowObj* w = FindSdl(e.window.windowID);
    if (w == nullptr) {
        return false;
    }
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        return std::exchange(w->focusLent, false);
    }
    if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST || w->focusLent) {
        return false;
    }
    if (Sdl().lenderOf && HeldFor(*w, XFocusWindow(*w))) {
        w->focusLent = true;
        return true;
    }
    MinimiseOnLoss(*w);
    return false;
}

void DeliverFocus(uint32_t windowId, bool gained, const Listeners& listeners) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = windowId;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Deliver(e, listeners);
    if (WindowObj* w = FindSdl(windowId); w != nullptr && !gained) {
        MinimiseOnLoss(*w);
    }
}

// The keyboard moves between a window's holders and other programs without the window
// hearing of it from SDL: a holder that gives it to another program (or to nothing)
// deactivates the window now, and one that takes it from another program (the player
// comes back by a click into a page) activates it.
void FollowLentFocus(const Listeners& listeners) {
    if (!Sdl().lenderOf) {
        return;
    }
    std::vector<std::pair<uint32_t, bool>> changes;
    for (const auto& w : State().live) {
        // A window not known to be active asks the server where the focus is once a
        // pass: cheap beside the sleep of an inactive game's pass.
        const bool inactive = !w->activeReported && !w->surface && w->visible;
        if (w->sdl == nullptr || w->destroying || (!w->focusLent && !inactive)) {
            continue;
        }
        const uint64_t focus = XFocusWindow(*w);
        const bool held = HeldFor(*w, focus);
        if (w->focusLent && !held && focus != SdlNativeId(*w)) {
            w->focusLent = false;
            changes.emplace_back(w->sdlId, false);
        } else if (!w->focusLent && held) {
            w->focusLent = true; // SDL reports the window's own gain, when it comes, as lent
            changes.emplace_back(w->sdlId, true);
        }
    }
    for (const auto& [id, gained] : changes) {
        DeliverFocus(id, gained, listeners);
    }
}

} // namespace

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
        if (e.type == SDL_SYSWMEVENT && !XHotKeyEvent(e, e)) {
            continue;
        }
        if (!KeyboardLent(e)) {
            Deliver(e, listeners);
        }
        if (e.type == SDL_TEXTEDITING_EXT) {
            SDL_free(e.editExt.text); // taken off the queue, it is ours to free
        }
    }
    FollowLentFocus(listeners);
}

void SdlSetTitle(WindowObj& w) {
    SDL_SetWindowTitle(w.sdl, GbkToUtf8(w.titleGbk).c_str());
}

bool SdlSetFullScreen(WindowObj& w, bool on) {
    if (on) {
        return w.fullKind != FullScreenKind::Windowed || EnterFullScreen(w);
    }
    if (SDL_SetWindowFullscreen(w.sdl, 0) != 0) {
        State().lastError = SDL_GetError();
        return false;
    }
    SDL_SetWindowSize(w.sdl, w.width, w.height);
    w.fullKind = FullScreenKind::Windowed;
    return true;
}

bool SdlDisplayMode(DisplayMode& out) {
    SDL_DisplayMode mode;
    if (!Sdl().videoUp || SDL_GetCurrentDisplayMode(0, &mode) != 0) {
        return false;
    }
    out = AsDisplayMode(mode);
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

// SDL gives no candidate lists and no conversion-mode switch: the desktop input method
// shows its own candidate window at the rectangle below.
void SdlCancelComposition(WindowObj&) {
    SDL_ClearComposition();
}

void SdlSetTextInputRect(WindowObj& w, int x, int y, int width, int height) {
    int outerW = 0;
    int outerH = 0;
    SDL_GetWindowSize(w.sdl, &outerW, &outerH);
    const SDL_Rect frame = FrameRect(w, outerW, outerH);
    SDL_Rect r{x, y, width, height};
    if (w.width > 0 && w.height > 0 && frame.w > 0 && frame.h > 0) {
        r.x = frame.x + static_cast<int>(static_cast<int64_t>(x) * frame.w / w.width);
        r.y = frame.y + static_cast<int>(static_cast<int64_t>(y) * frame.h / w.height);
    }
    SDL_SetTextInputRect(&r);
}

std::string SdlGetClipboard() {
    if (!Sdl().videoUp || !SDL_HasClipboardText()) {
        return {};
    }
    char* text = SDL_GetClipboardText();
    std::string out = text != nullptr ? text : "";
    SDL_free(text);
    return out;
}

bool SdlSetClipboard(const std::string& utf8) {
    return Sdl().videoUp && SDL_SetClipboardText(utf8.c_str()) == 0;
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

void SetKeyboardHolders(std::function<uint64_t(uint64_t nativeWindow)> lenderOf) {
    win::Sdl().lenderOf = std::move(lenderOf);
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
