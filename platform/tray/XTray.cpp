// The XEmbed tray icon on its own X connection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/XErrors.h"
#include "platform/tray/Tray.h"

namespace plat::tray {
namespace {

constexpr long kRequestDock = 0;
constexpr long kXembedMapped = 1;
constexpr Time kDoubleClickMs = 500;
constexpr uint32_t kLeftUp = 0x0202;
constexpr uint32_t kLeftDouble = 0x0203;
constexpr uint32_t kRightUp = 0x0205;

// Keeps one icon window and moves it between hosts. Add records what the program wants and docks
// if a host is there; after that, Pump feeds server events to Handle, which docks again, redraws
// or fires the callback. The object has no locking, so its calls belong on one thread.
class XTray : public ITray {
public:
    // Takes over the connection, which the destructor closes. The guard goes first because Xlib's
    // default error handler ends the process, and a host window can vanish at any moment.
    explicit XTray(Display* display) : m_x(display) {
        xerr::Guard(m_x);
        m_root = DefaultRootWindow(m_x);
        // Each screen has its own tray selection: screen 0 gives _NET_SYSTEM_TRAY_S0.
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(m_x));
        m_selection = XInternAtom(m_x, selection.c_str(), False);
        m_opcode = XInternAtom(m_x, "_NET_SYSTEM_TRAY_OPCODE", False);
        m_manager = XInternAtom(m_x, "MANAGER", False);
        m_xembedInfo = XInternAtom(m_x, "_XEMBED_INFO", False);
        // Hosts announce themselves to the root's structure listeners.
        XSelectInput(m_x, m_root, StructureNotifyMask);
    }

    ~XTray() override {
        // Must run while the connection is still open, since it destroys the icon window.
        Remove();
        xerr::Unguard(m_x);
        XCloseDisplay(m_x);
    }

    bool Add(const uint32_t* argb, int width, int height, TrayCallback callback) override {
        if (argb == nullptr || width <= 0 || height <= 0) {
            return false;
        }
        // Copied because Draw needs the pixels at every later Expose. The cast makes the product
        // size_t, so it can't overflow an int.
        m_pixels.assign(argb, argb + static_cast<std::size_t>(width) * height);
        m_width = width;
        m_height = height;
        m_callback = std::move(callback);
        m_added = true;
        // A host that is already running won't announce itself again, so its selection is looked
        // up here. Without an owner Add still returns true, and the MANAGER message docks the icon
        // later.
        const Window owner = XGetSelectionOwner(m_x, m_selection);
        if (owner == None) {
            if (!m_saidNoHost) {
                std::fprintf(stderr, "No system tray with XEmbed on this display: the icon waits for one.\n");
                m_saidNoHost = true;
            }
        } else {
            Dock(owner);
        }
        XFlush(m_x);
        return true;
    }

    void Remove() override {
        if (m_icon != None) {
            XDestroyWindow(m_x, m_icon);
            // Cleared at once, so events still queued for the old window no longer match it in
            // Handle.
            m_icon = None;
            XSync(m_x, False);
        }
        m_added = false;
        m_docked = false;
        m_host = None;
        m_callback = {};
    }

    void Pump() override {
        // Stops as soon as no event is waiting, so Pump doesn't block for new ones. Callbacks run
        // inside this loop.
        while (XPending(m_x) > 0) {
            XEvent e;
            XNextEvent(m_x, &e);
            Handle(e);
        }
        xerr::TakeErrorCount(m_x);
    }

    bool IsDocked() const override { return m_docked; }

private:
    void MakeIcon() {
        XSetWindowAttributes attrs{};
        attrs.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
        // The host's background becomes the window's own, so XClearWindow in Draw restores it
        // beneath the transparent pixels.
        attrs.background_pixmap = ParentRelative;
        m_icon = XCreateWindow(m_x, m_root, 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attrs);
        // Xlib takes format 32 data as an array of long, even where long has 64 bits. The mapped
        // flag asks the host to show the window; this class never maps it itself.
        const long info[2] = {0, kXembedMapped};
        XChangeProperty(m_x, m_icon, m_xembedInfo, m_xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        XStoreName(m_x, m_icon, "Zazevav");
    }

    void Dock(Window host) {
        if (m_icon == None) {
            MakeIcon();
        }
        m_host = host;
        // Sending the request proves nothing yet: the flag turns true only when ReparentNotify
        // shows that the host took the window.
        m_docked = false;
        // Told when the host goes; a host gone already is a guarded error.
        XSelectInput(m_x, host, StructureNotifyMask);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = host;
        e.xclient.message_type = m_opcode;
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = kRequestDock;
        e.xclient.data.l[2] = static_cast<long>(m_icon);
        XSendEvent(m_x, host, False, NoEventMask, &e);
        XSync(m_x, False);
    }

    void Handle(const XEvent& e) {
        switch (e.type) {
        case ClientMessage:
            // Other selection managers send MANAGER too, so the message must name this screen's
            // tray selection. Its third value is the new host's window.
            if (e.xclient.window == m_root && e.xclient.message_type == m_manager &&
                static_cast<Atom>(e.xclient.data.l[1]) == m_selection && m_added) {
                Dock(static_cast<Window>(e.xclient.data.l[2]));
            }
            break;
        case ReparentNotify:
            if (e.xreparent.window == m_icon) {
                // A new parent other than the root means a host has embedded the icon; a return to
                // the root means it was let go.
                m_docked = e.xreparent.parent != m_root;
            }
            break;
        case DestroyNotify:
            if (e.xdestroywindow.window == m_host) {
                m_host = None;
                m_docked = false;
            } else if (e.xdestroywindow.window == m_icon) {
                m_icon = None; // went with its host; made anew at the next dock
                m_docked = false;
            }
            break;
        case Expose:
            // Expose events come in runs, and count 0 marks the last, so one run causes one
            // redraw.
            if (e.xexpose.window == m_icon && e.xexpose.count == 0) {
                Draw();
            }
            break;
        case ButtonPress:
            if (e.xbutton.window == m_icon && e.xbutton.button != Button1) {
                m_lastPress = 0; // a double click is two presses of the same button
            } else if (e.xbutton.window == m_icon) {
                // Presses at 1000 and 1400 ms are 400 apart and make a double click. The stored
                // time then drops to 0, so a third press at 1700 starts a new pair instead of a
                // second double click.
                const bool twice = m_lastPress != 0 && e.xbutton.time - m_lastPress <= kDoubleClickMs;
                m_lastPress = twice ? 0 : e.xbutton.time;
                if (twice) {
                    Fire(kLeftDouble, e.xbutton.x_root, e.xbutton.y_root);
                }
            }
            break;
        case ButtonRelease:
            if (e.xbutton.window == m_icon) {
                if (e.xbutton.button == Button1) {
                    Fire(kLeftUp, e.xbutton.x_root, e.xbutton.y_root);
                } else if (e.xbutton.button == Button3) {
                    Fire(kRightUp, e.xbutton.x_root, e.xbutton.y_root);
                }
            }
            break;
        default:
            break;
        }
    }

    void Fire(uint32_t message, int x, int y) {
        if (m_callback) {
            // Remove empties m_callback, which would destroy the function while it is still
            // running; the copy keeps it alive until it returns.
            const TrayCallback callback = m_callback; // it may remove the icon
            callback(TrayClick{message, x, y});
        }
    }

    // The picture centred in whatever size the host gave, pixels of half cover or more
    // over the host's own background.
    void Draw() {
        XWindowAttributes attrs;
        // The query also fails when the window has already gone with its host.
        if (m_icon == None || !XGetWindowAttributes(m_x, m_icon, &attrs)) {
            return;
        }
        XClearWindow(m_x, m_icon);
        // A 24-pixel window and a 16-pixel picture give an offset of 4. In a smaller window the
        // offset is negative and the server clips the edges.
        const int ox = (attrs.width - m_width) / 2;
        const int oy = (attrs.height - m_height) / 2;
        GC gc = XCreateGC(m_x, m_icon, 0, nullptr);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const uint32_t p = m_pixels[static_cast<std::size_t>(y) * m_width + x];
                // There is no blending: alpha 0x7F is left out and 0x80 is drawn fully opaque.
                if ((p >> 24) < 0x80) {
                    continue;
                }
                XSetForeground(m_x, gc, p & 0xFFFFFFu);
                XDrawPoint(m_x, m_icon, gc, ox + x, oy + y);
            }
        }
        XFreeGC(m_x, gc);
        XFlush(m_x);
    }

    Display* m_x;
    Window m_root = None;
    Window m_icon = None;
    Window m_host = None;
    Atom m_selection = None;
    Atom m_opcode = None;
    Atom m_manager = None;
    Atom m_xembedInfo = None;
    std::vector<uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    TrayCallback m_callback;
    // What the program asked for; m_docked is what a host has granted. An icon can be added for a
    // long time without being docked.
    bool m_added = false;
    bool m_docked = false;
    bool m_saidNoHost = false;
    // Server time of the last unpaired left press, or 0 for none.
    Time m_lastPress = 0;
};

} // namespace

std::unique_ptr<ITray> OpenTray(std::string* error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        if (error != nullptr) {
            const char* name = std::getenv("DISPLAY");
            *error = std::string("cannot open the X display ") + (name != nullptr ? name : "(DISPLAY unset)");
        }
        return nullptr;
    }
    return std::make_unique<XTray>(display);
}

} // namespace plat::tray
