// Full screen and the display's modes, for both backends.
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace plat {
namespace win {

// Returns an index into offered, or -1 when no mode has this size at the desktop's colour depth.
// The desktop's refresh rate wins; otherwise the first fitting mode does. With a 60 Hz desktop and
// fitting modes at 75, 60 and 50 Hz the result is 1; without the 60 Hz one it is 0.
int PickDisplayMode(const std::vector<DisplayMode>& offered, const DisplayMode& desktop, int width,
                    int height) {
    int found = -1;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const DisplayMode& m = offered[i];
        if (m.width != width || m.height != height || m.bitsPerPixel != desktop.bitsPerPixel) {
            continue;
        }
        if (m.refreshRate == desktop.refreshRate) {
            return static_cast<int>(i);
        }
        if (found < 0) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Imitates a full screen switch in memory.
void NullSetFullScreen(WindowObj& w, bool on) {
    Windows& state = State();
    if (!on) {
        // Only a window that switched the mode puts it back; one that merely covers the desktop
        // leaves nullSwitched alone.
        if (w.fullKind == FullScreenKind::DisplayMode) {
            state.nullSwitched = DisplayMode{};
        }
        w.fullKind = FullScreenKind::Windowed;
        return;
    }
    if (w.fullKind != FullScreenKind::Windowed) {
        return;
    }
    // The first null mode counts as the desktop's own. With an empty list, or no mode of the
    // window's size, the window covers the desktop and no mode changes.
    const int pick = state.nullModes.empty()
                         ? -1
                         : PickDisplayMode(state.nullModes, state.nullModes[0], w.width, w.height);
    if (pick < 0) {
        w.fullKind = FullScreenKind::Desktop;
        return;
    }
    state.nullSwitched = state.nullModes[static_cast<std::size_t>(pick)];
    w.fullKind = FullScreenKind::DisplayMode;
}

} // namespace win

bool SetWindowFullScreen(HWND hwnd, bool on, int width, int height) {
    WindowObj* w = win::Find(hwnd);
    // The size must be positive when leaving full screen too, as it becomes the window's size
    // either way.
    if (w == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // Set before the switch, because NullSetFullScreen picks the mode by the window's size.
    w->width = width;
    w->height = height;
    if (w->sdl != nullptr) {
        if (!win::SdlSetFullScreen(*w, on)) {
            return false;
        }
    } else {
        win::NullSetFullScreen(*w, on);
    }
    w->fullScreen = on;
    return true;
}

FullScreenKind GetWindowFullScreen(HWND hwnd) {
    const WindowObj* w = win::Find(hwnd);
    return w != nullptr ? w->fullKind : FullScreenKind::Windowed;
}

bool GetDisplayMode(DisplayMode& out) {
    const win::Windows& state = win::State();
    if (!state.nullBackend) {
        return win::SdlDisplayMode(out);
    }
    // A width of 0 means no window has switched the null display, so the desktop's mode is
    // reported below.
    if (state.nullSwitched.width != 0) {
        out = state.nullSwitched;
        return true;
    }
    if (state.nullModes.empty()) {
        return false;
    }
    out = state.nullModes[0];
    return true;
}

void SetNullDisplayModes(std::vector<DisplayMode> modes) {
    win::State().nullModes = std::move(modes);
}

} // namespace plat
