// The wardrobe without a render device: pages, the double click's 7002, the 7003 -> 7000
// answer, flat pictures, frames, and the tables of mannequins and body scales.
#include <gtest/gtest.h>

#include "companion/WardRobeDlg.h"
#include "tests/companion/DialogFixture.h"

namespace {

using comptest::DialogTest;

// Drives the wardrobe dialog through commands and mouse messages, feeds it server messages through
// the fixture, and checks its page state, its hover cell and what it leaves in net->sent. Most
// dialog tests run Road and OwnThirteen before Create; the answer test creates the dialog first
// and delivers the items later. The mannequin and scale test needs neither dialog nor network and
// asks the lookup functions directly.
class WardrobeTest : public DialogTest {
protected:
    // 13 owned items, bag slots 50.. and item ids from 1418.
    void OwnThirteen() {
        // Slot and id both run with the index, so a slot read from a message tells which item was
        // meant.
        std::vector<world::BagItem> items;
        for (int i = 0; i < 13; ++i) {
            world::BagItem item;
            item.slot = static_cast<uint16_t>(50 + i);
            item.id = 1418 + i;
            items.push_back(item);
        }
        Push(world::Bag(items));
        Tick();
        ASSERT_EQ(core->GetOwnedItemCount(), 13);
    }
    std::vector<CMsg> Sent(uint16_t id) const {
        std::vector<CMsg> out;
        for (const CMsg& m : net->sent) {
            if (m.GetID() == id) {
                out.push_back(m);
            }
        }
        return out;
    }
    CWardRobeDlg dlg;
};

TEST_F(WardrobeTest, ThirteenItemsInThreePages) {
    Road();
    OwnThirteen();
    ASSERT_TRUE(dlg.Create());
    // Six cells a page: 13 items need three pages, starting at 0, 6 and 12, and the last page
    // holds a single item.
    EXPECT_EQ(dlg.PageCount(), 3);
    dlg.OnCommand(CWardRobeDlg::IDC_NEXT);
    dlg.OnCommand(CWardRobeDlg::IDC_NEXT);
    EXPECT_EQ(dlg.PageStart(), 12);
    EXPECT_EQ(dlg.PageNumber(), 3);
    dlg.OnCommand(CWardRobeDlg::IDC_NEXT);
    EXPECT_EQ(dlg.PageStart(), 12) << "next from the third page does nothing";
    dlg.OnCommand(CWardRobeDlg::IDC_PREV);
    EXPECT_EQ(dlg.PageStart(), 6);
    // Page 2's first cell (185, 60) shows owned item 6: its bag slot goes out.
    net->sent.clear();
    // The offset (30, 40) lands inside the cell. With the page starting at 6, cell 0 is item 6,
    // whose slot is 50 + 6 = 56.
    dlg.WindowProc(plat::WM_LBUTTONDBLCLK, 0, comptest::At(185 + 30, 60 + 40));
    std::vector<CMsg> sent = Sent(7002);
    ASSERT_EQ(sent.size(), 1u);
    sent[0].Clear();
    uint16_t slot = 0;
    sent[0] >> slot;
    EXPECT_EQ(slot, 56);
    // An empty cell or the background sends nothing.
    dlg.OnCommand(CWardRobeDlg::IDC_NEXT);
    // Page 3 fills only its first cell, so the second one, at x 256, is empty. net->sent is not
    // cleared here, so the count must stay at the one message from before.
    dlg.WindowProc(plat::WM_LBUTTONDBLCLK, 0, comptest::At(256 + 30, 60 + 40));
    dlg.WindowProc(plat::WM_LBUTTONDBLCLK, 0, comptest::At(100, 20));
    EXPECT_EQ(Sent(7002).size(), 1u);
}

TEST_F(WardrobeTest, TheAnswerAsksForTheItemsAgain) {
    Road();
    ASSERT_TRUE(dlg.Create());
    net->sent.clear();
    CMsg answer;
    answer.ID(7003) << int32_t{0} << uint16_t{56};
    Push(answer);
    Tick();
    const std::vector<CMsg> again = Sent(7000);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Body(), answer.Body()) << "the answer's body, only its id changed";
    // 7001 then 2001 (the core asks for it) re-dresses the preview.
    OwnThirteen();
    EXPECT_EQ(SentIds().back(), 2000);
}

TEST_F(WardrobeTest, CellsFramesAndHitTest) {
    EXPECT_EQ(wardrobe::CellAt(185, 60), 0);
    // With both edges a cell covers x 185 to 250 and y 60 to 141, that is 66 by 82 pixels.
    EXPECT_EQ(wardrobe::CellAt(185 + 65, 60 + 81), 0) << "both edges included";
    EXPECT_EQ(wardrobe::CellAt(327, 146), 5);
    EXPECT_EQ(wardrobe::CellAt(184, 60), -1);
    EXPECT_TRUE(wardrobe::IsFlatItem(1421));
    EXPECT_TRUE(wardrobe::IsFlatItem(1432));
    EXPECT_FALSE(wardrobe::IsFlatItem(1420));
    EXPECT_FALSE(wardrobe::IsFlatItem(1433));
    EXPECT_EQ(wardrobe::FlatPictureName("hat0001_.an"), "UI/Item2D_Pack/hat0001_.png");
    EXPECT_EQ(wardrobe::FlatPictureName(".an"), "UI/Item2D_Pack/.png");
    EXPECT_EQ(wardrobe::FlatPictureName("hat0001.msh"), "") << "no flat picture without .an";
    Road();
    OwnThirteen();
    ASSERT_TRUE(dlg.Create());
    // Columns start at 185, 256 and 327, rows at 60 and 146, so (260, 150) is row 1, column 1:
    // cell 3 + 1 = 4.
    dlg.WindowProc(plat::WM_MOUSEMOVE, 0, comptest::At(260, 150));
    EXPECT_EQ(dlg.HoverCell(), 4);
    dlg.WindowProc(plat::WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(dlg.HoverCell(), -1);
}

TEST_F(WardrobeTest, MannequinsAndBodyScales) {
    // The slot is not a plain remainder of the kind: 157 gives 7, but 151 gives 0 and 201 gives 1.
    // Each row therefore has to be stated in full.
    struct Kind {
        uint32_t kind;
        const char* skeleton;
        int slot;
        float scale;
        float y;
    } kinds[] = {{2, "mshop0001.hrc", 2, 5.5f, -240},    {4, "mshop0002.hrc", 4, 10.0f, -400},
                 {104, "wshop0002.hrc", 4, 10.0f, -360}, {105, "wshop0001.hrc", 5, 6.5f, -60},
                 {50, "mshop0001.hrc", 2, 5.5f, -240},   {157, "wshop0001.hrc", 7, 10.0f, -550},
                 {51, "mshop0001.hrc", 0, 9.0f, -550},   {151, "wshop0001.hrc", 0, 9.0f, -500},
                 {201, "wshop0001.hrc", 1, 5.5f, -220},  {9, "mshop0001.hrc", 0, 15.0f, -820}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_STREQ(wardrobe::MannequinSkeleton(k.kind), k.skeleton);
        EXPECT_EQ(wardrobe::MannequinSlot(k.kind), k.slot);
        // These scales and offsets are exact as floats, so plain equality works; the quotients
        // below need EXPECT_FLOAT_EQ.
        EXPECT_EQ(wardrobe::MannequinPlacement(k.kind).scale, k.scale);
        EXPECT_EQ(wardrobe::MannequinPlacement(k.kind).y, k.y);
    }
    EXPECT_FLOAT_EQ(wardrobe::PreviewScale(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(wardrobe::PreviewScale(1, 3), 130.0f / 110.0f);
    EXPECT_FLOAT_EQ(wardrobe::PreviewScale(2, 0), 100.0f / 90.0f);
    EXPECT_FLOAT_EQ(wardrobe::PreviewScale(1, 9), 1.0f);
}

} // namespace
