// What SDL leaves to X itself, on SDL's own connection: hot keys, placing a full-screen
// window and where the keyboard focus is.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <vector>

#include "platform/window/WindowInternal.h"

namespace plat {
namespace win {
namespace {

// Errors while the grabs are made: another client holds the key (BadAccess).
int g_grabErrors = 0;

int CountGrabError(Display*, XErrorEvent*) {
    ++g_grabErrors;
    return 0;
}

Display* XDisplayOf(const WindowObj& w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w.sdl == nullptr || !SDL_GetWindowWMInfo(w.sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

KeySym KeySymOf(uint32_t vk) {
    return vk == VK_SNAPSHOT ? XK_Print : NoSymbol;
}

unsigned int NumLockMask(Display* d, KeyCode numLock) {
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(d);
    if (map == nullptr) {
        return 0;
    }
    for (int mod = 0; mod < 8 && numLock != 0; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[mod * map->max_keypermod + k] == numLock) {
                mask = 1u << mod;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// A grab matches the modifier state exactly: the same key with Caps Lock or Num Lock on
// is another combination.
std::vector<unsigned int> LockVariants(Display* d, uint32_t modifiers) {
    const unsigned int base = (modifiers & MOD_ALT) != 0 ? Mod1Mask : 0;
    const unsigned int numLock = NumLockMask(d, XKeysymToKeycode(d, XK_Num_Lock));
    std::vector<unsigned int> out = {base, base | LockMask};
    if (numLock != 0 && numLock != LockMask) {
        out.push_back(base | numLock);
        out.push_back(base | numLock | LockMask);
    }
    return out;
}

} // namespace

// A passive grab of the key on the root window: X then reports the key there, wherever
// the focus is (owner events or not), and XHotKeyEvent hands it on.
bool XGrabHotKey(const WindowObj& w, uint32_t modifiers, uint32_t vk) {
    Display* d = XDisplayOf(w);
    const KeySym sym = KeySymOf(vk);
    if (d == nullptr || sym == NoSymbol || (modifiers & ~MOD_ALT) != 0) {
        return false;
    }
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) {
        return false;
    }
    const Window root = DefaultRootWindow(d);
    const std::vector<unsigned int> variants = LockVariants(d, modifiers);
    XSync(d, False); // earlier requests' errors still go to the handler they belong to
    g_grabErrors = 0;
    const XErrorHandler previous = XSetErrorHandler(&CountGrabError);
    for (unsigned int mask : variants) {
        XGrabKey(d, code, mask, root, True, GrabModeAsync, GrabModeAsync);
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    if (g_grabErrors == 0) {
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // the root window's key events
        return true;
    }
    // Only this client's grabs go; the other program keeps its own.
    for (unsigned int mask : variants) {
        XUngrabKey(d, code, mask, root);
    }
    XFlush(d);
    return false;
}

void XUngrabHotKey(const WindowObj& w, uint32_t modifiers, uint32_t vk) {
    Display* d = XDisplayOf(w);
    const KeySym sym = KeySymOf(vk);
    if (d == nullptr || sym == NoSymbol) {
        return;
    }
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) {
        return;
    }
    for (unsigned int mask : LockVariants(d, modifiers)) {
        XUngrabKey(d, code, mask, DefaultRootWindow(d));
    }
    XFlush(d);
}

bool XHotKeyEvent(const SDL_Event& syswm, SDL_Event& out) {
    const SDL_SysWMmsg* msg = syswm.syswm.msg;
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    XEvent x = msg->msg.x11.event;
    if ((x.type != KeyPress && x.type != KeyRelease) || x.xkey.window != x.xkey.root) {
        return false;
    }
    SDL_Window* focus = SDL_GetKeyboardFocus();
    // A page of ours holds the keyboard for a window: the key is that window's.
    for (auto w = State().live.begin(); focus == nullptr && w != State().live.end(); ++w) {
        focus = (*w)->focusLent && !(*w)->destroying ? (*w)->sdl : nullptr;
    }
    if (focus == nullptr || XLookupKeysym(&x.xkey, 0) != XK_Print) {
        return false;
    }
    SDL_Event key{};
    key.key.type = x.type == KeyPress ? SDL_KEYDOWN : SDL_KEYUP;
    key.key.timestamp = SDL_GetTicks();
    key.key.windowID = SDL_GetWindowID(focus);
    key.key.state = x.type == KeyPress ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
    key.key.keysym.sym = SDLK_PRINTSCREEN;
    key.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
    out = key;
    return true;
}

uint64_t XFocusWindow(const WindowObj& w) {
    Display* d = XDisplayOf(w);
    if (d == nullptr) {
        return 0;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == PointerRoot ? 0 : static_cast<uint64_t>(focus);
}

// SDL leaves a full-screen window where and as large as it was until a window manager
// moves it; without one it would stay there.
void XPlaceWindow(const WindowObj& w, int x, int y, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w.sdl == nullptr || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(w.sdl, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, x, y,
                      static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    XFlush(info.info.x11.display);
}

} // namespace win
} // namespace plat
