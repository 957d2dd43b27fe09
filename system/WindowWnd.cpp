#include "system/WindowWnd.h"

#include <string>

#include "system/ClientConfig.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/ZorException.h"

CWindowWnd* g_pWindowWnd = nullptr;

CWindowWnd::CWindowWnd() {
    g_pWindowWnd = this;
}

CWindowWnd::~CWindowWnd() {
    Destroy();
    if (g_pWindowWnd == this) {
        g_pWindowWnd = nullptr;
    }
}

void CWindowWnd::Initialize() {
    plat::WindowDesc desc;
    desc.titleGbk = std::string(kProductName) + kEditionText;
    if (g_pClientConfig) {
        desc.width = g_pClientConfig->width;
        desc.height = g_pClientConfig->height;
        desc.fullScreen = g_pClientConfig->fullScreen;
    }
    m_hwnd = plat::CreateGameWindow(desc, [this](plat::HWND h, uint32_t m, uint64_t w, int64_t l) {
        return WndProc(h, m, w, l);
    });
    if (!m_hwnd) {
        ZOR_RAISE("CWindowWnd::Initialize", "Can't create window!\nError : 0x%08x\n%s", 0u,
                  plat::LastWindowError().c_str());
    }
}

void CWindowWnd::Destroy() {
    if (m_hwnd) {
        plat::DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }
}

bool CWindowWnd::GetCursorPos(int& x, int& y) const {
    return m_hwnd && plat::GetCursorPos(m_hwnd, x, y);
}

int64_t CWindowWnd::WndProc(plat::HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam) {
    switch (msg) {
    case plat::WM_ACTIVATE:
        if (g_pSysRoot) {
            g_pSysRoot->OnActivate(wParam != 0);
        }
        return 0;
    case plat::WM_CLOSE:
        if (g_pStateMgr && g_pStateMgr->IsLoading()) {
            // The frame posts the quit once loading has ended.
            g_pStateMgr->quitPending = 1;
        } else {
            Destroy();
            plat::PostQuitMessage(0);
        }
        return 0;
    case plat::WM_HOTKEY:
        return 0;
    default:
        return plat::DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
