// A dialog that shows nothing. Temporary: each lobby dialog derives from it until its own
// screen replaces it. It stays open until Esc and records what it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "platform/net/Netvio.h"

class CTemporaryDialog : public CDialogBase {
public:
    void OnEscape() override { Close(); }
    void OnNetMessage(CMsg& msg) { messages.push_back(msg.GetID()); }

    std::vector<uint16_t> messages; // ids handed on by the owner

protected:
    // A target chosen in the dialog (talk or mail), handed over once.
    static bool TakeOnce(std::string& from, std::string& out) {
        if (from.empty()) {
            return false;
        }
        out = from;
        from.clear();
        return true;
    }
};
