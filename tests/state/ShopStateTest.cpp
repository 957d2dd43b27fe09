// The shop state: waiting for the catalogue, the page and its progressive fill, prices by
// filter, leaving, equip results, the price multiplier, the pet's timeline and the try-on
// rules.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "state/dialog/RiskResultDlg.h"
#include "tests/state/ShopFixture.h"
#include "tests/support/PreviewProjection.h"

namespace shoptest {
namespace {

class ShopStateTest : public ShopWorld {};

TEST_F(ShopStateTest, TheCatalogueWaitBoxDropsInvitationsAndPagesFillOneModelPer500ms) {
    EnterShop();
    EXPECT_TRUE(shop->WaitingForCatalogue());
    EXPECT_EQ(BoxType(), 0);
    // An invitation meanwhile: dropped without a box.
    Hand(Msg(2058) << std::string("Kai") << int32_t{4} << uint8_t{0});
    EXPECT_EQ(BoxType(), 0);
    EXPECT_EQ(shop->Pushes().InvitedRoom(), -1);
    Step(600);
    EXPECT_TRUE(shop->LoadedIds().empty()); // no fill while waiting

    DeliverCatalogue();
    EXPECT_FALSE(shop->WaitingForCatalogue());
    EXPECT_EQ(BoxType(), -1);
    // The coats of the M filter for a woman: twelve coats and the one-piece.
    shop->RefreshList();
    EXPECT_EQ(shop->PageList().size(), 13u);
    EXPECT_EQ(shop->LoadedIds().size(), 1u); // the refresh filled once
    Step(100);
    EXPECT_EQ(shop->LoadedIds().size(), 1u);
    Step(500);
    EXPECT_EQ(shop->LoadedIds().size(), 2u);
    for (int i = 0; i < 10; ++i) {
        Step(500);
    }
    EXPECT_EQ(shop->LoadStep(), 9);
    EXPECT_EQ(shop->LoadedIds().size(), 9u);
    // Newest ids first: the one-piece (30 days), then the permanent coats.
    EXPECT_EQ(LabelText("pricenormal_1"), "30天  300M");
    EXPECT_EQ(LabelText("pricenormal_2"), "永久  100M");
    EXPECT_TRUE(Shown("presentnormal_1"));

    // Another category releases the models; G shows the 30-day option and no gift.
    ClickShop("G");
    EXPECT_EQ(shop->Filter(), 0);
    for (int i = 0; i < 10; ++i) {
        Step(500);
    }
    EXPECT_EQ(LabelText("pricenormal_1"), "30天  1011G");
    EXPECT_FALSE(Shown("presentnormal_1"));
    ClickShop("Shop_2"); // the hair tab
    EXPECT_TRUE(shop->LoadedIds().empty() || shop->LoadedIds().size() == 0u);
}

// A damaged set cache makes the shop build its lists from the set pages first; a changed
// catalogue then replaces the records those lists held while the page keeps filling.
TEST_F(ShopStateTest, AChangedCatalogueAfterASetDownloadLeavesNoPageOnFreedRecords) {
    EnterShop();
    DeliverCatalogue();
    shop->Leave();
    shop.reset();
    std::ofstream(dir.Path() + "/setinfo.dat", std::ios::binary | std::ios::trunc) << "damaged";

    EnterShop();
    Hand(test::Sets5011(0, {}, false));
    EXPECT_FALSE(shop->WaitingForCatalogue());
    EXPECT_EQ(shop->PageList().size(), 13u);
    Step(500);

    std::vector<test::SaleEntry> dearer;
    for (test::SaleEntry e : Catalogue()) {
        if (e.currency == 1 && e.itemId != 2250) {
            e.price = 150;
            dearer.push_back(e);
        }
    }
    Hand(test::Version5013(4, 1));
    ASSERT_EQ(CountSent(5014), 1);
    Hand(test::Page5015({dearer.begin(), dearer.begin() + 6}, true));
    EXPECT_TRUE(shop->PageList().empty());
    for (int i = 0; i < 4; ++i) {
        Step(500); // the page fill runs meanwhile
    }
    Hand(test::Page5015({dearer.begin() + 6, dearer.end()}, false));
    Step(500);
    Hand(test::Sets5011(0, {}, false));
    EXPECT_EQ(shop->PageList().size(), 13u);
    for (int i = 0; i < 10; ++i) {
        Step(500);
    }
    EXPECT_EQ(LabelText("pricenormal_2"), "永久  150M");
}

TEST_F(ShopStateTest, AKeyWithoutAListReadsEmptyAndItsCellsOpenNothing) {
    EnterShop();
    DeliverCatalogue();
    ClickShop("P"); // points: no records in this catalogue
    EXPECT_TRUE(shop->PageList().empty());
    ClickShop("buynormal_1");
    ClickShop("fitnormal_1");
    EXPECT_EQ(shop->BuyDialog(), nullptr);
    EXPECT_EQ(shop->TriedId(0, 2), 0u);
    ClickShop("chakan"); // empty search text
    EXPECT_EQ(BoxText(), "请输入关键字");
}

TEST_F(ShopStateTest, LeavingAsksForTheBagOnlyToTheLobbyAndWaitsForTheFade) {
    const struct {
        const char* button;
        int32_t next;
        bool bag;
    } cases[] = {{"leaveshop", 3, true}, {"myhouse", 14, false}, {"m_fill", 16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EnterShop();
        DeliverCatalogue(); // the screen takes clicks once the catalogue is in
        ClearSent();
        ClickShop(c.button);
        EXPECT_EQ(CountSent(7000), c.bag ? 1 : 0);
        EXPECT_EQ(shop->NextState(), c.next);
        EXPECT_EQ(BoxType(), 0);
        for (int i = 0; i < 80; ++i) {
            Step(16);
        }
        if (c.next == 16) {
            EXPECT_EQ(config->webPageCode, 9);
        }
        shop->Leave();
        shop.reset();
        ui->CloseMessageBox();
    }
}

TEST_F(ShopStateTest, EquipResultsShowTheirTexts) {
    EnterShop();
    DeliverCatalogue();
    const struct {
        int32_t result;
        const char* text; // null: no box
    } cases[] = {
        {-1, nullptr},
        {-2, "尚未达到物品装备等级"},
        {-5, "不能装备异性服装"},
        {-8, "佩戴结婚戒指失败，请检查您是否满足佩带该戒指的条件"},
        {1, ""},
    };
    for (const auto& c : cases) {
        ui->CloseMessageBox();
        Hand(Msg(7003) << c.result);
        if (c.text == nullptr) {
            EXPECT_FALSE(BoxOpen()) << c.result;
        } else {
            EXPECT_EQ(BoxType(), 1) << c.result;
            EXPECT_EQ(BoxText(), c.text) << c.result;
        }
    }
    ui->CloseMessageBox();
    ClearSent();
    // 0: the records are read and the bag asked for, also with empty texts; cut inside
    // them: nothing is asked.
    Hand(Msg(7003) << int32_t{0} << uint32_t{2} << uint16_t{400} << uint32_t{2201}
                   << uint16_t{1} << std::string("a") << std::string("b") << uint16_t{0}
                   << uint16_t{401} << uint32_t{2202} << uint16_t{1} << std::string()
                   << std::string() << uint16_t{0});
    EXPECT_EQ(CountSent(7000), 1);
    const uint32_t warnings = Warnings();
    Hand(Msg(7003) << int32_t{0} << uint32_t{2} << uint16_t{400});
    EXPECT_EQ(CountSent(7000), 1);
    EXPECT_GT(Warnings(), warnings);
}

TEST_F(ShopStateTest, CardsAndTheBargainSetTheMultiplier) {
    EnterShop();
    auto pet = std::make_unique<CPetEntry>();
    pet->petKind = 1000006;
    Own()->SetRoomPet(std::move(pet));
    const struct {
        int32_t card;
        float multiplier;
    } cards[] = {{100065, 7}, {100785, 7}, {100067, 9}, {100787, 9}, {100069, 0},
                 {100790, 0}, {100781, 3}, {100783, 5}, {kEmptyItem, 10}, {100000, 10}};
    for (const auto& c : cards) {
        Own()->functionItems[5].itemId = c.card;
        shop->UpdateMultiplier();
        EXPECT_EQ(shop->PriceMultiplier(), c.multiplier) << c.card;
    }
    // A granted bargain applies without a card; a value above 100 or a code above 2 is
    // ignored; a card wins over it.
    Own()->functionItems[5].itemId = kEmptyItem;
    Hand(Msg(5022) << uint8_t{0} << uint32_t{90});
    EXPECT_FLOAT_EQ(shop->PriceMultiplier(), 9.0f);
    EXPECT_TRUE(shop->BargainApplied());
    Hand(Msg(5022) << uint8_t{0} << uint32_t{101});
    Hand(Msg(5022) << uint8_t{3} << uint32_t{50});
    EXPECT_FLOAT_EQ(shop->PriceMultiplier(), 9.0f);
    Own()->functionItems[5].itemId = 100065;
    shop->UpdateMultiplier();
    EXPECT_EQ(shop->PriceMultiplier(), 7.0f);
    EXPECT_FALSE(shop->BargainApplied());
}

TEST_F(ShopStateTest, AShopDialogOptionTakesTheCardByDaysAndKind) {
    EnterShop();
    auto pet = std::make_unique<CPetEntry>();
    pet->petKind = 1000001;
    Own()->SetRoomPet(std::move(pet));
    constexpr int32_t kBargain = -2; // no card, a granted pet bargain of 80
    PriceOption d7, d30, perm;
    d7.days = 7;
    d30.days = 30;
    perm.days = 0xFFFF;
    const PriceOption* options[] = {&d7, &d30, &perm};
    const auto take = [&](int32_t card) {
        Own()->functionItems[5].itemId = card == kBargain ? kEmptyItem : card;
        Hand(Msg(5022) << uint8_t{card == kBargain ? uint8_t{0} : uint8_t{1}} << uint32_t{80});
    };
    // An ordinary coat: the factor of its 7-day, 30-day and permanent options.
    const struct {
        int32_t card;
        float want[3];
    } coats[] = {
        {100065, {7, 7, 10}}, {100785, {7, 7, 10}}, {100067, {9, 9, 10}}, {100787, {9, 9, 10}},
        {100783, {5, 5, 10}}, {100781, {3, 3, 3}},  {100069, {0, 10, 10}}, {100790, {0, 10, 10}},
        {kEmptyItem, {10, 10, 10}}, {kBargain, {8, 8, 8}},
    };
    ShopItemRecord coat;
    coat.category = 102;
    coat.currency = 1;
    for (const auto& c : coats) {
        take(c.card);
        CShopDlg dlg(0, coat, *shop);
        for (int o = 0; o < 3; ++o) {
            EXPECT_EQ(dlg.OptionMultiplier(*options[o]), c.want[o])
                << c.card << " days " << options[o]->days;
        }
    }
    // Packs, props and point records take neither a card nor the bargain.
    std::vector<ShopItemRecord> exempt;
    for (uint32_t kind : {200u, 201u, 202u, 21000u, 22000u, 23000u, 24000u}) {
        ShopItemRecord r = coat;
        r.category = kind;
        exempt.push_back(r);
    }
    ShopItemRecord points = coat;
    points.currency = 4;
    exempt.push_back(points);
    for (const auto& c : coats) {
        take(c.card);
        for (const ShopItemRecord& r : exempt) {
            CShopDlg dlg(0, r, *shop);
            for (const PriceOption* o : options) {
                EXPECT_EQ(dlg.OptionMultiplier(*o), 10.0f)
                    << c.card << " kind " << r.category << " currency " << int{r.currency};
            }
        }
    }
}

TEST_F(ShopStateTest, TheShoppingPetTalksOnItsTimelineAndTheCycleFollowsSatiety) {
    auto pet = std::make_unique<CPetEntry>();
    pet->petKind = 1000006;
    pet->fullness = 40;
    pet->mood = 50;
    Own()->SetRoomPet(std::move(pet));
    EnterShop();
    const uint32_t start = milli.ms;
    const auto at = [&](uint32_t ms) { shop->StepPetTimeline(start + ms); };
    at(5500);
    EXPECT_FALSE(Shown("Bubble"));
    at(5501);
    EXPECT_TRUE(Shown("Bubble"));
    at(6001);
    EXPECT_TRUE(Shown("expre"));
    at(10001);
    EXPECT_FALSE(Shown("expre"));
    EXPECT_EQ(LabelText("labeltext"), "买东西一定要带上我！砍价是我的强项哦！ ");
    at(13001);
    EXPECT_FALSE(Shown("Bubble"));
    // Satiety 40 is hungry.
    at(59501);
    EXPECT_TRUE(Shown("Bubble"));
    at(65001);
    EXPECT_EQ(LabelText("labeltext"), "主人，我好饿啊!\n去商城给我买点吃的好吗~ ");
    at(68001);
    EXPECT_FALSE(Shown("Bubble"));
    at(98001); // the cycle ends and starts again
    for (int16_t satiety : {int16_t{41}, int16_t{0}}) {
        Own()->shownPet->fullness = satiety;
        const uint32_t cycle = start + 98001;
        shop->StepPetTimeline(cycle + 59501);
        shop->StepPetTimeline(cycle + 65001);
        EXPECT_FALSE(Shown("Bubble")) << satiety;
        EXPECT_EQ(LabelText("labeltext"), "") << satiety;
        shop->StepPetTimeline(cycle + 98001);
    }
}

TEST_F(ShopStateTest, OnePieceAndStarFaceRulesKeepTheTriedRecords) {
    EnterShop();
    DeliverCatalogue();
    const auto record = [&](uint32_t id) {
        ShopItemRecord r;
        r.itemId = id;
        r.currency = 1;
        r.category = CShopData::GetCategory(id);
        return r;
    };
    shop->TryOnItem(record(2201));
    ASSERT_NE(shop->TriedRecord(2), nullptr);
    EXPECT_EQ(shop->TriedId(0, 2), 2201u);
    shop->TryOnItem(record(2301));
    ASSERT_NE(shop->TriedRecord(3), nullptr);
    shop->TryOnItem(record(2250)); // a one-piece takes the trousers off
    EXPECT_TRUE(shop->OnePiece(0));
    EXPECT_EQ(shop->TriedRecord(3), nullptr);
    shop->TryOnItem(record(2301)); // trousers again: the one-piece goes
    EXPECT_FALSE(shop->OnePiece(0));
    EXPECT_EQ(shop->TriedRecord(2), nullptr);
    shop->TryOnItem(record(1151)); // a star face
    EXPECT_TRUE(shop->StarFace(0));
    shop->TryOnItem(record(1101)); // hair brings the face back
    EXPECT_FALSE(shop->StarFace(0));
    // The other sex records ids for itself only, no records for the cart.
    ClickShop("male");
    shop->TryOnItem(record(2202));
    EXPECT_EQ(shop->TriedId(1, 2), 2202u);
    EXPECT_EQ(shop->TriedId(0, 2), 2250u);
    ClickShop("female");
    // The records are copies: a rebuilt catalogue does not reach them.
    DeliverCatalogue();
    ASSERT_NE(shop->TriedRecord(3), nullptr);
    EXPECT_EQ(shop->TriedRecord(3)->itemId, 2301u);
    ClickShop("undochange");
    EXPECT_EQ(shop->TriedRecord(3), nullptr);
}

// The big previews come with their framing: the own figure stands whole in the left half of
// its preview, right of the pages and some 120 pixels tall, the set cells show theirs whole,
// and the three big previews turn by dragging.
TEST_F(ShopStateTest, TheBigPreviewsFrameTheirFiguresAndTurnByDrag) {
    auto pet = std::make_unique<CPetEntry>();
    pet->petKind = 1000006;
    pet->petValue = 1000006;
    Own()->SetRoomPet(std::move(pet));
    EnterShop();
    DeliverCatalogue();
    const auto find = [](const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl(name));
    };
    for (const char* name : {"AvtMan", "AvtWoman", "AvtPet"}) {
        Ctl2D::CCtlAvtShow* preview = find(name);
        ASSERT_NE(preview, nullptr) << name;
        EXPECT_TRUE(preview->m_dragTurning) << name;
    }
    Ctl2D::CCtlAvtShow* own = find("AvtMan");
    ASSERT_NE(own->GetMainModel(), nullptr);
    EXPECT_FLOAT_EQ(own->m_pitch, -30.0f);
    EXPECT_FLOAT_EQ(own->m_yaw, -10.0f);
    // The figure's feet, on its model's origin: inside, left of the middle, low.
    const test::PreviewPoint feet = test::ProjectInPreview(*own, D3DXVECTOR3(0, 0, 0));
    const RECT& r = own->GetDrawRect();
    EXPECT_TRUE(feet.inside);
    EXPECT_LT(feet.x, static_cast<float>(r.left + r.right) / 2);
    EXPECT_GT(feet.y, static_cast<float>(r.top + r.bottom) / 2);
    // The top of the head of the sample's people, some 65 units up.
    const test::PreviewPoint head = test::ProjectInPreview(*own, D3DXVECTOR3(0, 65, 0));
    EXPECT_TRUE(head.inside);
    EXPECT_GT(feet.y - head.y, 110.0f);
    float pagesRight = 0.0f;
    float pagesTop = 0.0f;
    Ctl2D::CCtlBase* scroll = g_pZorUIMgr->FindControl("shop_scroll");
    ASSERT_NE(scroll, nullptr);
    scroll->LocalToScreen(&pagesRight, &pagesTop);
    EXPECT_GT(feet.x - 30.0f, pagesRight + static_cast<float>(scroll->Width()));
    // A set cell's figure, its middle 37 units above its feet, in the middle of its cell
    // (the model's tilt moves it a little down).
    Ctl2D::CCtlAvtShow* set = find("avtsuit_1");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_viewKind, 1);
    ASSERT_NE(set->GetMainModel(), nullptr);
    const test::PreviewPoint middle = test::ProjectInPreview(*set, D3DXVECTOR3(0, 37, 0));
    float left = 0.0f;
    float top = 0.0f;
    set->LocalToScreen(&left, &top);
    const RECT& c = set->GetDrawRect();
    EXPECT_TRUE(middle.inside);
    EXPECT_NEAR(middle.x, left + static_cast<float>(c.right - c.left) / 2, 1.0f);
    EXPECT_NEAR(middle.y, top + static_cast<float>(c.bottom - c.top) / 2,
                static_cast<float>(c.bottom - c.top) / 6);
    // The pet list places the shown pet.
    Hand(Msg(11015) << uint32_t{0});
    const D3DXVECTOR3 camera = find("AvtPet")->m_petCameraPosition;
    EXPECT_FLOAT_EQ(camera.x, 0.0f);
    EXPECT_FLOAT_EQ(camera.y, 165.0f);
    EXPECT_FLOAT_EQ(camera.z, 300.0f);
}

TEST_F(ShopStateTest, APetResultWaitsForTheShopDialogAndTheLastOneIsShown) {
    EnterShop();
    DeliverCatalogue();
    for (int i = 0; i < 3; ++i) {
        Step(500);
    }
    ClickShop("buynormal_1");
    ASSERT_NE(shop->BuyDialog(), nullptr);
    OpenFrames();
    // Found items: status 0, kind 1, the ids, no coins.
    Hand(Msg(11013) << int32_t{0} << uint32_t{1} << uint32_t{1} << uint32_t{2201} << int32_t{0});
    Hand(Msg(11013) << int32_t{0} << uint32_t{1} << uint32_t{2} << uint32_t{2202} << uint32_t{2203}
                    << int32_t{0});
    Step();
    EXPECT_EQ(shop->PetResultDialog(), nullptr);
    ClearSent();
    ClickShop("cancel");
    for (int i = 0; i < 40 && shop->BuyDialog() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(shop->BuyDialog(), nullptr);
    EXPECT_EQ(CountSent(2000), 1);
    Step();
    ASSERT_NE(shop->PetResultDialog(), nullptr);
    EXPECT_EQ(shop->PetResultDialog()->count, 2);
}

TEST_F(ShopStateTest, APetStatusStoresAllFiveValuesInTheShownPet) {
    EnterShop();
    DeliverCatalogue();
    auto pet = std::make_unique<CPetEntry>();
    pet->petKind = 1000006;
    Own()->SetRoomPet(std::move(pet));
    ClickShop("undochange"); // the preview takes the own pet again
    Hand(Msg(11019) << uint8_t{7} << uint32_t{1234} << uint16_t{99} << uint16_t{98}
                    << uint16_t{97});
    for (const CPetEntry* p : {static_cast<const CPetEntry*>(Own()->shownPet), &shop->PreviewPet()}) {
        EXPECT_EQ(p->petLevel, 7);
        EXPECT_EQ(p->petExp, 1234);
        EXPECT_EQ(p->fullness, 99);
        EXPECT_EQ(p->mood, 98);
        EXPECT_EQ(p->actionPoints, 97);
    }
}

TEST_F(ShopStateTest, CutMessagesChangeNothingAndWarn) {
    EnterShop();
    DeliverCatalogue();
    auto pet = std::make_unique<CPetEntry>();
    pet->petKind = 1000006;
    pet->fullness = 40;
    Own()->SetRoomPet(std::move(pet));
    shop->OnUndoChangeClick();
    const auto bytes = [](Msg m) { return m.m.Body(); };
    const struct {
        uint16_t id;
        std::vector<uint8_t> body;
    } whole[] = {
        {5022, bytes(Msg(5022) << uint8_t{0} << uint32_t{50})},
        {11019, bytes(Msg(11019) << uint8_t{1} << uint32_t{2} << uint16_t{99} << uint16_t{98}
                                 << uint16_t{97})},
        {11015, bytes(Msg(11015) << uint32_t{1} << uint16_t{1200} << uint32_t{1040001}
                                 << uint16_t{1} << uint8_t{0} << std::string("a") << uint8_t{0}
                                 << std::string("b") << uint16_t{0})},
        {7003, bytes(Msg(7003) << int32_t{0} << uint32_t{1} << uint16_t{400} << uint32_t{2201}
                               << uint16_t{1} << std::string("a") << std::string("b")
                               << uint16_t{0})},
    };
    for (const auto& w : whole) {
        for (std::size_t cut = 0; cut < w.body.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << w.id << " cut at " << cut);
            ClearSent();
            CMsg m;
            m.ID(w.id);
            if (cut > 0) {
                m.WriteData(w.body.data(), cut);
            }
            const uint32_t warnings = Warnings();
            Hand(m);
            EXPECT_GT(Warnings(), warnings);
            EXPECT_EQ(shop->PriceMultiplier(), 10.0f);
            EXPECT_EQ(Own()->shownPet->fullness, 40);
            EXPECT_TRUE(shop->PetClothes().empty());
            EXPECT_EQ(CountSent(7000), 0);
        }
    }
}

TEST_F(ShopStateTest, ASearchFromTheSuitPageShowsItsItems) {
    EnterShop();
    DeliverCatalogue();
    ClickShop("suit");
    EXPECT_TRUE(Shown("suitwin"));
    EXPECT_FALSE(Shown("normalwin"));
    SetEdit("SearchEdit", "外套");
    ClickShop("chakan");
    ASSERT_TRUE(shop->Searching());
    EXPECT_TRUE(Shown("normalwin"));
    EXPECT_FALSE(Shown("suitwin"));
    EXPECT_TRUE(Shown("normal_1"));
    EXPECT_NE(LabelText("namenormal_1"), "");
}

// The item page shows the item sub-types, the set page the set sub-types: one row at a
// time, each with its category's names (the coats have eight, the sets one).
TEST_F(ShopStateTest, EachPageShowsItsOwnSubTypeRow) {
    EnterShop();
    DeliverCatalogue();
    const auto row = [&](bool items, int j) {
        const std::string n = std::to_string(j);
        EXPECT_NE(LabelText((items ? "SubItemType" : "SubSetItemType") + n), "") << n;
        EXPECT_EQ(Shown("SubItemType" + n), items) << n;
        EXPECT_EQ(Shown("SubSetItemType" + n), !items) << n;
    };
    row(true, 1);
    const uint32_t key = shop->Key();
    ClickShop("SubItemType1");
    EXPECT_EQ(shop->Key(), key + 11111u);
    ClickShop("suit");
    row(false, 0);
    EXPECT_FALSE(Shown("SubItemType1"));
    EXPECT_FALSE(Shown("SubSetItemType1"));
    ClickShop("upper");
    row(true, 7);
}

TEST_F(ShopStateTest, TheCheckedSubTypeIsOutlinedAndASexSwitchFacesThePreview) {
    EnterShop();
    DeliverCatalogue();
    ClickShop("SubItemType2");
    for (int j : {0, 2}) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(
            g_pZorUIMgr->FindControl("SubItemType" + std::to_string(j)));
        ASSERT_NE(label, nullptr) << j;
        EXPECT_EQ(label->m_outlineStyle, j == 2 ? 2 : 0) << j;
        if (j == 2) {
            EXPECT_EQ(label->m_outlineColour, 0xFF003411u);
        }
    }
    // The player turned the figure; the other sex's figure comes facing the front.
    for (const char* name : {"AvtMan", "AvtWoman"}) {
        auto* preview = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl(name));
        ASSERT_NE(preview, nullptr);
        preview->m_pitch = 15.0f;
        preview->m_yaw = 40.0f;
    }
    ClickShop("male");
    Ctl2D::CCtlAvtShow* shown = nullptr;
    for (const char* name : {"AvtMan", "AvtWoman"}) {
        if (Shown(name)) {
            shown = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl(name));
        }
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->m_pitch, -30.0f);
    EXPECT_FLOAT_EQ(shown->m_yaw, -10.0f);
}

} // namespace
} // namespace shoptest
