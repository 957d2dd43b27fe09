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
    // A target chosen in the dialog (talk or mail), handed over once.
    bool TakeChatTarget(std::string& out) { return Take(chatTarget, out); }
    bool TakeMailTarget(std::string& out) { return Take(mailTarget, out); }

    std::string name;
    std::string chatTarget;
    std::string mailTarget;

private:
    static bool Take(std::string& from, std::string& out) {
        if (from.empty()) {
            return false;
        }
        out = from;
        from.clear();
        return true;
    }
};
