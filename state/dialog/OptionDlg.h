// The options dialog.
// Temporary least form: a dialog that opens nothing, records the replies handed on and
// closes on Esc, until the real dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "state/TemporaryDialog.h"

class COptionDlg : public CTemporaryDialog {
public:
    uint8_t displayChanged = 0; // the display options changed (previews are fetched again)
};
