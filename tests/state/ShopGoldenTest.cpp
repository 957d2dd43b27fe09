// What a player sees of the shop: the Clothing tab with its nine cells, the own avatar in a
// tried one-piece and the shopping pet talking; the buy dialog with its price list open
// and too few M; the cart with four rows scrolled by one (OpenGL device under Xvfb, the
// fixture's clocks, stepped by the test only).
#include "tests/state/ShopFixture.h"
#include "tests/support/GoldenWindow.h"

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
    // The sample's women's coats 2221-2229 and its one-piece 20011, in M.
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
            out.push_back(m);
        }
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
        std::snprintf(r.name, sizeof r.name, "%s", roomtest::G("外套").c_str());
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
};

TEST_F(ShopGolden, TheClothingTabWithATriedOnePieceAndTheTalkingPet) {
    const ShopItemRecord* onePiece = nullptr;
    for (const ShopItemRecord* r : shop->PageList()) {
        onePiece = r->itemId == 20011 ? r : onePiece;
    }
    ASSERT_NE(onePiece, nullptr);
    shop->TryOnItem(*onePiece);
    const uint32_t start = milli.ms;
    shop->StepPetTimeline(start + 6001);
    ASSERT_TRUE(Shown("Bubble"));
    Step();
    Expect("shop");
}

TEST_F(ShopGolden, TheBuyDialogWithItsPriceListAndTooFewM) {
    Own()->mCoins = 120;
    ClickShop("buynormal_1"); // the one-piece: 300 M
    ASSERT_NE(shop->BuyDialog(), nullptr);
    OpenFrames();
    ClickShop("price");
    ASSERT_TRUE(Shown("price_list"));
    Step();
    Expect("shop-buy");
}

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
    cart->ShowRows(1);
    Step();
    Expect("shop-cart");
}

} // namespace
} // namespace shoptest
