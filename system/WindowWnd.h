// The client's one top-level window: 800 by 600 of client area, activation forwarded to
// the system root, a close request deferred while a state loads.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"

class CWindowWnd {
public:
    static constexpr const char* kProductName = "Korvalin";
    static constexpr const char* kEditionText = " (Linux)";

    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // Creates the window with the configured size and mode; raises when it cannot.
    void Initialize();
    void Destroy();
    bool GetCursorPos(int& x, int& y) const;
    plat::HWND GetHandle() const { return m_hwnd; }

    virtual int64_t WndProc(plat::HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam);

private:
    plat::HWND m_hwnd = nullptr;
};

extern CWindowWnd* g_pWindowWnd;
