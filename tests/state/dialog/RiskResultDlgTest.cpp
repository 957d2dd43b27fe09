// The pet haul dialog: one item at a time with its picture and name, next and ok.
#include <gtest/gtest.h>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlStatic.h"
#include "character/DressTable.h"
#include "state/dialog/RiskResultDlg.h"
#include "system/File.h"
#include "system/UIPicMgr.h"
#include "tests/state/dialog/DialogFixture.h"

namespace dlgtest {
namespace {

class RiskResultDlgTest : public DialogWorld {
protected:
    CRiskResultDlg* OpenHaul(int32_t count, std::initializer_list<uint32_t> ids) {
        uint32_t items[5] = {};
        int i = 0;
        for (uint32_t id : ids) {
            items[i++] = id;
        }
        return Open(new CRiskResultDlg(count, items));
    }
    size_t PictureFrames() const {
        auto* s = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl("ItemEquipped1"));
        return s != nullptr && s->GetBackground() != nullptr ? s->GetBackground()->GetFrames().size() : 0;
    }
};

TEST_F(RiskResultDlgTest, OneItemShowsOkAtOnce) {
    // The haul's picture comes from the item table.
    DressEntry food;
    food.displayModelName = "BannerBack1.an";
    GetDressTable().Put(1090001, food);
    SetCurrentArc("Datas\\UI.bin");
    pictures->LoadPics("Item2D_Pack\\");
    OpenHaul(1, {1090001});
    EXPECT_FALSE(Shown("next"));
    EXPECT_TRUE(Shown("ok"));
    EXPECT_EQ(Text("ItemName"), "高级饲料!");
    EXPECT_GT(PictureFrames(), 0u);
    Fire("ok");
    CloseFrames();
    EXPECT_TRUE(dlg->IsClosed());
}

TEST_F(RiskResultDlgTest, NextStepsThroughTheItemsAndOkEndsOnTheLast) {
    // Five items and coins kept as five (the host keeps the first five places).
    auto* d = OpenHaul(5, {1090000, 1090002, 1090004, 1090001, 1090900});
    const char* names[] = {"劣质饲料!", "营养饲料!", "奶酪", "高级饲料!", "小钱袋!"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text("ItemName"), names[i]) << i;
        EXPECT_EQ(Shown("next"), i < 4) << i;
        EXPECT_EQ(Shown("ok"), i == 4) << i;
        if (i < 4) {
            Fire("next");
        }
    }
    EXPECT_EQ(d->nextIndex, 5);
    // A further next (a stale click) reads nothing beyond the five places.
    d->OnNext(0, 0, 0);
    EXPECT_EQ(Text("ItemName"), "小钱袋!");
}

TEST_F(RiskResultDlgTest, CoinsOnlyAndUnknownItemsKeepTheNameAndEscCloses) {
    OpenHaul(2, {1090902, 1234567});
    EXPECT_EQ(Text("ItemName"), "宝盒!");
    EXPECT_EQ(PictureFrames(), 0u); // no picture for an item the table lacks
    Fire("next");
    EXPECT_EQ(Text("ItemName"), "宝盒!");
    EXPECT_TRUE(Shown("ok"));
    dlg->OnEscape();
    CloseFrames();
    EXPECT_TRUE(dlg->IsClosed());
}

TEST_F(RiskResultDlgTest, BigCoinHauls) {
    OpenHaul(1, {1090901});
    EXPECT_EQ(Text("ItemName"), "大钱夹!");
}

} // namespace
} // namespace dlgtest
