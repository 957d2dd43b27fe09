/*
 * Counts X errors per guarded connection and keeps them from ending the process. Guard installs
 * one process-wide handler and lists the display; the handler adds to the matching entry, or else
 * reports the error or passes it to the earlier handler. TakeErrorCount reads and clears a count,
 * and Unguard drops the entry. One mutex covers the list and the saved handler.
 */
#include "platform/desktop/XErrors.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace plat::xerr {
namespace {

struct Guarded {
    Display* display = nullptr;
    int errors = 0;
};

struct Registry {
    std::mutex lock;
    std::vector<Guarded> list;
    XErrorHandler previous = nullptr;
    bool installed = false;
};

Registry& R() {
    static Registry registry;
    return registry;
}

int OnXError(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        for (Guarded& g : R().list) {
            if (g.display == display) {
                ++g.errors;
                return 0;
            }
        }
        // Copied under the lock but called after its release, so a handler that calls Guard or
        // Unguard does not deadlock.
        previous = R().previous;
    }
    // Xlib's own handler ends the process; a request on a window that went meanwhile (any
    // connection's: menus and boxes come and go) is no reason to.
    if (previous == nullptr || event->error_code == BadWindow) {
        char text[128] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        std::fprintf(stderr, "X error: %s (request %d, resource 0x%lx)\n", text,
                     event->request_code, event->resourceid);
        return 0;
    }
    return previous(display, event);
}

} // namespace

void Guard(Display* display) {
    std::lock_guard<std::mutex> hold(R().lock);
    if (!R().installed) {
        // Swapped in once: a second call would return OnXError itself as the previous handler, and
        // forwarding would recurse without end.
        R().previous = XSetErrorHandler(&OnXError);
        R().installed = true;
    }
    R().list.push_back(Guarded{display, 0});
}

void Unguard(Display* display) {
    std::lock_guard<std::mutex> hold(R().lock);
    auto& list = R().list;
    list.erase(std::remove_if(list.begin(), list.end(), [display](const Guarded& g) { return g.display == display; }),
               list.end());
}

int TakeErrorCount(Display* display) {
    std::lock_guard<std::mutex> hold(R().lock);
    for (Guarded& g : R().list) {
        if (g.display == display) {
            // Xlib delivers errors late: without an XSync first, those of recent requests may
            // still be missing here.
            const int n = g.errors;
            g.errors = 0;
            return n;
        }
    }
    return 0;
}

} // namespace plat::xerr
