// The bag as the sample lays it out: a row's in-use flag lies under the row's item, so the
// item shows its own colours over the flag (an earlier sibling is drawn over a later one:
// the last one added is first in the drawing chain).
#include <string>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "state/item/ItemDlg.h"
#include "tests/state/item/HouseFixture.h"

namespace housetest {
namespace {

class BagDrawOrder : public HouseWorld {};

// Where the control stands in its parent's drawing chain, from 0; -1 when it is not there.
int DrawnAt(Ctl2D::CCtlBase* control) {
    if (control == nullptr || control->GetParent() == nullptr) {
        return -1;
    }
    int at = 0;
    for (Ctl2D::CCtlBase* c = control->GetParent()->GetFirstChild(); c != nullptr;
         c = c->GetNextSibling(), ++at) {
        if (c == control) {
            return at;
        }
    }
    return -1;
}

TEST_F(BagDrawOrder, AnInUseFlagIsDrawnBeforeItsItemSoUnderIt) {
    CItemDlg bag;
    Open(&bag);
    for (int row = 1; row <= 8; ++row) {
        SCOPED_TRACE(row);
        Ctl2D::CCtlBase* flag = ui->FindControl("EquipFlagBack" + std::to_string(row));
        Ctl2D::CCtlBase* item = ui->FindControl("CabinetItem" + std::to_string(row));
        ASSERT_NE(flag, nullptr);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(flag->GetParent(), item->GetParent());
        EXPECT_LT(DrawnAt(flag), DrawnAt(item));
    }
}

} // namespace
} // namespace housetest
