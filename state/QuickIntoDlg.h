// The quick-join dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CQuickIntoDlg : public CTemporaryDialog {
public:
    // Esc closes it confirmed for any mode.
    void OnEscape() override {
        confirmed = true;
        mode = 255;
        Close();
    }

    bool confirmed = false;
    uint8_t mode = 255; // 255 any
    uint8_t subMode = 0;
    uint8_t third = 0;
};
