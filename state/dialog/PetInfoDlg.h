// The pet information dialog.
// Temporary least form: a dialog that opens nothing and closes on Esc, until the real
// dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class CPetInfoDlg : public CDialogBase {
public:
    CPetInfoDlg() = default;
    void OnEscape() override { Close(); }
    // Its own replies (none yet).
    void OnNetMessage(CMsg&) {}
};
