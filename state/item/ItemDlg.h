// The bag and item-use dialog.
// Temporary least form: a dialog that opens nothing, records the replies handed on and
// closes on Esc, until the real dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "state/TemporaryDialog.h"

class CItemDlg : public CTemporaryDialog {
};
