// The client's one top-level window: 800 by 600 of client area, windowed or full screen
// (the display switched to 800 by 600), activation forwarded to the system root, a close
// request deferred while a state loads, Print Screen kept from other programs and left
// to the frame.
#pragma once

#include <cstdint>

#include "platform/input/Cursor.h"
#include "platform/window/Window.h"

class CWindowWnd {
public:
    static constexpr const char* kProductName = "Korvalin";
    static constexpr const char* kEditionText = " (Linux)";

    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // Print Screen with and without Alt, held system-wide: swallowed, the frame takes the
    // screenshot.
    static constexpr int kHotKeyPrintScreen = -2;
    static constexpr int kHotKeyAltPrintScreen = -1;
    static constexpr int64_t kHitTestClient = 1;

    // Creates the window with the configured size and mode; raises when it cannot.
    void Initialize();
    // Switches between windowed and full screen and rewrites config.dat (always). Leaving
    // full screen, or the window going, gives the display its mode back.
    void SetFullScreen(bool on);
    void Destroy();
    bool GetCursorPos(int& x, int& y) const;
    // The client area: the configured size, scaled to the screen in full screen.
    void GetClientSize(int& width, int& height) const {
        width = m_width;
        height = m_height;
    }
    plat::HWND GetHandle() const { return m_hwnd; }

    virtual int64_t WndProc(plat::HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam);

private:
    plat::HWND m_hwnd = nullptr;
    int m_width = 800;
    int m_height = 600;
    plat::HCURSOR m_cursor = nullptr;
};

extern CWindowWnd* g_pWindowWnd;
