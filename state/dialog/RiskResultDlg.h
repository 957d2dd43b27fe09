// The pet exploration result: a count and five item ids.
// Temporary least form: a dialog that opens nothing, records the replies handed on and
// closes on Esc, until the real dialog is built.
#pragma once

#include <cstdint>
#include <string>

#include "state/TemporaryDialog.h"

class CRiskResultDlg : public CTemporaryDialog {
public:
    CRiskResultDlg(int32_t count, const uint32_t (&items)[5]) : count(count) {
        for (int i = 0; i < 5; ++i) {
            this->items[i] = items[i];
        }
    }
    int32_t count = 0;
    uint32_t items[5] = {};
};
