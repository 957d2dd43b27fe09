// The notification-area icon: a picture docked into the desktop's system tray, whose
// clicks come back as the mouse message of the icon's callback (WM_USER + 1 in the
// companion): left release, double click (release, double click, release) and right
// release, with the pointer's screen position.
//
// The real tray speaks XEmbed on an X connection of its own: it docks to the owner of
// _NET_SYSTEM_TRAY_S<screen> and again whenever a tray host announces itself (MANAGER).
// Without a host the program runs on and says so once on stderr.
//
// LIMITATIONS: no StatusNotifierItem, so desktops whose tray lacks XEmbed (stock GNOME)
// show no icon; no balloon tips.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::tray {

struct TrayClick {
    uint32_t mouseMessage = 0; // WM_LBUTTONUP, WM_LBUTTONDBLCLK or WM_RBUTTONUP
    int x = 0;                 // the pointer on the screen
    int y = 0;
};

using TrayCallback = std::function<void(const TrayClick&)>;

class ITray {
public:
    virtual ~ITray() = default;
    // Shows the icon (straight 0xAARRGGBB pixels); the callback runs inside Pump.
    virtual bool Add(const uint32_t* argb, int width, int height, TrayCallback callback) = 0;
    virtual void Remove() = 0;
    // Reads what the server sent: clicks, hosts coming and going.
    virtual void Pump() = 0;
    virtual bool IsDocked() const = 0;
};

// Null with a reason when no X display answers.
std::unique_ptr<ITray> OpenTray(std::string* error);

// An icon that lives in memory; tests click it.
class FakeTray : public ITray {
public:
    bool Add(const uint32_t* argb, int width, int height, TrayCallback callback) override {
        added = argb != nullptr && width > 0 && height > 0;
        iconWidth = width;
        iconHeight = height;
        m_callback = std::move(callback);
        return added;
    }
    void Remove() override {
        added = false;
        m_callback = {};
    }
    void Pump() override {
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (const TrayClick& c : pending) {
            if (added && m_callback) {
                m_callback(c);
            }
        }
    }
    bool IsDocked() const override { return added; }
    // Delivered at the next Pump.
    void Click(uint32_t mouseMessage, int x = 0, int y = 0) { m_pending.push_back({mouseMessage, x, y}); }

    bool added = false;
    int iconWidth = 0;
    int iconHeight = 0;

private:
    TrayCallback m_callback;
    std::vector<TrayClick> m_pending;
};

} // namespace plat::tray
