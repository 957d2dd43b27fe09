// The mail dialog.
// Temporary least form: a dialog that opens nothing, records the replies handed on and
// closes on Esc, until the real dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "state/TemporaryDialog.h"

class CMailDlg : public CTemporaryDialog {
public:
    // Fills the recipient of a new mail when the name is not empty.
    void SetRecipient(const char* name) {
        if (name != nullptr && *name != '\0') {
            recipient = name;
        }
    }
    std::string recipient;
};
