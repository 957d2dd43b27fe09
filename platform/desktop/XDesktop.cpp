// The desktop on its own X connection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/XErrors.h"

namespace plat::desktop {
namespace {

constexpr const char* kSwitchName = "ZazevavSwitch";

// The server's mask of the id bits a client chooses itself (0 when it cannot be read):
// the bits above it name the client that made a window.
uint32_t ClientIdMask(Display* display) {
    // A short-lived XCB connection to the same display reads the mask from its setup data.
    // xcb_connect returns an object even on failure, hence the error test and the disconnect in
    // both cases.
    xcb_connection_t* c = xcb_connect(DisplayString(display), nullptr);
    uint32_t mask = 0;
    if (xcb_connection_has_error(c) == 0) {
        mask = xcb_get_setup(c)->resource_id_mask;
    }
    xcb_disconnect(c);
    return mask;
}

// Owns its Display. X events are handled only in Pump, which IsChanged, ResetChanged and
// TakeSwitch run first; Handle sorts them into a flag that stays up (m_changed) and a count of
// hand-over messages (m_switches). Nothing runs in the background, so the caller has to poll, and
// the members have no lock of their own.
class XDesktop : public IDesktop {
public:
    explicit XDesktop(Display* display) : m_x(display) {
        // Comes before the first request, because Xlib's default handler ends the process on an X
        // error, and other programs' windows can vanish between two calls.
        xerr::Guard(m_x);
        m_root = DefaultRootWindow(m_x);
        m_switch = XInternAtom(m_x, kSwitchName, False);
        m_pid = XInternAtom(m_x, "_NET_WM_PID", False);
        m_rootPicture = XInternAtom(m_x, "_XROOTPMAP_ID", False);
        m_currentDesktop = XInternAtom(m_x, "_NET_CURRENT_DESKTOP", False);
        m_idMask = ClientIdMask(m_x);
        // The marker: never mapped, found by its property, addressed by the hand-over.
        XSetWindowAttributes attrs{};
        attrs.event_mask = StructureNotifyMask;
        // It must be a direct child of the root, as BroadcastSwitch looks no deeper.
        m_marker = XCreateWindow(m_x, m_root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attrs);
        // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
        const long pid = static_cast<long>(getpid());
        XChangeProperty(m_x, m_marker, m_switch, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XSelectInput(m_x, m_root, SubstructureNotifyMask | PropertyChangeMask);
        XSync(m_x, False);
    }

    ~XDesktop() override {
        XDestroyWindow(m_x, m_marker);
        // Brings in any error of the destroy request before the guard is lifted.
        XSync(m_x, False);
        xerr::Unguard(m_x);
        XCloseDisplay(m_x);
    }

    bool ScreenSize(int& width, int& height) override {
        width = DisplayWidth(m_x, DefaultScreen(m_x));
        height = DisplayHeight(m_x, DefaultScreen(m_x));
        return width > 0 && height > 0;
    }

    bool Capture(std::vector<uint32_t>& pixels, int& width, int& height) override {
        if (!ScreenSize(width, height)) {
            return false;
        }
        XImage* image = XGetImage(m_x, m_root, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        pixels.resize(static_cast<std::size_t>(width) * height);
        // In this layout a pixel is already 0xRRGGBB in a 32-bit word, so rows can be read
        // directly. Others, such as a 16-bit screen, take the slower XGetPixel path.
        const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                            image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                            image->byte_order == LSBFirst;
        for (int y = 0; y < height; ++y) {
            uint32_t* out = &pixels[static_cast<std::size_t>(y) * width];
            if (direct) {
                const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
                for (int x = 0; x < width; ++x) {
                    // The top byte is no part of the colour masks and may hold anything, so full
                    // alpha replaces it.
                    out[x] = 0xFF000000u | (row[x] & 0xFFFFFFu);
                }
                continue;
            }
            for (int x = 0; x < width; ++x) {
                out[x] = 0xFF000000u | FromMasks(image, XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
        return true;
    }

    void IgnoreWindow(uint64_t id) override {
        if (id != 0) {
            m_ignored.push_back(static_cast<Window>(id));
            if (m_idMask != 0) {
                // Keeps just the maker's part of the id: with a mask of 0x1FFFFF, window 0x2400007
                // gives 0x2400000, and the other windows of that connection then match in IsOurs.
                m_ourMakers.push_back(static_cast<Window>(id) & ~Window{m_idMask});
            }
        }
    }

    bool IsChanged() override {
        Pump();
        return m_changed;
    }

    void ResetChanged() override {
        // Events that have already arrived are read before the flag drops; otherwise they would
        // raise it again at the next IsChanged. Hand-over messages among them are counted, not
        // lost.
        Pump();
        m_changed = false;
    }

    void BroadcastSwitch() override {
        Window rootOut = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_x, m_root, &rootOut, &parent, &children, &count)) {
            return;
        }
        for (unsigned i = 0; i < count; ++i) {
            // A window that has the property counts as a companion's marker, whatever the value.
            // Our own is left out, or we would tell ourselves to step aside.
            if (children[i] == m_marker || !HasProperty(children[i], m_switch)) {
                continue;
            }
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = children[i];
            e.xclient.message_type = m_switch;
            e.xclient.format = 32;
            // With an empty event mask the server sends the message to the client that created the
            // window, whatever events it selected.
            XSendEvent(m_x, children[i], False, NoEventMask, &e);
        }
        if (children != nullptr) {
            XFree(children);
        }
        XSync(m_x, False); // a marker gone meanwhile is a guarded error, nothing more
    }

    bool TakeSwitch() override {
        Pump();
        if (m_switches == 0) {
            return false;
        }
        --m_switches;
        return true;
    }

private:
    // Scales one channel to 0..255. For mask 0xF800 and value 0x8000 the shift is 11 and max 31,
    // so 16 * 255 / 31 = 131. A zero mask is turned away first, since the search for its lowest
    // set bit would not end.
    static uint32_t Channel(unsigned long value, unsigned long mask) {
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        const unsigned long max = mask >> shift;
        return static_cast<uint32_t>(((value & mask) >> shift) * 255 / max);
    }

    static uint32_t FromMasks(const XImage* image, unsigned long value) {
        return Channel(value, image->red_mask) << 16 | Channel(value, image->green_mask) << 8 |
               Channel(value, image->blue_mask);
    }

    bool HasProperty(Window w, Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int rc = XGetWindowProperty(m_x, w, property, 0, 1, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
        if (data != nullptr) {
            XFree(data);
        }
        // For a missing property the call still returns Success, with type None, so both are
        // tested.
        return rc == Success && type != None;
    }

    // Made by the connection of a window given to IgnoreWindow (the program's windows
    // share one), or carrying this process's id; a window gone by now can only be known
    // by its maker.
    bool IsOurs(Window w) {
        // The tests on ids come first: they need no round trip to the server and still work for a
        // window that is gone.
        if (w == m_marker || std::find(m_ignored.begin(), m_ignored.end(), w) != m_ignored.end()) {
            return true;
        }
        if (m_idMask != 0 && std::find(m_ourMakers.begin(), m_ourMakers.end(),
                                       w & ~Window{m_idMask}) != m_ourMakers.end()) {
            return true;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool ours = false;
        if (XGetWindowProperty(m_x, w, m_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr && count == 1 && format == 32) {
            ours = *reinterpret_cast<const long*>(data) == static_cast<long>(getpid());
        }
        if (data != nullptr) {
            XFree(data);
        }
        return ours;
    }

    bool IsOnScreen(Window w) {
        XWindowAttributes attrs;
        // IsViewable means that the window and its ancestors are all mapped. A window already gone
        // counts as not on screen.
        return XGetWindowAttributes(m_x, w, &attrs) != 0 && attrs.map_state == IsViewable;
    }

    void Pump() {
        while (XPending(m_x) > 0) {
            XEvent e;
            XNextEvent(m_x, &e);
            Handle(e);
        }
        // A window can be gone by the time IsOurs or IsOnScreen asks about it, so errors are
        // expected here and their count is dropped.
        xerr::TakeErrorCount(m_x);
    }

    void Handle(const XEvent& e) {
        switch (e.type) {
        case MapNotify:
            Note(e.xmap.window, false);
            break;
        case UnmapNotify:
            // No viewable test: the window is off the screen by now. Destroying a mapped window
            // unmaps it first, so DestroyNotify needs no case.
            Note(e.xunmap.window, false);
            break;
        case ConfigureNotify:
            // The marker selects structure events of its own; only those reported through the root
            // count. A hidden window that moves changes nothing on the screen, hence the viewable
            // test.
            if (e.xconfigure.event == m_root) {
                Note(e.xconfigure.window, true);
            }
            break;
        case CirculateNotify:
            Note(e.xcirculate.window, false);
            break;
        case ReparentNotify:
            Note(e.xreparent.window, false);
            break;
        case PropertyNotify:
            if (e.xproperty.window == m_root &&
                (e.xproperty.atom == m_rootPicture || e.xproperty.atom == m_currentDesktop)) {
                m_changed = true;
            }
            break;
        case ClientMessage:
            if (e.xclient.window == m_marker && e.xclient.message_type == m_switch) {
                ++m_switches;
            }
            break;
        default:
            break;
        }
    }

    // A foreign window gone by now changed the desktop all the same.
    void Note(Window w, bool onlyWhenViewable) {
        // Once the flag is up no event can change it, and stopping here saves queries to the
        // server.
        if (m_changed || IsOurs(w)) {
            return;
        }
        if (onlyWhenViewable && !IsOnScreen(w)) {
            return;
        }
        m_changed = true;
    }

    Display* m_x;
    Window m_root = 0;
    Window m_marker = 0;
    Atom m_switch = 0;
    Atom m_pid = 0;
    Atom m_rootPicture = 0;
    Atom m_currentDesktop = 0;
    std::vector<Window> m_ignored;
    uint32_t m_idMask = 0;
    // The id bits above the mask of the connections that made m_ignored's windows.
    std::vector<Window> m_ourMakers;
    bool m_changed = false;
    // A count, not a flag: two messages make TakeSwitch true twice.
    int m_switches = 0;
};

} // namespace

std::unique_ptr<IDesktop> OpenDesktop(std::string* error) {
    // A null name makes Xlib use the DISPLAY variable, hence its value in the message.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        if (error != nullptr) {
            const char* name = std::getenv("DISPLAY");
            *error = std::string("cannot open the X display ") + (name != nullptr ? name : "(DISPLAY unset)");
        }
        return nullptr;
    }
    return std::make_unique<XDesktop>(display);
}

} // namespace plat::desktop
