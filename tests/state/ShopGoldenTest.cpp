// What a player sees of the shop: the Clothing tab with its nine cells, the own avatar in a
// tried one-piece and the shopping pet talking; the buy dialog with its price list open
// and too few M, and the cart with four rows scrolled by one by its bar's arrow, each once
// the pet has spoken (OpenGL device under Xvfb, the fixture's clocks, stepped by the test
// only).
#include "2DControl/CtlButton.h"
#include "2DControl/CtlDragView.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "system/FontMgr.h"
#include "tests/state/ShopFixture.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/Mouse.h"

namespace shoptest {
namespace {

class ShopGolden : public test::GoldenWorld<ShopWorld> {
protected:
    ~ShopGolden() override {
        if (shop) {
            shop->Leave();
            shop.reset();
        }
        test::ClearDressTables();
    }
    void SetUp() override {
        GoldenWorld::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The sample's models: the cells, the avatar and the pet draw.
        ASSERT_TRUE(test::LoadSampleDressTables());
        auto pet = std::make_unique<CPetEntry>();
        pet->petKind = 1000006;
        pet->petValue = 1000006; // the model follows the value, as the world sends it
        pet->fullness = 80;
        pet->mood = 50;
        Own()->SetRoomPet(std::move(pet));
        entered = milli.ms;
        EnterShop();
        Hand(test::Version5013(3, 1));
        Hand(test::Page5015(SampleCoats(), false));
        Hand(test::Sets5011(0, {}, false));
        shop->RefreshList();
        for (int i = 0; i < 10; ++i) {
            Step(500);
        }
        ASSERT_EQ(shop->LoadedIds().size(), 9u);
    }
    // The sample's women's coats 2221-2229 (levels of one to three digits, one hot, one new,
    // one on sale) and its one-piece 20011, in M.
    static std::vector<test::SaleEntry> SampleCoats() {
        std::vector<test::SaleEntry> out;
        uint32_t key = 1;
        for (uint32_t id = 2221; id <= 2229; ++id) {
            test::SaleEntry m;
            m.key = key++;
            m.itemId = id;
            m.currency = 1;
            m.price = 100 + 10 * (id - 2221);
            m.nameUtf8 = "外套" + std::to_string(id);
            m.days = id % 2 == 0 ? 0xFFFF : 30;
            m.level = static_cast<uint16_t>(id == 2229 ? 180 : (id - 2221) * 9);
            out.push_back(m);
        }
        out[2].nameUtf8 = "热销%" + out[2].nameUtf8;
        out[4].nameUtf8 = "400#" + out[4].nameUtf8; // on sale, 400 before
        out[6].nameUtf8 = "最新%" + out[6].nameUtf8;
        test::SaleEntry onePiece;
        onePiece.key = key++;
        onePiece.itemId = 20011;
        onePiece.currency = 1;
        onePiece.price = 300;
        onePiece.nameUtf8 = "连衣裙";
        onePiece.days = 30;
        out.push_back(onePiece);
        return out;
    }
    static ShopItemRecord Record(uint32_t id, uint8_t currency,
                                 std::vector<std::pair<uint32_t, uint32_t>> options) {
        ShopItemRecord r;
        r.itemId = id;
        r.currency = currency;
        r.category = CShopData::GetCategory(id);
        std::snprintf(r.name, sizeof r.name, "%s%u", roomtest::G("外套").c_str(), id);
        for (const auto& [key, price] : options) {
            PriceOption o;
            o.key = key;
            o.price = price;
            o.days = key % 2 == 0 ? 0xFFFF : 30;
            o.count = 0xFFFF;
            o.category = r.category;
            o.currency = currency;
            r.options[currency].push_back(o);
        }
        return r;
    }
    // The label's text as the label lays it out (its font, its format, wrapped at its width
    // unless it keeps to one line) fits the label, and the label stands inside box.
    static void ExpectTextInside(const std::string& name, const std::string& box) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
        Ctl2D::CCtlBase* outer = g_pZorUIMgr->FindControl(box);
        ASSERT_NE(label, nullptr) << name;
        ASSERT_NE(outer, nullptr) << box;
        CFont* font = g_pFontMgr->GetFontObject(label->m_font);
        ASSERT_NE(font, nullptr) << name;
        const bool single = (label->GetFormat() & FONT_SINGLELINE) != 0;
        RECT extent{};
        font->MeasureText(label->GetText().c_str(), -1, label->GetFormat(), &extent,
                          single ? -1 : label->Width());
        EXPECT_LE(extent.right - extent.left, label->Width())
            << name << ": " << plat::GbkToUtf8(label->GetText());
        EXPECT_LE(extent.bottom - extent.top, label->Height())
            << name << ": " << plat::GbkToUtf8(label->GetText());
        RECT inner{0, 0, label->Width(), label->Height()};
        RECT around{0, 0, outer->Width(), outer->Height()};
        label->RectToScreen(&inner);
        outer->RectToScreen(&around);
        EXPECT_TRUE(inner.left >= around.left && inner.top >= around.top &&
                    inner.right <= around.right && inner.bottom <= around.bottom)
            << name << " outside " << box;
    }
    // Frames until the shopping pet's bubble shows its words (its sales talk, 10 s after the
    // player came in).
    void UntilThePetSpeaks() {
        for (uint32_t waited = 0; !(Shown("Bubble") && LabelText("labeltext") != "");
             waited += 100) {
            ASSERT_LT(waited, 20000u) << "the pet never spoke";
            Step(100);
        }
    }
    uint32_t entered = 0; // the frame clock when the player came into the shop
};

TEST_F(ShopGolden, TheClothingTabWithATriedOnePieceAndTheTalkingPet) {
    const ShopItemRecord* onePiece = nullptr;
    for (const ShopItemRecord* r : shop->PageList()) {
        onePiece = r->itemId == 20011 ? r : onePiece;
    }
    ASSERT_NE(onePiece, nullptr);
    shop->TryOnItem(*onePiece);
    shop->StepPetTimeline(entered + 10001); // the shopping pet's sales talk
    ASSERT_TRUE(Shown("Bubble"));
    ASSERT_NE(LabelText("labeltext"), "");
    Step();
    Expect("shop");
}

// Each cell's name, prices and level requirement keep inside the cell, and each of the
// pet's sentences inside its bubble (the status as the server reports it).
TEST_F(ShopGolden, CellTextsAndThePetsTalkStayInsideTheirBoxes) {
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(Shown("normal_" + n));
        ASSERT_NE(LabelText("lvnormal_" + n), "") << n;
        for (const char* label : {"namenormal_", "pricenormal_", "priceold_", "lvnormal_"}) {
            ExpectTextInside(label + n, "normal_" + n);
        }
    }
    EXPECT_NE(LabelText("priceold_6"), "");
    const auto status = [&](int16_t satiety, int16_t mood) {
        CMsg m;
        m.ID(11019);
        m << uint8_t{12} << uint32_t{500} << satiety << mood << int16_t{60};
        Hand(m);
    };
    const auto talk = [&](uint32_t ms, const char* text) {
        shop->StepPetTimeline(entered + ms);
        ASSERT_TRUE(Shown("Bubble")) << text;
        ASSERT_EQ(LabelText("labeltext"), text);
        ExpectTextInside("labeltext", "Bubble");
    };
    talk(10001, "买东西一定要带上我！砍价是我的强项哦！ ");
    status(30, 20);
    shop->StepPetTimeline(entered + 59501);
    talk(65001, "主人，我好饿啊!\n去商城给我买点吃的好吗~ ");
    shop->StepPetTimeline(entered + 89501);
    talk(95001, "不开心！\n我要跳宠舞模式啦~ ");
    shop->StepPetTimeline(entered + 98001); // the next cycle
    status(95, 80);
    const uint32_t cycle = 98001;
    shop->StepPetTimeline(entered + cycle + 59501);
    talk(cycle + 65001, "吃的好撑，好满足啊！\n主人你真好~");
    shop->StepPetTimeline(entered + cycle + 89501);
    talk(cycle + 95001, "心情真好，\n亲爱的主人，么么~");
}

TEST_F(ShopGolden, TheBuyDialogWithItsPriceListAndTooFewM) {
    Balances(5000, 120, 0);
    EXPECT_EQ(LabelText("Mmine"), "120");
    const CShopData::ItemList& page = shop->PageList();
    std::size_t cell = 0;
    while (cell < page.size() && page[cell]->itemId != 20011) {
        ++cell;
    }
    ASSERT_LT(cell, 9u);
    ClickShop("buynormal_" + std::to_string(cell + 1)); // the one-piece: 300 M
    ASSERT_NE(shop->BuyDialog(), nullptr);
    OpenFrames();
    ClickShop("price");
    ASSERT_TRUE(Shown("price_list"));
    UntilThePetSpeaks();
    ASSERT_TRUE(Shown("price_list"));
    Step();
    Expect("shop-buy");
}

// The player presses the bar's lower arrow: the rows move on by one, and so does the thumb,
// to the end of its track (the range is 0 to 1).
TEST_F(ShopGolden, TheCartWithFourRowsScrolled) {
    const std::vector<ShopItemRecord> kept = {
        Record(2201, 1, {{1, 100}, {2, 300}}), Record(2202, 1, {{3, 120}}),
        Record(2203, 0, {{5, 1000}, {6, 2400}}), Record(2204, 1, {{7, 80}})};
    const ShopItemRecord* tried[11] = {};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        tried[i] = &kept[i];
    }
    auto cart = std::make_unique<CShopBuyAllDlg>(nullptr, tried, *shop);
    cart->Show();
    OpenFrames();
    ASSERT_EQ(cart->Rows().size(), 4u);
    const auto name = [](int row) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(
            g_pZorUIMgr->FindControl("ItemName" + std::to_string(row)));
        return label != nullptr ? plat::GbkToUtf8(label->GetText()) : std::string("(none)");
    };
    EXPECT_EQ(name(1), "外套2201");
    auto* bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(g_pZorUIMgr->FindControl("ItemScroll"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_second, nullptr);
    ASSERT_NE(bar->m_handle, nullptr);
    const float thumbAtTop = bar->m_handle->m_y;
    test::ClickMiddle(*ui, *bar->m_second);
    Step(); // the bar reports its new position on its next frame
    EXPECT_EQ(bar->GetPos(), 1);
    EXPECT_EQ(name(1), "外套2202");
    EXPECT_EQ(name(2), "外套2203");
    EXPECT_EQ(name(3), "外套2204");
    EXPECT_GT(bar->m_handle->m_y, thumbAtTop) << "the thumb stayed at the top";
    EXPECT_FLOAT_EQ(bar->m_handle->m_y + static_cast<float>(bar->m_handle->Height()),
                    static_cast<float>(bar->m_track.bottom))
        << "the thumb is not at the end of its track";
    UntilThePetSpeaks();
    Step();
    Expect("shop-cart");
}

} // namespace
} // namespace shoptest
