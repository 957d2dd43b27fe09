// The pet exploration result: a count and five item ids.
// Temporary least form: a dialog that opens nothing and closes on Esc, until the real
// dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class CRiskResultDlg : public CDialogBase {
public:
    CRiskResultDlg(int32_t count, const uint32_t (&items)[5]) : count(count) {
        for (int i = 0; i < 5; ++i) {
            this->items[i] = items[i];
        }
    }
    int32_t count = 0;
    uint32_t items[5] = {};
    void OnEscape() override { Close(); }
    // Its own replies (none yet).
    void OnNetMessage(CMsg&) {}
};
