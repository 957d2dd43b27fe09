// The mail dialog.
// Temporary least form: a dialog that opens nothing and closes on Esc, until the real
// dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class CMailDlg : public CDialogBase {
public:
    CMailDlg() = default;
    // Fills the recipient of a new mail when the name is not empty.
    void SetRecipient(const char* name) {
        if (name != nullptr && *name != '\0') {
            recipient = name;
        }
    }
    std::string recipient;
    void OnEscape() override { Close(); }
    // Its own replies (none yet).
    void OnNetMessage(CMsg&) {}
};
