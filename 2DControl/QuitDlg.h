// The quit confirmation. Temporary: confirming posts the quit; the full dialog replaces
// this file.
#pragma once

#include "2DControl/DialogBase.h"

class CQuitDlg : public CDialogBase {
public:
    // The OK button: ends the program.
    void OnOkClick();
};
