// The player information dialog of one player.
// Temporary least form: a dialog that opens nothing and closes on Esc, until the real
// dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class CPlayerInformationDlg : public CDialogBase {
public:
    explicit CPlayerInformationDlg(const char* name) : shownName(name != nullptr ? name : "") {}
    // The talk and mail buttons' hand-over (nothing to hand over yet).
    bool TakeChatTarget(std::string&) { return false; }
    bool TakeMailTarget(std::string&) { return false; }
    std::string shownName;
    void OnEscape() override { Close(); }
    // Its own replies (none yet).
    void OnNetMessage(CMsg&) {}
};
