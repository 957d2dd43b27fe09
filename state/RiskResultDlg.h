// The pet exploration result. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CRiskResultDlg : public CTemporaryDialog {
public:
    CRiskResultDlg(uint32_t count, const uint32_t items[5]) : count(count) {
        for (int i = 0; i < 5; ++i) {
            this->items[i] = items[i];
        }
    }

    uint32_t count = 0;
    uint32_t items[5] = {};
};
