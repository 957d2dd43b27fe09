// A lost X display ends the client at once. Xlib's own handler calls exit(), whose exit
// handlers and static destructors then run under the client's other threads (input,
// audio, loaders) and can hang for good; nothing is drawn or read without the display.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"
#include "platform/window/WindowSdl.h"

namespace plat {
namespace {

std::atomic<void (*)(const char*)> g_hook{nullptr};

// Xlib calls this on the thread whose request found the connection gone; it must not
// return (Xlib would exit() itself).
int OnDisplayIoError(void*) {
    const char* display = std::getenv("DISPLAY");
    char text[256];
    std::snprintf(text, sizeof(text), "Lost the connection to the display %s",
                  display != nullptr ? display : "");
    // Plain writes: stdio may be locked by a thread that never runs again.
    const std::size_t length = std::strlen(text);
    if (::write(STDERR_FILENO, text, length) >= 0) {
        (void)::write(STDERR_FILENO, "\n", 1);
    }
    if (void (*hook)(const char*) = g_hook.load()) {
        hook(text);
    }
    _exit(1);
}

} // namespace

void SetDisplayLostHook(void (*hook)(const char* text)) {
    g_hook.store(hook);
}

namespace win {

void WatchDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    // SDL loads Xlib itself; only an Xlib already in the process is of interest.
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return;
    }
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (void* set = ::dlsym(xlib, "XSetIOErrorHandler")) {
        reinterpret_cast<SetIoErrorHandler>(set)(&OnDisplayIoError);
    }
    ::dlclose(xlib); // SDL's own reference keeps it loaded
}

} // namespace win
} // namespace plat
