// What a player sees of the house with the bag open (a page of items, one selected with
// its details, the card area's first page), with the wardrobe open (the avatar, worn and
// stored previews, their flags) and with the computer's statistics (the history graph
// 1, 6, 3) (OpenGL device under Xvfb, the fixture's clocks, stepped by the test only).
#include <array>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLineGraph.h"
#include "ZorUIMgr.h"
#include "state/item/HouseCabinetDlg.h"
#include "state/item/HouseComputerDlg.h"
#include "state/item/ItemDlg.h"
#include "state/item/StateMyHouse.h"
#include "system/UIPicMgr.h"
#include "tests/state/item/HouseFixture.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/PreviewPixels.h"

namespace housetest {
namespace {

class HouseGolden : public test::GoldenWorld<HouseWorld> {
protected:
    ~HouseGolden() override {
        if (house) {
            house->Leave();
        }
        house.reset();
        test::ClearDressTables();
    }
    void SetUp() override {
        GoldenWorld::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The sample's models: the avatar and the item previews draw.
        ASSERT_TRUE(test::LoadSampleDressTables());
        g_pUIPicMgr->LoadPics("itemdlg\\"); // the client's common pictures
        house = std::make_unique<CStateMyHouse>();
        house->PreLoad();
        house->Initialize();
        ui->StopFade();
    }
    void Step(uint32_t ms = 16) {
        clock->time += ms;
        clock->elapsed = ms;
        milli.ms += ms;
        house->MainStep();
        ui->Update();
    }
    void Give(Msg m) {
        m.m.Clear();
        house->OnNetMessage(m.m);
    }
    void Opened() {
        for (int i = 0; i < 12; ++i) {
            Step(50);
        }
    }
    // Pixels each bag cell's preview draws.
    std::vector<test::PreviewPixels> CellPixels() {
        std::vector<Ctl2D::CCtlAvtShow*> cells;
        for (int i = 1; i <= 8; ++i) {
            auto* cell = dynamic_cast<Ctl2D::CCtlAvtShow*>(
                ui->FindControl("CabinetItem" + std::to_string(i)));
            EXPECT_NE(cell, nullptr) << i;
            if (cell != nullptr) {
                cells.push_back(cell);
            }
        }
        return test::DrawnByPreviews(cells, [this] { return Draw(); });
    }
    void OpenTheBagWithAnItemSelected() {
        Own()->functionItems[3] = {401, 100000};
        house->OnItemCaseClick();
        ASSERT_NE(house->Bag(), nullptr);
        Opened();
        Give(BagList({{.slot = 400, .id = 2211, .name = G("舞台装"), .level = 12},
                      {.slot = 401, .id = 100000, .count = 5, .name = G("喇叭")},
                      {.slot = 402, .id = 100070, .count = 2, .currency = 1, .name = G("号角")},
                      {.slot = 403, .id = 100731, .count = 3, .name = G("玫瑰信纸")},
                      {.slot = 404, .id = 2306, .expired = 1, .name = G("天空牛仔裤")}}));
        Fire("CabinetButton1", 2);
        ASSERT_EQ(house->Bag()->Selected(), 0);
        Step();
    }
    std::unique_ptr<CStateMyHouse> house;
    CSongMgr songs; // the computer's list
};

TEST_F(HouseGolden, TheBagWithAnItemSelected) {
    ASSERT_NO_FATAL_FAILURE(OpenTheBagWithAnItemSelected());
    Expect("bag");
}

// The bag's page total drawn with digit pictures, "02" for the golden's "03" (16 slots for
// 24): a change of a few pixels, which the picture's tolerance may let through, fails on the
// record of the numbers drawn.
TEST_F(HouseGolden, ThePageTotalChangedInPlaceFailsTheBagsGolden) {
    Own()->itemSlots = 16;
    ASSERT_NO_FATAL_FAILURE(OpenTheBagWithAnItemSelected());
    const std::string found = test::CompareGolden("bag", Draw());
    EXPECT_NE(found.find("| 02\", kept: "), std::string::npos) << found;
    EXPECT_NE(found.find("| 03\""), std::string::npos) << found;
}

// Props and clothes alternate over two pages: each cell draws its item whatever the cell
// before it showed, on the first page and on the next.
TEST_F(HouseGolden, EveryBagCellDrawsItsItemAfterPropsAndOnTheNextPage) {
    Own()->itemSlots = 16;
    house->OnItemCaseClick();
    ASSERT_NE(house->Bag(), nullptr);
    Opened();
    const uint32_t ids[] = {100000, 2306, 100070, 2203, 100731, 2305, 100001, 2102, // page 1
                            100071, 2211, 100064, 2507};                            // page 2
    std::vector<Item> items;
    for (uint32_t id : ids) {
        items.push_back({.slot = static_cast<uint16_t>(400 + items.size()), .id = id});
    }
    Give(BagList(items));
    Step();
    const std::vector<test::PreviewPixels> first = CellPixels();
    ASSERT_EQ(first.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_GT(first[i].Count(), 100) << "page 1, cell " << i + 1 << ", item " << ids[i];
        // Seen at a glance: a prop as tall as a third of its cell at least, not a speck.
        EXPECT_GE(first[i].Bottom() - first[i].Top() + 1, first[i].Height() / 3)
            << "page 1, cell " << i + 1 << ", item " << ids[i];
    }
    Fire("ItemPageDown", 2);
    Step();
    const std::vector<test::PreviewPixels> second = CellPixels();
    ASSERT_EQ(second.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        if (i < 4) {
            EXPECT_GT(second[i].Count(), 100)
                << "page 2, cell " << i + 1 << ", item " << ids[8 + i];
        } else {
            EXPECT_EQ(second[i].Count(), 0) << "page 2, cell " << i + 1 << " is empty";
        }
    }
}

TEST_F(HouseGolden, TheWardrobeWithWornAndStoredClothes) {
    Own()->equippedBagSlots[2] = 12;
    Own()->equippedBagSlots[3] = 13;
    house->OnClothesPressClick();
    ASSERT_NE(house->Wardrobe(), nullptr);
    Opened();
    Give(BagList({{.slot = 12, .id = 2203},
                  {.slot = 13, .id = 2305},
                  {.slot = 14, .id = 2211},
                  {.slot = 15, .id = 2306, .expired = 1},
                  {.slot = 16, .id = 2102}}));
    ASSERT_EQ(house->Wardrobe()->Clothes().size(), 5u);
    Opened();
    // The worn items' views put the worn meshes on the shop's body, at the body's scale. The
    // shoes' view frames the feet from the side at 5.8 times a 3.1 body in a 58-row cell,
    // some 8 rows to 10 cm: a third of the cell needs shoes 24 cm tall, where a shoe 10 to
    // 12 cm tall fills 8 to 10 rows (the sample's, 7 cm, fills 5).
    const test::AcceptedFault shoes("preview \"Equip6\" fills");
    Expect("house-wardrobe");
}

TEST_F(HouseGolden, TheComputerStatisticsWithTheirGraph) {
    LoadHouseSongs(songs);
    house->OnComputerClick();
    ASSERT_NE(house->Computer(), nullptr);
    Opened();
    Click("StatisticButton");
    Msg history(7007);
    history << int32_t{0};
    for (uint8_t b : {uint8_t{3}, uint8_t{0}, uint8_t{0xFF}, uint8_t{1}, uint8_t{0}, uint8_t{0},
                      uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}}) {
        history << b;
    }
    Give(history);
    ASSERT_EQ(house->Computer()->Graph()->Values(), (std::array<uint8_t, 10>{1, 6, 3}));
    Step();
    Expect("house-computer");
}

} // namespace
} // namespace housetest
