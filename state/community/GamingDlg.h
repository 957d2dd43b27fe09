// The card and bingo game of the square.
// Temporary least form: a dialog that opens nothing, records the messages handed on and
// closes on Esc, until the real dialog is built. Tests set the mail-requested flag that
// the game's "Mail" button sets.
#pragma once

#include "state/TemporaryDialog.h"

class CGamingDlg : public CTemporaryDialog {
public:
    bool mailRequested = false; // closed through "Mail": the owner opens the mail dialog
};
