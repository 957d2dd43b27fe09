// A system-tray host for tests: owns _NET_SYSTEM_TRAY_S0 on a connection of its own,
// announces itself (MANAGER) and docks icons the XEmbed way (reparented into its window,
// kept in its save-set so that they outlive it).
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace test {

class TrayHost {
public:
    // A bar of 200 x 40 at (x, y).
    explicit TrayHost(int x = 0, int y = 0);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool Ok() const { return m_x != nullptr; }
    // Handles dock requests.
    void Pump();
    const std::vector<Window>& Icons() const { return m_icons; }
    // The first icon's centre on the screen.
    bool IconCentre(int& x, int& y);
    // Goes away as a host process does: its connection closes.
    void Leave();

private:
    Display* m_x = nullptr;
    Window m_bar = 0;
    int m_left;
    int m_top;
    std::vector<Window> m_icons;
};

} // namespace test
