// What the options, jukebox and wardrobe share: made once and hidden, never closed
// (close, Escape and WM_CLOSE hide them); a moved flag the user's drag sets, read when
// the main dialog places them beside the dancer.
#pragma once

#include "companion/SkinDialog.h"

class CModelessDialog : public CSkinDialog {
public:
    using CSkinDialog::CSkinDialog;

    bool HasWindow() const { return GetSafeHwnd() != nullptr; }
    int X() const {
        plat::WinRect r{0, 0, 0, 0};
        return HasWindow() && plat::GetWindowRect(GetSafeHwnd(), r) ? r.left : 0;
    }
    int Y() const {
        plat::WinRect r{0, 0, 0, 0};
        return HasWindow() && plat::GetWindowRect(GetSafeHwnd(), r) ? r.top : 0;
    }

    // Shows the window; what showing it does runs only when it was hidden.
    void Show() {
        const bool wasShown = IsWindowVisible();
        ShowWindow(true);
        if (!wasShown) {
            OnShown();
        }
    }

    // Set when the user drags the dialog.
    bool userMoved = false;
    // Which of the three was opened first, second, third (-1 not yet).
    int order = -1;

protected:
    virtual void OnShown() {}
    void OnMoving(plat::WinRect& rect) override {
        (void)rect;
        userMoved = true;
    }
    void OnOK() override {}
    void OnCancel() override { ShowWindow(false); }
    void OnClose() override { ShowWindow(false); }
};
