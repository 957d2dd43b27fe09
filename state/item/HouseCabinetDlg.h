// The house wardrobe dialog.
// Temporary least form: a dialog that opens nothing and closes on Esc, until the real
// dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class CHouseCabinetDlg : public CDialogBase {
public:
    CHouseCabinetDlg() = default;
    void OnEscape() override { Close(); }
    // Its own replies (none yet).
    void OnNetMessage(CMsg&) {}
};
