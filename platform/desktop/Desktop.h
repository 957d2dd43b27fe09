// The desktop around the companion: the screen's size and pixels, a flag raised when what
// lies on it changes (the stand-in for a desktop hook's event), and the hand-over message
// that tells every other running companion to step aside.
//
// The real desktop has an X connection of its own. The flag rises for top-level windows
// that are mapped, unmapped, moved, restacked or reparented, for a new root picture
// (_XROOTPMAP_ID) and a new virtual desktop (_NET_CURRENT_DESKTOP); never for windows
// of this process (_NET_WM_PID), the ones given to IgnoreWindow or any other window
// their X connection made (known even once it is gone, as a menu closed at once). The
// hand-over goes as a ClientMessage to the hidden marker window that each companion
// keeps.
//
// LIMITATIONS: X11 only (Wayland gives no capture). Changes inside other programs'
// windows (a video playing, a text typed) raise nothing: there is no global hook.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::desktop {

class IDesktop {
public:
    virtual ~IDesktop() = default;
    virtual bool ScreenSize(int& width, int& height) = 0;
    // The whole screen as opaque 0xFFRRGGBB pixels, top row first.
    virtual bool Capture(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    // A window of ours that the flag does not follow (by its native id).
    virtual void IgnoreWindow(uint64_t id) = 0;
    // Reads what the server sent. The flag stays up until ResetChanged (a manual-reset event).
    virtual bool IsChanged() = 0;
    virtual void ResetChanged() = 0;
    // To every other companion on this display.
    virtual void BroadcastSwitch() = 0;
    // True once for each hand-over message received.
    virtual bool TakeSwitch() = 0;
};

// Null with a reason when no X display answers.
std::unique_ptr<IDesktop> OpenDesktop(std::string* error);

// A desktop in memory: a screen of one colour, flags that tests raise.
class FakeDesktop : public IDesktop {
public:
    bool ScreenSize(int& width, int& height) override {
        width = screenWidth;
        height = screenHeight;
        return true;
    }
    bool Capture(std::vector<uint32_t>& pixels, int& width, int& height) override {
        ++captures;
        width = screenWidth;
        height = screenHeight;
        pixels.assign(static_cast<std::size_t>(width) * height, screenColour);
        return true;
    }
    void IgnoreWindow(uint64_t id) override { ignored.push_back(id); }
    bool IsChanged() override { return changed; }
    void ResetChanged() override { changed = false; }
    void BroadcastSwitch() override { ++broadcasts; }
    bool TakeSwitch() override {
        const bool was = switchPending;
        switchPending = false;
        return was;
    }

    int screenWidth = 1024;
    int screenHeight = 768;
    uint32_t screenColour = 0xFF336699u;
    bool changed = false;
    bool switchPending = false;
    int captures = 0;
    int broadcasts = 0;
    std::vector<uint64_t> ignored;
};

} // namespace plat::desktop
