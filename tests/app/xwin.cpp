// Finds and drives other programs' windows for the app tests, with plain Xlib.
// Names are read as raw bytes of _NET_WM_NAME, then WM_NAME: xdotool converts WM_NAME
// through Xlib's locale converters without setting a locale, so it misses a title stored
// in the locale's own encoding (SDL's message box under a UTF-8 locale does that).
// Input goes to one window by XSendEvent, so other tests' windows on a shared display
// cannot take it; SDL takes these events as it takes real ones.
//
//   xwin find [-t SEC] [-p PID] [-w PID] [-prefix] NAME
//       prints the id of a viewable window named NAME as soon as there is one;
//       -p: only windows whose _NET_WM_PID is PID; -w: give up once PID has ended.
//   xwin key ID KEYSYM        gives the window the focus, sends a press and a release
//   xwin press ID KEYSYM      the same, the press only (the client samples keys once a
//   xwin release ID KEYSYM    frame: a press and release in one frame goes unseen)
//   xwin type ID TEXT         the focus, then a press and a release per character
//                             (letters and digits), in order
//   xwin click ID X Y         the focus, then a move to (X, Y) inside the window (the
//                             display's pointer too) and a left click there
//   xwin rclick ID X Y        the same with the right button
//   xwin focus ID             gives the window the keyboard focus
//   xwin close ID             sends a close request, as a window manager's close button
//   xwin shot ID FILE         saves what the screen shows over the window as a PNG
//                             picture (windows laid over it included)
//   xwin pixel ID X Y         prints the colour the screen shows at X Y of the window
//                             (rrggbb)
//   xwin geometry ID          prints the window's place and size on the screen: X Y W H
//   xwin fonts                prints the display's font path
//   xwin screen               prints the screen's size now: WxH
//   xwin addmode W H          offers a display mode of W x H (60 Hz) on the first output
//   xwin grab [Alt+]KEYSYM    grabs the key on the root window and lets it go: status 1
//                             when another program holds it
//   xwin hold [Alt+]KEYSYM    grabs it, prints "held" and keeps it until ended
// Status: 0 done, 1 not found by the deadline (default 30 s) or not sent,
// 2 bad usage, 3 the -w process ended first.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while the tree is walked; their errors are expected.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

bool ParseNumber(const char* text, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0' && errno == 0;
}

// A zombie still answers kill(pid, 0): read its state instead.
bool ProcessEnded(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const auto paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z';
}

std::optional<std::string> Property(Display* d, Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    if (format == 8) {
        value = std::string(reinterpret_cast<char*>(data), count);
    } else if (format == 32 && count > 0) {
        value = std::to_string(*reinterpret_cast<unsigned long*>(data));
    }
    XFree(data);
    return value;
}

struct Query {
    std::string name;
    bool prefix = false;
    long pid = 0;
};

bool Matches(Display* d, Window w, const Query& q) {
    auto title = Property(d, w, XInternAtom(d, "_NET_WM_NAME", False));
    if (!title) {
        title = Property(d, w, XA_WM_NAME);
    }
    if (!title || (q.prefix ? title->rfind(q.name, 0) != 0 : *title != q.name)) {
        return false;
    }
    if (q.pid != 0 &&
        Property(d, w, XInternAtom(d, "_NET_WM_PID", False)) != std::to_string(q.pid)) {
        return false;
    }
    XWindowAttributes attributes;
    return XGetWindowAttributes(d, w, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Depth first over the whole tree: a window manager, if any, reparents top-level windows.
Window Find(Display* d, Window parent, const Query& q) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    const std::vector<Window> list(children, children + count);
    if (children != nullptr) {
        XFree(children);
    }
    for (Window w : list) {
        if (Matches(d, w, q)) {
            return w;
        }
        if (Window inner = Find(d, w, q); inner != 0) {
            return inner;
        }
    }
    return 0;
}

bool Viewable(Display* d, Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(d, w, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool Send(Display* d, Window w, long mask, XEvent& event) {
    return XSendEvent(d, w, True, mask, &event) != 0;
}

bool Key(Display* d, Window w, const char* name, bool press, bool release) {
    const KeySym sym = XStringToKeysym(name);
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0;
    if (code == 0) {
        std::fprintf(stderr, "xwin: no key %s\n", name);
        return false;
    }
    // SDL reports keys for the window that has the focus.
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XEvent event{};
    XKeyEvent& key = event.xkey;
    key.display = d;
    key.window = w;
    key.root = DefaultRootWindow(d);
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = code;
    bool sent = true;
    if (press) {
        key.type = KeyPress;
        sent = Send(d, w, KeyPressMask, event);
    }
    if (release) {
        key.type = KeyRelease;
        sent = Send(d, w, KeyReleaseMask, event) && sent;
    }
    return sent;
}

// Each event its own time: SDL takes a release followed by a press of the same key at
// the same time for a held key repeating (a doubled letter would lose its release).
bool Type(Display* d, Window w, const std::string& text) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XEvent event{};
    XKeyEvent& key = event.xkey;
    key.display = d;
    key.window = w;
    key.root = DefaultRootWindow(d);
    key.same_screen = True;
    Time time = 1;
    for (const char c : text) {
        const char name[2] = {c, '\0'};
        const KeySym sym = XStringToKeysym(name);
        key.keycode = sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0;
        if (key.keycode == 0) {
            std::fprintf(stderr, "xwin: no key for '%c'\n", c);
            return false;
        }
        key.type = KeyPress;
        key.time = time++;
        if (!Send(d, w, KeyPressMask, event)) {
            return false;
        }
        key.type = KeyRelease;
        key.time = time++;
        if (!Send(d, w, KeyReleaseMask, event)) {
            return false;
        }
    }
    return true;
}

bool Click(Display* d, Window w, int x, int y, unsigned int which = Button1) {
    // The client takes input only while its window is active.
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    // The display's own pointer goes there too, as a player's would: SDL reads the pointer
    // from the desktop while it is over another window (a web page laid over the client).
    XWarpPointer(d, None, w, 0, 0, 0, 0, x, y);
    // SDL takes the button's place from the last motion, not from the button event.
    XEvent event{};
    XMotionEvent& motion = event.xmotion;
    motion.type = MotionNotify;
    motion.display = d;
    motion.window = w;
    motion.root = DefaultRootWindow(d);
    motion.time = CurrentTime;
    motion.x = x;
    motion.y = y;
    motion.same_screen = True;
    bool sent = Send(d, w, PointerMotionMask, event);
    XEvent press{};
    XButtonEvent& button = press.xbutton;
    button.display = d;
    button.window = w;
    button.root = DefaultRootWindow(d);
    button.time = CurrentTime;
    button.x = x;
    button.y = y;
    button.same_screen = True;
    button.button = which;
    button.type = ButtonPress;
    sent = Send(d, w, ButtonPressMask, press) && sent;
    button.type = ButtonRelease;
    button.state = which == Button3 ? Button3Mask : Button1Mask;
    sent = Send(d, w, ButtonReleaseMask, press) && sent;
    return sent;
}

// Two clicks GAP ms apart, from one start of this program (a second start could take longer
// than the client's double-click time on a loaded machine). The client samples the mouse
// once a frame, so clicks within one frame count as one: the gap is the gesture's own
// timing, longer than a frame and well within the double-click time (500 ms).
bool DoubleClick(Display* d, Window w, int x, int y, int gap) {
    const bool first = Click(d, w, x, y);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap));
    return Click(d, w, x, y) && first;
}

bool Close(Display* d, Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent(d, w, False, NoEventMask, &event) != 0;
}

// The screen over part of the window (x, y, width, height in the window): windows laid
// over it (the client's web pages) show, as a player sees them. Null where that part is not
// wholly on the screen.
XImage* ScreenOver(Display* d, Window w, int x, int y, int width, int height) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes) == 0 || width <= 0 || height <= 0) {
        return nullptr;
    }
    Window child = 0;
    int left = 0;
    int top = 0;
    XTranslateCoordinates(d, w, attributes.root, x, y, &left, &top, &child);
    XWindowAttributes screen;
    XGetWindowAttributes(d, attributes.root, &screen);
    if (left < 0 || top < 0 || left + width > screen.width || top + height > screen.height) {
        std::fprintf(stderr, "xwin: that part of the window is not on the screen\n");
        return nullptr;
    }
    return XGetImage(d, attributes.root, left, top, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), AllPlanes, ZPixmap);
}

unsigned char Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const unsigned long top = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

// Prints the colour the screen shows at (x, y) of the window as rrggbb.
bool Pixel(Display* d, Window w, int x, int y) {
    XImage* image = ScreenOver(d, w, x, y, 1, 1);
    if (image == nullptr) {
        return false;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    std::printf("%02x%02x%02x\n", Channel(pixel, image->red_mask),
                Channel(pixel, image->green_mask), Channel(pixel, image->blue_mask));
    XDestroyImage(image);
    return true;
}

// What the screen shows over the window, written as 8-bit RGB.
bool Shot(Display* d, Window w, const char* file) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes) == 0) {
        return false;
    }
    XImage* image = ScreenOver(d, w, 0, 0, attributes.width, attributes.height);
    if (image == nullptr) {
        std::fprintf(stderr, "xwin: cannot read the window's pixels\n");
        return false;
    }
    const int width = attributes.width;
    const int height = attributes.height;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = Channel(pixel, image->red_mask);
            out[1] = Channel(pixel, image->green_mask);
            out[2] = Channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    if (stbi_write_png(file, width, height, 3, rgb.data(), width * 3) == 0) {
        std::fprintf(stderr, "xwin: cannot write %s\n", file);
        return false;
    }
    return true;
}

bool Geometry(Display* d, Window w) {
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0;
    int y = 0;
    if (XGetWindowAttributes(d, w, &attributes) == 0 ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child)) {
        return false;
    }
    std::printf("%d %d %d %d\n", x, y, attributes.width, attributes.height);
    return true;
}

// A mode of the size at about 60 Hz, offered on the first output (Xvfb's "screen").
bool AddMode(Display* d, unsigned int width, unsigned int height) {
    XRRScreenResources* resources = XRRGetScreenResources(d, DefaultRootWindow(d));
    if (resources == nullptr || resources->noutput == 0) {
        std::fprintf(stderr, "xwin: the display has no output\n");
        return false;
    }
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    XRRModeInfo mode{};
    mode.width = width;
    mode.height = height;
    mode.hSyncStart = width + 40;
    mode.hSyncEnd = width + 168;
    mode.hTotal = width + 256;
    mode.vSyncStart = height + 1;
    mode.vSyncEnd = height + 5;
    mode.vTotal = height + 28;
    mode.dotClock = static_cast<unsigned long>(mode.hTotal) * mode.vTotal * 60;
    mode.name = name.data();
    mode.nameLength = static_cast<unsigned int>(name.size());
    const RRMode id = XRRCreateMode(d, DefaultRootWindow(d), &mode);
    XRRAddOutputMode(d, resources->outputs[0], id);
    XRRFreeScreenResources(resources);
    return true;
}

int g_grabRefusals = 0;

int CountRefusal(Display*, XErrorEvent*) {
    ++g_grabRefusals;
    return 0;
}

// A passive grab of the key with exactly these modifiers; false when another client holds
// it (BadAccess).
bool GrabKey(Display* d, const std::string& combo) {
    const bool alt = combo.rfind("Alt+", 0) == 0;
    const std::string name = alt ? combo.substr(4) : combo;
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0;
    if (code == 0) {
        std::fprintf(stderr, "xwin: no key %s\n", name.c_str());
        return false;
    }
    XSync(d, False);
    g_grabRefusals = 0;
    const XErrorHandler previous = XSetErrorHandler(CountRefusal);
    XGrabKey(d, code, alt ? Mod1Mask : 0, DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    XSetErrorHandler(previous);
    return g_grabRefusals == 0;
}

int Usage() {
    std::fprintf(stderr, "usage: xwin find [-t SEC] [-p PID] [-w PID] [-prefix] NAME\n"
                         "       xwin key|press|release ID KEYSYM |"
                         " type ID TEXT | click|rclick ID X Y | dblclick ID X Y [GAP_MS] |"
                         " focus ID |"
                         " close ID | shot ID FILE | pixel ID X Y | geometry ID | fonts | screen |"
                         " addmode W H | grab|hold [Alt+]KEYSYM\n");
    return 2;
}

} // namespace

// The display's font path, comma-separated, for another server to load the same fonts.
int PrintFontPath() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "xwin: cannot open the display\n");
        return 1;
    }
    int count = 0;
    char** paths = XGetFontPath(d, &count);
    for (int i = 0; i < count; ++i) {
        std::printf("%s%s", i > 0 ? "," : "", paths[i]);
    }
    std::printf("\n");
    XFreeFontPath(paths);
    XCloseDisplay(d);
    return 0;
}

// The display's commands: its screen, its modes and its keys.
int DisplayCommand(const std::vector<std::string>& args) {
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "xwin: cannot open the display\n");
        return 1;
    }
    int status = 1;
    unsigned long width = 0;
    unsigned long height = 0;
    if (args[0] == "screen" && args.size() == 1) {
        std::printf("%dx%d\n", DisplayWidth(d, DefaultScreen(d)),
                    DisplayHeight(d, DefaultScreen(d)));
        status = 0;
    } else if (args[0] == "addmode" && args.size() == 3 && ParseNumber(args[1].c_str(), width) &&
               ParseNumber(args[2].c_str(), height)) {
        status = AddMode(d, static_cast<unsigned>(width), static_cast<unsigned>(height)) ? 0 : 1;
    } else if (args[0] == "grab" && args.size() == 2) {
        status = GrabKey(d, args[1]) ? 0 : 1;
    } else if (args[0] == "hold" && args.size() == 2) {
        if (!GrabKey(d, args[1])) {
            XCloseDisplay(d);
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        for (;;) {
            pause(); // until a signal ends it
        }
    } else {
        status = Usage();
    }
    XSync(d, False);
    XCloseDisplay(d);
    return status;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "fonts") == 0) {
        return PrintFontPath();
    }
    if (argc >= 2) {
        const std::string command = argv[1];
        if (command == "screen" || command == "addmode" || command == "grab" || command == "hold") {
            return DisplayCommand(std::vector<std::string>(argv + 1, argv + argc));
        }
    }
    if (argc < 3) {
        return Usage();
    }
    const std::string command = argv[1];
    double seconds = 30;
    Query query;
    long watched = 0;
    int i = 2;
    for (; i < argc - 1 && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        unsigned long number = 0;
        if (option == "-prefix") {
            query.prefix = true;
        } else if (i + 2 < argc && option == "-t") {
            seconds = std::atof(argv[++i]);
        } else if (i + 2 < argc && (option == "-p" || option == "-w") &&
                   ParseNumber(argv[i + 1], number) && number != 0) {
            ++i;
            (option == "-p" ? query.pid : watched) = static_cast<long>(number);
        } else {
            return Usage();
        }
    }
    const std::vector<std::string> args(argv + i, argv + argc);

    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "xwin: cannot open the display\n");
        return 1;
    }
    if (watched == 0) {
        watched = query.pid;
    }
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));

    int status = 1;
    unsigned long id = 0;
    if (command == "find" && args.size() == 1) {
        query.name = args[0];
        for (;;) {
            if (Window w = Find(d, DefaultRootWindow(d), query); w != 0) {
                std::printf("0x%lx\n", w);
                status = 0;
                break;
            }
            if (watched != 0 && ProcessEnded(watched)) {
                status = 3;
                break;
            }
            if (Clock::now() >= deadline) {
                std::fprintf(stderr, "xwin: no window named %s\n", query.name.c_str());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } else if (args.empty() || !ParseNumber(args[0].c_str(), id) || id == 0) {
        status = Usage();
    } else if (!Viewable(d, id)) {
        std::fprintf(stderr, "xwin: no viewable window 0x%lx\n", id);
    } else if (command == "key" && args.size() == 2) {
        status = Key(d, id, args[1].c_str(), true, true) ? 0 : 1;
    } else if ((command == "press" || command == "release") && args.size() == 2) {
        status = Key(d, id, args[1].c_str(), command == "press", command == "release") ? 0 : 1;
    } else if (command == "click" && args.size() == 3) {
        status = Click(d, id, std::atoi(args[1].c_str()), std::atoi(args[2].c_str())) ? 0 : 1;
    } else if (command == "rclick" && args.size() == 3) {
        const int x = std::atoi(args[1].c_str());
        status = Click(d, id, x, std::atoi(args[2].c_str()), Button3) ? 0 : 1;
    } else if (command == "type" && args.size() == 2) {
        status = Type(d, id, args[1]) ? 0 : 1;
    } else if (command == "focus" && args.size() == 1) {
        status = XSetInputFocus(d, id, RevertToPointerRoot, CurrentTime) != 0 ? 0 : 1;
    } else if (command == "dblclick" && (args.size() == 3 || args.size() == 4)) {
        const int gap = args.size() == 4 ? std::clamp(std::atoi(args[3].c_str()), 0, 450) : 150;
        status = DoubleClick(d, id, std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), gap)
                     ? 0
                     : 1;
    } else if (command == "close" && args.size() == 1) {
        status = Close(d, id) ? 0 : 1;
    } else if (command == "shot" && args.size() == 2) {
        status = Shot(d, id, args[1].c_str()) ? 0 : 1;
    } else if (command == "geometry" && args.size() == 1) {
        status = Geometry(d, id) ? 0 : 1;
    } else if (command == "pixel" && args.size() == 3) {
        status = Pixel(d, id, std::atoi(args[1].c_str()), std::atoi(args[2].c_str())) ? 0 : 1;
    } else {
        status = Usage();
    }
    XSync(d, False);
    XCloseDisplay(d);
    return status;
}
