// The companion's small window kit. A skinned dialog is a borderless surface window of its
// own size that paints its background picture itself; its child controls are drawn on
// the dialog's surface and hit-tested in place of child windows. Enter runs the default
// button, Escape cancels; a press where the dialog answers HTCAPTION drags it. DoModal
// runs a nested message loop (timers keep running); modeless dialogs are created once
// and hidden, never closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/window/Window.h"

class CSkinDialog;

// Hit-test answers of a dialog.
constexpr int64_t HTCAPTION = 2;
// Results of the base's OK and cancel.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// WM_COMMAND's codes as the dialogs receive them: the control's id in wParam.
constexpr uint32_t WM_COMMAND = 0x0111;

class CSkinControl {
public:
    virtual ~CSkinControl() = default;

    int GetId() const { return m_id; }
    const plat::canvas::Rect& GetRect() const { return m_rect; }
    void MoveWindow(int x, int y, int width, int height);
    bool IsEnabled() const { return m_enabled; }
    void EnableWindow(bool enable);
    bool IsVisible() const { return m_visible; }
    void ShowWindow(bool show);
    // Redraws the dialog it sits on.
    void Invalidate();
    CSkinDialog* GetParent() const { return m_parent; }

    // In the control's own coordinates.
    virtual bool HitTest(int x, int y) const;
    virtual void Draw(plat::canvas::ICanvas& canvas) = 0;
    // Mouse messages (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEMOVE,
    // WM_MOUSELEAVE) in control coordinates, while enabled.
    virtual void OnMouse(uint32_t msg, int x, int y) {
        (void)msg;
        (void)x;
        (void)y;
    }
    // Keys, characters and input-method messages, while the control has the focus.
    virtual bool TakesFocus() const { return false; }
    virtual void OnKeyboard(uint32_t msg, uint64_t wParam, int64_t lParam) {
        (void)msg;
        (void)wParam;
        (void)lParam;
    }
    virtual void OnFocus(bool focused) { (void)focused; }

protected:
    // Tells the dialog that the control was clicked (BN_CLICKED).
    void NotifyClicked();

private:
    friend class CSkinDialog;
    CSkinDialog* m_parent = nullptr;
    int m_id = 0;
    plat::canvas::Rect m_rect;
    bool m_enabled = true;
    bool m_visible = true;
};

class CSkinDialog {
public:
    CSkinDialog(int width, int height);
    virtual ~CSkinDialog();
    CSkinDialog(const CSkinDialog&) = delete;
    CSkinDialog& operator=(const CSkinDialog&) = delete;

    // Makes the window (hidden) and runs OnInitDialog. Once only; false when the window
    // cannot be made.
    bool Create();
    // Create, show, and run messages until EndDialog; the result given to it.
    int DoModal();
    void EndDialog(int result);
    bool IsEnded() const { return m_ended; }
    int GetResult() const { return m_result; }

    plat::HWND GetSafeHwnd() const { return m_hwnd; }
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void SetWindowSize(int width, int height);
    void MoveWindow(int x, int y);
    // Centred on the owner window when there is one, else on the screen.
    void CenterWindow(plat::HWND owner = nullptr);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The control joins the dialog with its id (not owned).
    void AddControl(CSkinControl* control, int id);
    CSkinControl* GetDlgItem(int id) const;
    void SetDefaultId(int id) { m_defaultId = id; }
    void SetFocus(CSkinControl* control);
    CSkinControl* GetFocus() const { return m_focus; }

    // Draws the dialog and its visible controls now.
    void Invalidate();
    // Everything the window shows, onto any canvas (tests look at it).
    void Render(plat::canvas::ICanvas& canvas);

    // The key flags (plat::MK_CONTROL) of the last mouse message.
    uint64_t MouseKeys() const { return m_mouseKeys; }

    // The window's procedure; dialogs that need more override it and call it.
    virtual int64_t WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam);

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnPaint(plat::canvas::ICanvas& canvas) { (void)canvas; }
    // Where a press on the dialog's own surface (no control) lands.
    virtual int64_t OnHitTest(int x, int y) {
        (void)x;
        (void)y;
        return plat::HTCLIENT;
    }
    virtual void OnLButtonDown(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual void OnCommand(int id) { (void)id; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Closing from outside; modeless dialogs hide instead.
    virtual void OnClose() { OnCancel(); }
    virtual void OnTimer(uint32_t id) { (void)id; }
    virtual void OnMoving(plat::WinRect& rect) { (void)rect; }

private:
    friend class CSkinControl;
    CSkinControl* ControlAt(int x, int y) const;
    void MouseMessage(uint32_t msg, int x, int y);
    void Clicked(CSkinControl* control);

    plat::HWND m_hwnd = nullptr;
    int m_width;
    int m_height;
    std::unique_ptr<plat::canvas::Canvas> m_surface;
    std::vector<CSkinControl*> m_controls;
    CSkinControl* m_hover = nullptr;
    CSkinControl* m_capture = nullptr;
    CSkinControl* m_focus = nullptr;
    int m_defaultId = 0;
    bool m_ended = false;
    int m_result = 0;
    bool m_inModal = false;
    uint64_t m_mouseKeys = 0;
};
