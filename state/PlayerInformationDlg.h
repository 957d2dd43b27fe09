// The player profile dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CPlayerInformationDlg : public CTemporaryDialog {
public:
    explicit CPlayerInformationDlg(const char* name) : name(name ? name : "") {}
    // A target chosen in the dialog, handed over once.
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
