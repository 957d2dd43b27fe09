// The bag and item-use dialog.
// Temporary least form: a dialog that opens nothing and closes on Esc, until the real
// dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class CItemDlg : public CDialogBase {
public:
    CItemDlg() = default;
    void OnEscape() override { Close(); }
    // Its own replies (none yet).
    void OnNetMessage(CMsg&) {}
};
