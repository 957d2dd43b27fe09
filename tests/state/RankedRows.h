// Six results rows, ranked 1 to 6 in place order, as a full room's 4018 fills them.
#pragma once

#include <cstdint>

#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"

namespace roomtest {

inline void FillRankedRows(CStatisticDlg& dlg) {
    dlg.SetRowCount(6);
    for (int n = 0; n < 6; ++n) {
        ResultRow row;
        row.place = static_cast<uint8_t>(n);
        row.rank = static_cast<uint8_t>(n + 1);
        dlg.SetPlayerRow(row, n);
    }
}

} // namespace roomtest
