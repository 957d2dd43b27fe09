// The player information dialog of one player.
// Temporary least form: a dialog that opens nothing, records the replies handed on and
// closes on Esc, until the real dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "state/TemporaryDialog.h"

class CPlayerInformationDlg : public CTemporaryDialog {
public:
    explicit CPlayerInformationDlg(const char* name) : name(name != nullptr ? name : "") {}
    bool TakeChatTarget(std::string& out) { return TakeOnce(chatTarget, out); }
    bool TakeMailTarget(std::string& out) { return TakeOnce(mailTarget, out); }

    std::string name;
    std::string chatTarget;
    std::string mailTarget;
};
