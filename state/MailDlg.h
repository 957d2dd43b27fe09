// The mail dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CMailDlg : public CTemporaryDialog {
public:
    void SetRecipient(const char* name) { recipient = name ? name : ""; }

    std::string recipient;
};
