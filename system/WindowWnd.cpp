/*
 * Owns the native window from creation to destruction and answers its messages. Initialize hands
 * the new handle to the render system as default device window and claims the hot keys; Destroy
 * takes all of it back before the window goes. WndProc reaches the system root and the state
 * manager through their global pointers, testing them first. A close request ends in Destroy and a
 * posted quit, or in a flag on the state manager while that loads.
 */
#include "system/WindowWnd.h"

#include <string>

#include "platform/text/Gbk.h"
#include "system/ClientConfig.h"
#include "system/LogMgr.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/ZorException.h"

CWindowWnd* g_pWindowWnd = nullptr;

namespace {

// Full screen wants the display's own 800 by 600 mode; without it the window covers the
// desktop's mode, and the failed switch is logged.
void LogWithoutDisplayMode(plat::HWND hwnd, const char* function) {
    if (plat::GetWindowFullScreen(hwnd) != plat::FullScreenKind::DisplayMode) {
        ZOR_LOG(LOG_ERROR, function, "%s", plat::Gbk("切换分辨率失败"));
    }
}

} // namespace

CWindowWnd::CWindowWnd() {
    g_pWindowWnd = this;
}

CWindowWnd::~CWindowWnd() {
    Destroy();
    // Another window may have taken the pointer over since; only its current holder clears it.
    if (g_pWindowWnd == this) {
        g_pWindowWnd = nullptr;
    }
}

void CWindowWnd::Initialize() {
    plat::WindowDesc desc;
    desc.titleGbk = std::string(kProductName) + kEditionText;
    if (g_pClientConfig) {
        desc.width = static_cast<int>(g_pClientConfig->width);
        desc.height = static_cast<int>(g_pClientConfig->height);
        desc.fullScreen = g_pClientConfig->fullScreen != 0;
    }
    // The handler captures this object's address, so the object has to outlive the window. The
    // destructor keeps that rule by calling Destroy.
    m_hwnd = plat::CreateGameWindow(desc, [this](plat::HWND h, uint32_t m, uint64_t w, int64_t l) {
        return WndProc(h, m, w, l);
    });
    if (!m_hwnd) {
        ZOR_RAISE("CWindowWnd::Initialize", "Can't create window!\nError : 0x%08x\n%s", 0u,
                  plat::LastWindowError().c_str());
    }
    m_width = desc.width;
    m_height = desc.height;
    if (desc.fullScreen) {
        LogWithoutDisplayMode(m_hwnd, "CWindowWnd::Initialize");
    }
    CRenderSysD3D::SetDefaultDeviceWindow(m_hwnd);
    m_cursor = plat::LoadArrowCursor(); // needs the window's display
    if (!plat::RegisterHotKey(m_hwnd, kHotKeyPrintScreen, 0, plat::VK_SNAPSHOT)) {
        ZOR_LOG(LOG_ERROR, "CWindowWnd::Initialize", "%s", plat::Gbk("不能注册PrintScreen热键"));
    }
    if (!plat::RegisterHotKey(m_hwnd, kHotKeyAltPrintScreen, plat::MOD_ALT, plat::VK_SNAPSHOT)) {
        ZOR_LOG(LOG_ERROR, "CWindowWnd::Initialize", "%s",
                plat::Gbk("不能注册Alt-PrintScreen热键"));
    }
}

void CWindowWnd::SetFullScreen(bool on) {
    if (!g_pClientConfig) {
        return;
    }
    if (on != (g_pClientConfig->fullScreen != 0)) {
        // Recorded even without a window: Initialize then reads the mode from the configuration.
        g_pClientConfig->fullScreen = on ? 1 : 0;
        if (m_hwnd && !plat::SetWindowFullScreen(m_hwnd, on, m_width, m_height)) {
            ZOR_LOG(LOG_ERROR, "CWindowWnd::SetFullScreen", "%s", plat::Gbk("切换分辨率失败"));
        } else if (m_hwnd && on) {
            LogWithoutDisplayMode(m_hwnd, "CWindowWnd::SetFullScreen");
        }
    }
    g_pClientConfig->WriteConfigFile();
}

void CWindowWnd::Destroy() {
    // Makes a second call harmless: WM_CLOSE destroys the window, and the destructor calls Destroy
    // again later.
    if (m_hwnd) {
        plat::UnregisterHotKey(m_hwnd, kHotKeyPrintScreen);
        plat::UnregisterHotKey(m_hwnd, kHotKeyAltPrintScreen);
        plat::DestroyCursor(m_cursor);
        m_cursor = nullptr;
        CRenderSysD3D::SetDefaultDeviceWindow(nullptr);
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
    case plat::WM_SETCURSOR:
        // The low word of lParam is the hit-test code. Over the client area the game's arrow is
        // set; elsewhere, or while the client is inactive, the default procedure picks the cursor.
        if (g_pSysRoot && g_pSysRoot->IsActive() && (lParam & 0xFFFF) == kHitTestClient) {
            plat::SetCursor(m_cursor);
            return 0;
        }
        return plat::DefWindowProc(hwnd, msg, wParam, lParam);
    case plat::WM_HOTKEY:
        // The ids are negative and wParam is unsigned: -2 widened to 64 bits arrives as
        // 0xFFFFFFFFFFFFFFFE, and the cast to int brings -2 back for the comparison.
        if (static_cast<int>(wParam) == kHotKeyPrintScreen ||
            static_cast<int>(wParam) == kHotKeyAltPrintScreen) {
            return 0;
        }
        return plat::DefWindowProc(hwnd, msg, wParam, lParam);
    default:
        return plat::DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
