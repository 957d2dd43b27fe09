// The shop's dialogs: one request in flight, the balance that follows the chosen option,
// pet names, reply texts, the wear question, and the cart's rows, payer rule, totals and
// bill chain.
#include <gtest/gtest.h>

#include "tests/state/ShopFixture.h"

namespace shoptest {
namespace {

// Every test starts in a shop that already holds the catalogue and has run three frames of 500 ms,
// so that the cell buttons can be clicked at once.
class ShopDialogTest : public ShopWorld {
protected:
    void SetUp() override {
        EnterShop();
        DeliverCatalogue();
        for (int i = 0; i < 3; ++i) {
            Step(500);
        }
    }
    // A dialog opened by a cell button, through its opening frames.
    template <class D> D* Open(const char* button, D* (CStateShop::*slot)() const) {
        // The slot is a getter of the shop, read straight after the click, so the dialog has to
        // exist before the next frame. Clearing the sent messages last makes a test's counts cover
        // its own clicks only.
        ClickShop(button);
        D* d = (shop.get()->*slot)();
        EXPECT_NE(d, nullptr) << button;
        OpenFrames();
        ClearSent();
        return d;
    }
    void CloseBox() { ui->CloseMessageBox(); }
    // Each pair is an option's key and its price: {{1, 100}, {2, 500}} gives key 1 at 100 and key
    // 2 at 500, both filed under the record's single currency. An empty list gives a record with
    // no price at all.
    ShopItemRecord Record(uint32_t id, uint8_t currency, std::vector<std::pair<uint32_t, uint32_t>> options) {
        ShopItemRecord r;
        r.itemId = id;
        r.currency = currency;
        r.category = CShopData::GetCategory(id);
        std::snprintf(r.name, sizeof r.name, "%s", "item");
        for (const auto& [key, price] : options) {
            PriceOption o;
            o.key = key;
            o.price = price;
            o.days = 30;
            o.count = 0xFFFF;
            o.category = r.category;
            o.currency = currency;
            r.options[currency].push_back(o);
        }
        return r;
    }
};

// The count of warnings is taken before the unasked reply, because the rise is what shows the
// drop; the missing box shows that the reply had no other effect.
TEST_F(ShopDialogTest, OneBuyInFlightAndOnlyItsReplyIsTaken) {
    CShopDlg* buy = Open("buynormal_1", &CStateShop::BuyDialog);
    const uint32_t warnings = Warnings();
    Hand(Msg(5003) << int32_t{0} << uint16_t{400}); // nothing asked yet: dropped
    EXPECT_GT(Warnings(), warnings);
    EXPECT_FALSE(BoxOpen());
    ClickShop("ok");
    // No reply comes between the two clicks, so the second one meets a request still in flight and
    // the count of 5002 must stay at 1.
    ClickShop("ok");
    EXPECT_EQ(CountSent(5002), 1);
    CMsg sent = Sent(5002);
    uint32_t option = 0;
    sent >> option;
    EXPECT_EQ(option, buy->OptionId());
    EXPECT_EQ(BoxType(), 0);
    // A coat: the wear question; No closes with the room text in the next frame.
    Hand(Msg(5003) << int32_t{0} << uint16_t{401});
    EXPECT_EQ(BoxType(), 4);
    EXPECT_EQ(BoxText(), "购买成功，是否要立即穿戴？");
    // Answer takes 4 for No here and 3 for Yes in the next test.
    Answer(4);
    Step();
    EXPECT_EQ(BoxText(), "该物品已送至我的小屋中");
}

// The slot travels in a circle: the buy reply names 401, the dialog keeps it while the question is
// open, and Yes sends it back in 7002.
TEST_F(ShopDialogTest, YesToTheWearQuestionSendsTheSlot) {
    Open("buynormal_1", &CStateShop::BuyDialog);
    ClickShop("ok");
    Hand(Msg(5003) << int32_t{0} << uint16_t{401});
    Answer(3);
    CMsg wear = Sent(7002);
    uint16_t slot = 0;
    wear >> slot;
    EXPECT_EQ(slot, 401);
}

// Both -5 and 7 expect the same text, so a positive result outside the list falls back to the
// unknown error instead of passing for a success, which is 0.
TEST_F(ShopDialogTest, EveryBuyResultHasItsText) {
    const struct {
        int32_t result;
        const char* text;
    } cases[] = {{-1, "商品信息错误,请检查"}, {-2, "密码错误 请检查"},
                 {-3, "G币/M币/积分不足 请检查"}, {-4, "小屋空间不够 请检查"},
                 {-5, "未知错误"}, {-8, "不能购买异性服装 请检查"},
                 {-9, "宠物重名"}, {-10, "宠物数已满"}, {7, "未知错误"}};
    for (const auto& c : cases) {
        CShopDlg dlg(0, Record(2201, 1, {{1, 100}}), *shop);
        dlg.Show();
        ClearSent();
        // The request has to go out first, since a reply with nothing in flight is dropped. The
        // reply then goes straight to this local dialog, not through Hand.
        dlg.OnOkClick();
        CMsg reply;
        reply.ID(5003);
        reply << c.result;
        dlg.OnNetMessage(reply);
        EXPECT_EQ(BoxText(), c.text) << c.result;
        CloseBox();
    }
}

// SelectPrice takes the option's position, not its key: position 1 is key 2. With 150 M the three
// prices leave 50, -350 and 30, and the flag must come back once the choice is affordable again.
TEST_F(ShopDialogTest, TheAffordableFlagFollowsTheChosenOption) {
    Own()->mCoins = 150;
    CShopDlg dlg(1, Record(1000006, 1, {{1, 100}, {2, 500}, {3, 120}}), *shop);
    dlg.Show();
    EXPECT_TRUE(dlg.Affordable());
    dlg.SelectPrice(1);
    EXPECT_FALSE(dlg.Affordable());
    EXPECT_EQ(LabelText("M_count"), "-350 M");
    dlg.SelectPrice(2);
    EXPECT_TRUE(dlg.Affordable());
    EXPECT_EQ(LabelText("M_count"), "30 M");
    // "ok" for a pet with the payer self opens the naming panel.
    dlg.OnOkClick();
    EXPECT_TRUE(Shown("namepet"));
    EXPECT_FALSE(BoxOpen());
}

// Length counts the bytes of the encoded name, not its characters: 3 bytes are too short, 4 and 12
// pass, 13 are too long. The last two names pass only if the mask check skips the second byte of a
// double-byte character.
TEST_F(ShopDialogTest, PetNamesByLengthAndMaskCharacters) {
    const struct {
        const char* name; // UTF-8
        const char* text; // null: sent
    } cases[] = {
        {"", "宠物名不能为空! "},
        {"abc", "宠物名过短 "},
        {"abcd", nullptr},
        {"六个汉字名字", nullptr}, // 12 bytes
        {"abcdefghijklm", "宠物名过长 "},
        {"ab$cd", "宠物名含有非法字符 "},
        {"ab|cd", "宠物名含有非法字符 "},
        {"丂乛", nullptr}, // second bytes "@" and "^": no mask character
        {"亅亊", nullptr}, // second bytes "|" and "~"
    };
    for (const auto& c : cases) {
        CShopDlg dlg(1, Record(1000006, 1, {{7, 100}}), *shop);
        dlg.Show();
        ClearSent();
        ClickShop("ok"); // the naming panel
        SetEdit("Petname", c.name);
        ClickShop("nameok");
        // A good name must send exactly one request and a refused one none, so each row checks the
        // count as well as the text.
        if (c.text == nullptr) {
            ASSERT_EQ(CountSent(5002), 1) << c.name;
            CMsg m = Sent(5002);
            uint32_t option = 0;
            std::string name;
            m >> option >> name;
            EXPECT_EQ(option, 7u);
            // The literal is UTF-8 while the message carries the client's encoding, so the
            // expected name is converted before it is compared.
            EXPECT_EQ(name, roomtest::G(c.name));
        } else {
            EXPECT_EQ(CountSent(5002), 0) << c.name;
            EXPECT_EQ(BoxText(), c.text) << c.name;
        }
        CloseBox();
    }
}

// There are two refusals: an empty receiver is stopped before anything is sent, while result 1
// comes from the server after the request. Neither may close the dialog.
TEST_F(ShopDialogTest, GiftsStayOpenOnRefusalAndNeedAReceiver) {
    CShopGiftDlg* gift = Open("presentnormal_1", &CStateShop::GiftDialog);
    ClickShop("ok");
    EXPECT_EQ(BoxText(), "请输入受赠者昵称");
    EXPECT_EQ(CountSent(5008), 0);
    CloseBox();
    SetEdit("PlayerName", "Kai");
    ClickShop("ok");
    EXPECT_EQ(CountSent(5008), 1);
    Hand(Msg(5009) << int32_t{1});
    EXPECT_EQ(BoxText(), "不能赠送异性服饰或者该昵称不存在，请检查后重新赠送");
    // The next test finds a successful gift's dialog gone after a Step, so the same frame runs
    // here before the check that this one is still there.
    Step();
    EXPECT_EQ(shop->GiftDialog(), gift);
    EXPECT_FALSE(gift->IsClosed());
}

TEST_F(ShopDialogTest, AGiftGoesToTheReceiverTypedOrPickedFromTheFriendList) {
    // Each round must end with the gift dialog gone, because the next one opens it anew with the
    // same cell button.
    for (const bool picked : {false, true}) {
        SCOPED_TRACE(picked ? "picked" : "typed");
        CShopGiftDlg* gift = Open("presentnormal_1", &CStateShop::GiftDialog);
        Hand(Msg(2032) << int32_t{0} << uint32_t{2} << "Kai" << "Lea");
        if (picked) {
            ClickShop("FriendList");
            ASSERT_TRUE(Shown("Friend"));
            // Rows count from 0, so row 1 is Lea. The typed round uses Kai, so the receiver in the
            // message tells which way was taken.
            PressRow("Friend_List", 1);
            EXPECT_FALSE(Shown("Friend"));
        } else {
            SetEdit("PlayerName", "Kai");
        }
        SetEdit("Title", "For you");
        SetEdit("Content", "Enjoy it");
        ClickShop("ok");
        ASSERT_EQ(CountSent(5008), 1);
        CMsg sent = Sent(5008);
        std::string receiver, title, content;
        uint32_t option = 0;
        // The fields must be read in the order they were written: receiver, title, content, then
        // the option.
        sent >> receiver >> title >> content >> option;
        EXPECT_EQ(receiver, picked ? "Lea" : "Kai");
        EXPECT_EQ(title, "For you");
        EXPECT_EQ(content, "Enjoy it");
        EXPECT_EQ(option, gift->OptionId());
        Hand(Msg(5009) << int32_t{0});
        EXPECT_EQ(BoxText(), "赠送成功!");
        CloseBox();
        Step();
        EXPECT_EQ(shop->GiftDialog(), nullptr);
    }
}

class ShopCartTest : public ShopDialogTest {
protected:
    // The cart gets pointers into kept, a member, so the records outlive this call. A further call
    // adds to the same list, and growth past the reserved capacity would move the records that an
    // earlier cart was given.
    std::unique_ptr<CShopBuyAllDlg> Cart(std::vector<ShopItemRecord> records) {
        const ShopItemRecord* tried[11] = {};
        for (std::size_t i = 0; i < records.size(); ++i) {
            kept.push_back(records[i]);
        }
        // Addresses are taken only after the last push, when the records no longer move. There are
        // 11 places, and those without a record stay null.
        for (std::size_t i = 0; i < kept.size() && i < 11; ++i) {
            tried[i] = &kept[i];
        }
        auto cart = std::make_unique<CShopBuyAllDlg>(nullptr, tried, *shop);
        cart->Show();
        ClearSent();
        return cart;
    }
    // The message holds a count followed by that many option keys, so the count sizes the list
    // before the keys are read.
    std::vector<uint32_t> Sent5020() {
        CMsg m = Sent(5020);
        uint32_t count = 0;
        m >> count;
        std::vector<uint32_t> ids(count);
        for (uint32_t& id : ids) {
            m >> id;
        }
        return ids;
    }
    std::vector<ShopItemRecord> kept;
};

// Each row starts on its first option: 100 and 50 give 150 M, and the G row gives 1000. Dropping
// the G row empties the G total and brings up the payer choice.
TEST_F(ShopCartTest, RowsTotalsAndThePayerRule) {
    kept.reserve(8);
    ShopItemRecord points = Record(2204, 4, {});
    auto cart = Cart({Record(2201, 1, {{1, 100}, {2, 300}}), Record(2202, 0, {{3, 1000}}),
                      Record(2203, 1, {{4, 50}}), points});
    ASSERT_EQ(cart->Rows().size(), 3u); // points give no row
    EXPECT_EQ(cart->Total(0), 1000);
    EXPECT_EQ(cart->Total(1), 150);
    EXPECT_FALSE(Shown("payment")); // a G row: the payer is self
    cart->SetChosen(1, false);
    EXPECT_TRUE(Shown("payment"));
    EXPECT_EQ(cart->Total(0), 0);
    // ChooseOption counts rows from 1, as the price buttons do, while SetChosen counts from 0. Row
    // 1 is therefore item 2201, whose second option makes the total 300 + 50 = 350.
    cart->ChooseOption(1, 1);
    EXPECT_EQ(cart->Total(1), 350);
    // Nothing chosen: a box and nothing sent.
    cart->SetChosen(0, false);
    cart->SetChosen(2, false);
    cart->OnOkClick();
    EXPECT_EQ(BoxText(), "请选择至少一件商品");
    EXPECT_EQ(CountSent(5020), 0);
}

// One 5020 carries the keys of all the chosen rows, here 1 and 4, so a second message would order
// the whole cart again.
TEST_F(ShopCartTest, ASecondOkBeforeTheAnswerBuysNothingTwice) {
    kept.reserve(4);
    auto cart = Cart({Record(2201, 1, {{1, 100}}), Record(2203, 1, {{4, 50}})});
    cart->OnOkClick();
    cart->OnOkClick();
    EXPECT_EQ(CountSent(5020), 1);
    EXPECT_EQ(Sent5020(), (std::vector<uint32_t>{1, 4}));
    CMsg reply;
    reply.ID(5021);
    reply << int32_t{-3};
    cart->OnNetMessage(reply);
    EXPECT_EQ(BoxText(), "G币/M币/积分不足 请检查");
}

// Bills go out one at a time, each success releasing the next. Key 1 succeeds, key 2 fails with
// -4, key 3 is never sent, and the final text counts the one that got through.
TEST_F(ShopCartTest, ABillChainStopsAtTheFirstFailure) {
    kept.reserve(4);
    auto cart = Cart({Record(2201, 1, {{1, 100}}), Record(2202, 1, {{2, 60}}),
                      Record(2203, 1, {{3, 50}})});
    cart->SelectPayment(1);
    SetEdit("PlayerName", "Kai");
    cart->OnOkClick();
    cart->OnOkClick();
    EXPECT_EQ(CountSent(5016), 1);
    const auto bill = [&](int32_t result) {
        CMsg m;
        m.ID(5017);
        m << result;
        cart->OnNetMessage(m);
    };
    bill(0);
    EXPECT_EQ(CountSent(5016), 2);
    CMsg second = Sent(5016);
    std::string payer;
    uint32_t option = 0;
    second >> payer >> option;
    EXPECT_EQ(payer, "Kai");
    EXPECT_EQ(option, 2u);
    bill(-4);
    EXPECT_EQ(CountSent(5016), 2);
    EXPECT_EQ(BoxText(), "出错了，只成功寄出帐单1份");
    // A bill result with none in flight is dropped.
    const uint32_t warnings = Warnings();
    bill(0);
    EXPECT_GT(Warnings(), warnings);
    EXPECT_EQ(CountSent(5016), 2);
}

TEST_F(ShopCartTest, PaymentAndFriendListHideTheRowPriceLists) {
    kept.reserve(4);
    // Both records are in M because a chosen G row hides the payer choice, and ClickShop does
    // nothing on a hidden control.
    auto cart = Cart({Record(2201, 1, {{1, 100}, {2, 300}}), Record(2203, 1, {{4, 50}, {5, 90}})});
    OpenFrames();
    ClickShop("price1");
    // ClickShop returns quietly when the button is hidden or disabled, so the list is checked as
    // open first; otherwise the later check that it is hidden would prove nothing.
    ASSERT_TRUE(Shown("price_list1"));
    ClickShop("payment");
    EXPECT_FALSE(Shown("price_list1"));
    ASSERT_TRUE(Shown("payment_list"));
    PressRow("payment_list", 1); // a friend pays
    ClickShop("price2");
    ASSERT_TRUE(Shown("price_list2"));
    ClickShop("FriendList");
    EXPECT_FALSE(Shown("price_list2"));
}

} // namespace
} // namespace shoptest
