/*
 * Turns window messages into calls on the dialog and its controls. Mouse input goes from
 * WindowProc through MouseMessage to the control under the pointer or the one holding the capture,
 * and a control's click comes back through NotifyClicked and Clicked to OnCommand. Keys go to the
 * focused control, except those the dialog handles itself. Each change of appearance ends in
 * Invalidate, which redraws the whole dialog into its memory surface and presents it at once.
 * Controls are held as plain pointers, so they must live as long as the dialog uses them.
 */
#include "companion/SkinDialog.h"

#include <algorithm>

#include "platform/desktop/Desktop.h"

namespace {

// The cast to 16 bits keeps the sign: 0xFFFF becomes -1. Coordinates can be negative when a
// captured mouse is left of or above the window.
int LowX(int64_t l) {
    return static_cast<int16_t>(l & 0xFFFF);
}

int HighY(int64_t l) {
    return static_cast<int16_t>((l >> 16) & 0xFFFF);
}

// The screen's size from the window service's display; 1024 x 768 without one.
void ScreenSize(int& width, int& height) {
    width = 1024;
    height = 768;
    if (plat::IsNullWindowBackend()) {
        return;
    }
    if (auto desktop = plat::desktop::OpenDesktop(nullptr)) {
        desktop->ScreenSize(width, height);
    }
}

} // namespace

// ---- controls ----

void CSkinControl::MoveWindow(int x, int y, int width, int height) {
    m_rect = plat::canvas::Rect{x, y, width, height};
    Invalidate();
}

void CSkinControl::EnableWindow(bool enable) {
    // An unchanged state is skipped because every redraw paints the whole dialog.
    if (m_enabled != enable) {
        m_enabled = enable;
        Invalidate();
    }
}

void CSkinControl::ShowWindow(bool show) {
    if (m_visible != show) {
        m_visible = show;
        Invalidate();
    }
}

// A control that has not been added to a dialog yet has no parent, so its changes show only with a
// later redraw.
void CSkinControl::Invalidate() {
    if (m_parent != nullptr) {
        m_parent->Invalidate();
    }
}

// The right and bottom edges are outside: a control 10 wide takes x from 0 to 9, and one without
// size is never hit.
bool CSkinControl::HitTest(int x, int y) const {
    return x >= 0 && y >= 0 && x < m_rect.w && y < m_rect.h;
}

void CSkinControl::NotifyClicked() {
    if (m_parent != nullptr) {
        m_parent->Clicked(this);
    }
}

// ---- dialogs ----

CSkinDialog::CSkinDialog(int width, int height) : m_width(width), m_height(height) {}

CSkinDialog::~CSkinDialog() {
    if (m_hwnd != nullptr) {
        // The window's procedure captures this object. It is taken off first so that messages
        // raised by the destruction cannot reach a dialog already being torn down.
        plat::SetWindowProc(m_hwnd, plat::WNDPROC{});
        plat::DestroyWindow(m_hwnd);
    }
}

// A second call returns true without running OnInitDialog again, which lets DoModal call this each
// time.
bool CSkinDialog::Create() {
    if (m_hwnd != nullptr) {
        return true;
    }
    plat::SurfaceWindowDesc desc;
    desc.width = m_width;
    desc.height = m_height;
    m_hwnd = plat::CreateSurfaceWindow(desc, [this](plat::HWND, uint32_t msg, uint64_t w, int64_t l) {
        return WindowProc(msg, w, l);
    });
    if (m_hwnd == nullptr) {
        return false;
    }
    m_surface = std::make_unique<plat::canvas::Canvas>(m_width, m_height);
    OnInitDialog();
    Invalidate();
    return true;
}

// Returns -1 when the window cannot be made. On a repeated run the controls keep their state,
// since the window and its setup are not made again.
int CSkinDialog::DoModal() {
    if (!Create()) {
        return -1;
    }
    m_ended = false;
    m_inModal = true;
    ShowWindow(true);
    plat::RaiseWindow(m_hwnd);
    while (!m_ended) {
        plat::MSG msg;
        bool any = false;
        // m_ended is looked at before each message, so whatever is queued after the end of the
        // dialog is left for the outer loop.
        while (!m_ended && plat::PeekMessage(msg)) {
            any = true;
            if (msg.message == plat::WM_QUIT) {
                plat::PostQuitMessage(static_cast<int>(msg.wParam)); // for the outer loop
                EndDialog(IDCANCEL);
                break;
            }
            plat::DispatchMessage(msg);
        }
        if (!any && !m_ended) {
            if (plat::IsNullWindowBackend()) {
                EndDialog(IDCANCEL); // nothing will ever come: tests drive by posting first
                break;
            }
            plat::WaitMessage(10);
        }
    }
    m_inModal = false;
    ShowWindow(false);
    return m_result;
}

// Only records the result and raises the flag. The window stays until DoModal's loop sees the flag
// and hides it.
void CSkinDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
}

void CSkinDialog::ShowWindow(bool show) {
    if (m_hwnd == nullptr) {
        return;
    }
    plat::ShowWindow(m_hwnd, show);
    if (show) {
        Invalidate();
    }
}

bool CSkinDialog::IsWindowVisible() const {
    return m_hwnd != nullptr && plat::IsWindowVisible(m_hwnd);
}

// Sizes of zero or less are ignored. The surface is remade because it must match the window;
// before Create only the numbers are kept, and Create uses them.
void CSkinDialog::SetWindowSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    m_width = width;
    m_height = height;
    if (m_hwnd != nullptr) {
        plat::ResizeWindow(m_hwnd, width, height);
        m_surface = std::make_unique<plat::canvas::Canvas>(width, height);
        Invalidate();
    }
}

void CSkinDialog::MoveWindow(int x, int y) {
    if (m_hwnd != nullptr) {
        plat::MoveWindow(m_hwnd, x, y);
    }
}

void CSkinDialog::CenterWindow(plat::HWND owner) {
    plat::WinRect area{0, 0, 0, 0};
    const bool onOwner = owner != nullptr && plat::GetWindowRect(owner, area);
    if (!onOwner) {
        int w = 0;
        int h = 0;
        ScreenSize(w, h);
        area = plat::WinRect{0, 0, w, h};
    }
    // With an owner from x 100 to 900 and a dialog 400 wide, the left edge is 100 + (800 - 400) /
    // 2 = 300. A dialog larger than the area starts before its edge.
    MoveWindow(area.left + (area.right - area.left - m_width) / 2,
               area.top + (area.bottom - area.top - m_height) / 2);
}

// The order of adding matters: it is the drawing order, the Tab order and, reversed, the order of
// hit-testing. Ids are not checked for duplicates; GetDlgItem finds the first.
void CSkinDialog::AddControl(CSkinControl* control, int id) {
    if (control == nullptr) {
        return;
    }
    control->m_parent = this;
    control->m_id = id;
    m_controls.push_back(control);
}

CSkinControl* CSkinDialog::GetDlgItem(int id) const {
    for (CSkinControl* c : m_controls) {
        if (c->m_id == id) {
            return c;
        }
    }
    return nullptr;
}

// The old control hears of its loss before the new one gains the focus. Null takes the focus from
// all controls.
void CSkinDialog::SetFocus(CSkinControl* control) {
    if (control == m_focus) {
        return;
    }
    if (m_focus != nullptr) {
        m_focus->OnFocus(false);
    }
    m_focus = control;
    if (m_focus != nullptr) {
        m_focus->OnFocus(true);
    }
    Invalidate();
}

void CSkinDialog::Invalidate() {
    // A hidden window draws nothing; showing it draws it again.
    if (m_hwnd == nullptr || m_surface == nullptr || !plat::IsWindowVisible(m_hwnd)) {
        return;
    }
    Render(*m_surface);
    plat::PresentWindow(m_hwnd, m_surface->Pixels(), m_surface->Width(), m_surface->Height(),
                        m_surface->Width());
}

void CSkinDialog::Render(plat::canvas::ICanvas& canvas) {
    canvas.Clear(0);
    OnPaint(canvas);
    for (CSkinControl* c : m_controls) {
        if (c->m_visible) {
            c->Draw(canvas);
        }
    }
}

// A disabled control is still found, so it shields whatever lies beneath it from clicks.
CSkinControl* CSkinDialog::ControlAt(int x, int y) const {
    // The last added lies on top.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        CSkinControl* c = *it;
        if (c->m_visible && c->HitTest(x - c->m_rect.x, y - c->m_rect.y)) {
            return c;
        }
    }
    return nullptr;
}

// Clicks of disabled or hidden controls are dropped here, so OnCommand need not check for them.
void CSkinDialog::Clicked(CSkinControl* control) {
    if (control->m_enabled && control->m_visible) {
        OnCommand(control->m_id);
    }
}

// A press captures the control under it, and that control gets the moves and the release wherever
// the pointer goes. This lets a button see a release outside itself.
void CSkinDialog::MouseMessage(uint32_t msg, int x, int y) {
    CSkinControl* under = ControlAt(x, y);
    CSkinControl* target = m_capture != nullptr ? m_capture : under;
    // The hover stands still during a capture and is brought up to date by the first move after
    // the release.
    if (msg == plat::WM_MOUSEMOVE && m_capture == nullptr && under != m_hover) {
        if (m_hover != nullptr && m_hover->m_enabled) {
            m_hover->OnMouse(plat::WM_MOUSELEAVE, 0, 0);
        }
        m_hover = under;
    }
    if (msg == plat::WM_LBUTTONDOWN || msg == plat::WM_LBUTTONDBLCLK) {
        // A press on the bare surface captures nothing. OnLButtonDown runs first, then a drag may
        // start.
        if (under == nullptr) {
            OnLButtonDown(x, y);
            if (OnHitTest(x, y) == HTCAPTION) {
                plat::BeginWindowDrag(m_hwnd);
            }
            return;
        }
        if (under->TakesFocus() && under->m_enabled) {
            SetFocus(under);
        }
        m_capture = under;
        target = under;
    }
    // Positions are relative to the target, so a captured control can receive values below 0 or
    // beyond its size.
    if (target != nullptr && target->m_enabled) {
        target->OnMouse(msg, x - target->m_rect.x, y - target->m_rect.y);
    }
    // The capture ends only after the control has received the release.
    if (msg == plat::WM_LBUTTONUP) {
        m_capture = nullptr;
    }
}

int64_t CSkinDialog::WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam) {
    switch (msg) {
    case plat::WM_PAINT:
        Invalidate();
        return 0;
    case plat::WM_MOUSEMOVE:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_LBUTTONUP:
        m_mouseKeys = wParam;
        MouseMessage(msg, LowX(lParam), HighY(lParam));
        return 0;
    case plat::WM_MOUSELEAVE:
        if (m_hover != nullptr && m_hover->m_enabled) {
            m_hover->OnMouse(plat::WM_MOUSELEAVE, 0, 0);
        }
        m_hover = nullptr;
        return 0;
    case plat::WM_KEYDOWN:
        if (wParam == plat::VK_ESCAPE) {
            OnCancel();
            return 0;
        }
        if (wParam == plat::VK_RETURN) {
            // A disabled default button makes Enter do nothing; OnOK runs only when no control has
            // the default id.
            if (CSkinControl* def = GetDlgItem(m_defaultId); def != nullptr && def->m_enabled) {
                OnCommand(m_defaultId);
            } else if (def == nullptr) {
                OnOK();
            }
            return 0;
        }
        if (wParam == plat::VK_TAB) {
            // The next control that takes the focus, in the order they were added.
            auto start = std::find(m_controls.begin(), m_controls.end(), m_focus);
            // With the focus on index 2 of 4, the search visits 3, 0, 1 and then 2 itself. Without
            // controls the loop does not run, so the remainder is never taken by zero.
            for (std::size_t i = 1; i <= m_controls.size(); ++i) {
                const std::size_t base = start == m_controls.end() ? 0 : static_cast<std::size_t>(start - m_controls.begin());
                CSkinControl* c = m_controls[(base + i) % m_controls.size()];
                if (c->TakesFocus() && c->m_enabled && c->m_visible) {
                    SetFocus(c);
                    break;
                }
            }
            return 0;
        }
        if (m_focus != nullptr) {
            m_focus->OnKeyboard(msg, wParam, lParam);
        }
        return 0;
    case plat::WM_CHAR:
        // Enter, Escape and Tab came as keys already.
        if (wParam == '\r' || wParam == 0x1B || wParam == '\t') {
            return 0;
        }
        [[fallthrough]];
    case plat::WM_KEYUP:
    case plat::WM_IME_STARTCOMPOSITION:
    case plat::WM_IME_COMPOSITION:
    case plat::WM_IME_ENDCOMPOSITION:
        if (m_focus != nullptr && m_focus->m_enabled) {
            m_focus->OnKeyboard(msg, wParam, lParam);
        }
        return 0;
    case plat::WM_CLOSE:
        OnClose();
        return 0;
    case plat::WM_TIMER:
        OnTimer(static_cast<uint32_t>(wParam));
        return 0;
    case plat::WM_MOVING:
        if (lParam != 0) {
            // lParam carries the address of the rectangle; it is passed by reference so that an
            // override can change the place in it.
            OnMoving(*reinterpret_cast<plat::WinRect*>(lParam));
        }
        return 0;
    default:
        return 0;
    }
}
