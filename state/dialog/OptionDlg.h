// The options dialog.
// Temporary least form: a dialog that opens nothing and closes on Esc, until the real
// dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class COptionDlg : public CDialogBase {
public:
    COptionDlg() = default;
    uint8_t displayChanged = 0; // the display options changed (previews are fetched again)
    void OnEscape() override { Close(); }
    // Its own replies (none yet).
    void OnNetMessage(CMsg&) {}
};
