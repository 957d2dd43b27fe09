// The family dialog of the square.
// Temporary least form: a dialog that opens nothing, records the messages handed on and
// closes on Esc, until the real dialog is built.
#pragma once

#include "state/TemporaryDialog.h"

class CFamilyDlg : public CTemporaryDialog {};
