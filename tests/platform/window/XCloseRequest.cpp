/*
 * Sends a window the close request that a window manager's close button would, and flushes SDL's
 * own X connection. The Xlib functions are looked up at run time, so a machine without libX11 gets
 * an error text and false rather than a failed start. SendDeleteWindow takes the X id from SDL and
 * passes it to SendDeleteWindowId, which opens and closes a second connection for the one event.
 * Call SyncWithServer after it, so that the event is waiting in SDL's queue.
 */
#include "XCloseRequest.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace {

// libX11 comes with SDL but is not linked into the tests; its calls are looked up.
struct Xlib {
    // A failed load leaves lib null and Get then returns null for each name, so callers need to
    // test just the function pointers.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    ~Xlib() {
        if (lib != nullptr) {
            dlclose(lib);
        }
    }
    template <typename F> F Get(const char* name) const {
        return lib != nullptr ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
};

// SDL's own X11 connection and window for window.
bool X11Of(SDL_Window* window, SDL_SysWMinfo& info, std::string& error) {
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        return false;
    }
    return true;
}

} // namespace

bool SendDeleteWindow(SDL_Window* window, std::string& error) {
    SDL_SysWMinfo info;
    return X11Of(window, info, error) && SendDeleteWindowId(info.info.x11.window, error);
}

bool SendDeleteWindowId(unsigned long xid, std::string& error) {
    // Keeps the library loaded until the function returns, so the looked-up pointers stay valid
    // through closeDisplay.
    const Xlib x;
    const auto openDisplay = x.Get<Display* (*)(const char*)>("XOpenDisplay");
    const auto internAtom = x.Get<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    const auto sendEvent = x.Get<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    const auto sync = x.Get<int (*)(Display*, Bool)>("XSync");
    const auto closeDisplay = x.Get<int (*)(Display*)>("XCloseDisplay");
    if (!openDisplay || !internAtom || !sendEvent || !sync || !closeDisplay) {
        error = "libX11 not available";
        return false;
    }
    Display* display = openDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot open the display";
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(xid);
    event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever that client has selected.
    const Status sent = sendEvent(display, static_cast<Window>(xid), False, NoEventMask, &event);
    // Sending merely buffers the request; the round trip makes sure the server has handled it
    // before the connection closes.
    sync(display, False);
    closeDisplay(display);
    if (sent == 0) {
        error = "XSendEvent failed";
        return false;
    }
    return true;
}

bool SyncWithServer(SDL_Window* window, std::string& error) {
    SDL_SysWMinfo info;
    if (!X11Of(window, info, error)) {
        return false;
    }
    const Xlib x;
    const auto sync = x.Get<int (*)(Display*, Bool)>("XSync");
    if (!sync) {
        error = "libX11 not available";
        return false;
    }
    // False keeps the events already queued; True would discard them, the close request included.
    sync(info.info.x11.display, False);
    return true;
}
