// The shop over a real connection to the loopback world of the sample with a worn card: the
// catalogue downloads, a coat is bought through the buy dialog, and the balance the dialog
// showed is what the ledger charged and what 2001 brings back.
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>

#include "2DControl/NoticeBoxDlg.h"
#include "data/ItemBag.h"
#include "system/StateMgr.h"
#include "tests/data/ShopTestSupport.h"
#include "tests/state/ShopFixture.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"

namespace shoptest {
namespace {

class ShopLoopback : public ShopWorld {
protected:
    ShopLoopback() : ShopWorld(CreateNetvio(), new test::FakeNormalTimer) {}
    void SetUp() override {
        std::string error;
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        w.ledger.card = 100065; // 7: a 30-day option costs 70 percent
        Configure(w);
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        realNet = kernel->GetNetHandler();
        realNet->m_receivers.Append(MakeMemberDelegate(this, &ShopLoopback::OnNet));
        ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(PollUntil([&] { return realNet->IsConnected() && !server.Clients().empty(); }));
        ASSERT_TRUE(test::LogInLoopback(*realNet));
        for (uint16_t id : {uint16_t{2000}, uint16_t{7000}}) {
            CMsg ask;
            ask.ID(id);
            realNet->SendMsg(ask, 1, 0);
        }
        ASSERT_TRUE(PollUntil([&] { return received[2001] >= 1 && received[7001] >= 1; }));
        EnterShop();
    }
    virtual void Configure(world::World&) {}
    void TearDown() override {
        realNet->m_receivers.Remove(MakeMemberDelegate(this, &ShopLoopback::OnNet));
        if (shop) {
            shop->Leave();
            shop.reset();
        }
        server.Stop();
    }
    void OnNet(CMsg* msg) {
        ++received[msg->GetID()];
        if (shop) {
            Hand(*msg);
        } else {
            msg->Clear();
            CStateMgr::RouteToModels(*msg);
        }
    }
    bool PollUntil(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            realNet->Poll();
            if (shop) {
                Step(50);
            }
            return done();
        });
    }

    int Requests(uint16_t id) const {
        int n = 0;
        for (const auto& r : server.ReceivedMessages()) {
            n += r.id == id ? 1 : 0;
        }
        return n;
    }
    // A label's number ("294 M" reads 294).
    int32_t Number(const char* label) { return std::atoi(LabelText(label).c_str()); }
    // Waits for the dialog to close and the 2001 that follows.
    bool ClosedAndRead(const std::function<bool()>& closed) {
        const int before = received[2001];
        return PollUntil([&] { return closed() && received[2001] > before; });
    }
    // The client's bag holds each of the world's items of id as often as the world does.
    void ExpectSameItems(uint32_t id) {
        int client = 0;
        for (const BagItemRecord& b : g_pItemBag->Items()) {
            client += b.itemId == id ? 1 : 0;
        }
        int world = 0;
        for (const auto& b : served->World().bag) {
            world += b.id == id ? 1 : 0;
        }
        EXPECT_EQ(client, world) << id;
    }
    // After the world closed the connection: a fresh connection and login, the record and
    // the bag asked for again, then a second of frames in which nothing more may be sent.
    bool LogInAgain() {
        for (int i = 0; i < 20; ++i) {
            Step(50);
        }
        if (!realNet->Connect("127.0.0.1", server.Port()) ||
            !PollUntil([&] { return realNet->IsConnected(); }) ||
            !test::LogInLoopback(*realNet) || !AskAgain()) {
            return false;
        }
        for (int i = 0; i < 20; ++i) {
            Step(50);
            realNet->Poll();
        }
        return true;
    }
    bool AskAgain() {
        const int before7001 = received[7001];
        const int before2001 = received[2001];
        for (uint16_t id : {uint16_t{2000}, uint16_t{7000}}) {
            CMsg ask;
            ask.ID(id);
            realNet->SendMsg(ask, 1, 0);
        }
        return PollUntil(
            [&] { return received[2001] > before2001 && received[7001] > before7001; });
    }

    world::World w;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* realNet = nullptr;
    std::map<uint16_t, int> received;
};

TEST_F(ShopLoopback, ABuyUnderACardChargesWhatTheDialogShowed) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue(); }));
    shop->UpdateMultiplier();
    EXPECT_EQ(shop->PriceMultiplier(), 7.0f);
    ASSERT_TRUE(PollUntil([&] { return Shown("buynormal_1"); }));
    ClickShop("buynormal_1");
    ASSERT_NE(shop->BuyDialog(), nullptr);
    OpenFrames();
    ASSERT_NE(shop->BuyDialog()->Item(), nullptr);
    EXPECT_EQ(shop->BuyDialog()->Item()->itemId, 2203u);
    EXPECT_EQ(LabelText("CurPrice"), "1个装  30天  56M");
    EXPECT_EQ(LabelText("M_count"), "294 M");
    ClickShop("ok");
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 4; }));
    EXPECT_EQ(BoxText(), "购买成功，是否要立即穿戴？");
    Answer(4);
    const int before = received[2001];
    ASSERT_TRUE(PollUntil([&] { return shop->BuyDialog() == nullptr && received[2001] > before; }));
    EXPECT_EQ(Own()->mCoins, 294);
    EXPECT_EQ(LabelText("Mmine"), "294");
    server.Stop(); // the world is read after its thread ended
    EXPECT_EQ(served->World().player.mCoins, 294);
    ASSERT_EQ(served->World().ledger.records.size(), 1u);
    EXPECT_EQ(served->World().ledger.records[0].item, 2203u);
    int requests = 0;
    for (const auto& r : server.ReceivedMessages()) {
        requests += r.id == 5002 ? 1 : 0;
    }
    EXPECT_EQ(requests, 1);
}

// The player enters in the basic coat, buys the jacket and wears it at once.
class ShopWearLoopback : public ShopLoopback {
protected:
    void Configure(world::World& world) override { world.player.equipSlots[2] = -2; }
};

TEST_F(ShopWearLoopback, AClothingWornAtOnceAsksForTheBagAndDressesThePreview) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    ClickShop("buynormal_1");
    ASSERT_NE(shop->BuyDialog(), nullptr);
    OpenFrames();
    ASSERT_NE(shop->BuyDialog()->Item(), nullptr);
    const auto bought = static_cast<int32_t>(shop->BuyDialog()->Item()->itemId);
    EXPECT_NE(shop->PreviewPlayerPart(2), bought);
    ClickShop("ok");
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 4; }));
    EXPECT_EQ(BoxText(), "购买成功，是否要立即穿戴？");
    Answer(3);
    EXPECT_TRUE(PollUntil([&] { return shop->PreviewPlayerPart(2) == bought; }));
    // The ask leaves with the dressing; the server reads it on its own thread.
    EXPECT_TRUE(PollUntil([&] { return Requests(7000) >= 2; }))
        << "once before the shop, once after the wear";
    EXPECT_EQ(Requests(7002), 1);
}

TEST_F(ShopLoopback, ABillToAFriendMovesNoMoneyAndIsSentOnce) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    ClickShop("buynormal_1");
    ASSERT_NE(shop->BuyDialog(), nullptr);
    OpenFrames();
    shop->BuyDialog()->SelectPayment(1);
    SetEdit("PlayerName", "Kai");
    ClickShop("ok");
    ClickShop("ok");
    ASSERT_TRUE(PollUntil([&] { return received[5017] >= 1; }));
    EXPECT_EQ(BoxText(), "帐单已经成功寄出，请耐心等待对方回复");
    const int before = received[2001];
    ASSERT_TRUE(PollUntil([&] { return shop->BuyDialog() == nullptr && received[2001] > before; }));
    EXPECT_EQ(Own()->mCoins, 350);
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, 350);
    ASSERT_EQ(served->World().ledger.records.size(), 1u);
    EXPECT_EQ(served->World().ledger.records[0].request, 5016);
    EXPECT_EQ(served->World().ledger.records[0].to, "Kai");
    int bills = 0;
    for (const auto& r : server.ReceivedMessages()) {
        bills += r.id == 5016 ? 1 : 0;
    }
    EXPECT_EQ(bills, 1);
}

TEST_F(ShopLoopback, AGiftChargesTheGiverWhatTheDialogShowed) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    shop->UpdateMultiplier(); // the worn card, as the next 2001 brings it
    ClickShop("presentnormal_1");
    ASSERT_NE(shop->GiftDialog(), nullptr);
    OpenFrames();
    const int32_t shown = Number("M_count");
    SetEdit("PlayerName", "Kai");
    ClickShop("ok");
    ClickShop("ok");
    ASSERT_TRUE(PollUntil([&] { return received[5009] >= 1; }));
    EXPECT_EQ(BoxText(), "赠送成功!");
    ASSERT_TRUE(ClosedAndRead([&] { return shop->GiftDialog() == nullptr; }));
    EXPECT_EQ(Own()->mCoins, shown);
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, shown);
    ASSERT_EQ(served->World().ledger.records.size(), 1u);
    EXPECT_EQ(served->World().ledger.records[0].request, 5008);
    EXPECT_EQ(served->World().ledger.records[0].to, "Kai");
    EXPECT_EQ(Requests(5008), 1);
}

TEST_F(ShopLoopback, TheCartAsksUnderACardAndBuysAtFullPrice) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    shop->UpdateMultiplier(); // the worn card, as the next 2001 brings it
    ClickShop("fitnormal_1");
    ClickShop("BuyAll");
    ASSERT_NE(shop->CartDialog(), nullptr);
    OpenFrames();
    const int32_t shown = Number("M_count");
    EXPECT_EQ(shown, 350 - 80); // the cart never takes the card
    ClickShop("ok");
    ASSERT_EQ(BoxType(), 4);
    Answer(3);
    ClickShop("ok"); // in flight: nothing more
    ASSERT_TRUE(PollUntil([&] { return received[5021] >= 1; }));
    EXPECT_EQ(BoxText(), "购买成功 请去我的房间查收");
    ASSERT_TRUE(ClosedAndRead([&] { return shop->CartDialog() == nullptr; }));
    EXPECT_EQ(Own()->mCoins, shown);
    ASSERT_TRUE(AskAgain());
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, shown);
    ASSERT_EQ(served->World().ledger.records.size(), 1u);
    EXPECT_EQ(served->World().ledger.records[0].request, 5020);
    EXPECT_EQ(Requests(5020), 1);
    ExpectSameItems(2203);
}

// Refusals by world line: the box shows the refusal and nothing moves on either side.
class ShopRefusal : public ShopLoopback,
                    public ::testing::WithParamInterface<std::pair<int32_t, const char*>> {
protected:
    void Configure(world::World& world) override {
        world.ledger.refusals[5002] = GetParam().first;
    }
};

TEST_P(ShopRefusal, ChangesNothing) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    const std::size_t bagBefore = g_pItemBag->Items().size();
    ClickShop("buynormal_1");
    OpenFrames();
    ClickShop("ok");
    ASSERT_TRUE(PollUntil([&] { return received[5003] >= 1; }));
    EXPECT_EQ(BoxText(), GetParam().second);
    ASSERT_TRUE(ClosedAndRead([&] { return shop->BuyDialog() == nullptr; }));
    ASSERT_TRUE(AskAgain());
    EXPECT_EQ(Own()->mCoins, 350);
    EXPECT_EQ(g_pItemBag->Items().size(), bagBefore);
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, 350);
    EXPECT_TRUE(served->World().ledger.records.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Results, ShopRefusal,
    ::testing::Values(std::pair<int32_t, const char*>{-3, "G币/M币/积分不足 请检查"},
                      std::pair<int32_t, const char*>{-4, "小屋空间不够 请检查"},
                      std::pair<int32_t, const char*>{-8, "不能购买异性服装 请检查"}));

// The connection closed on a purchase, applied or not: after a fresh login the record and
// the bag equal the world's, which received the request once; the client resends nothing.
class ShopDropped : public ShopLoopback,
                    public ::testing::WithParamInterface<std::tuple<uint16_t, uint8_t>> {
protected:
    void Configure(world::World& world) override {
        world.ledger.dropId = std::get<0>(GetParam());
        world.ledger.dropAt = std::get<0>(GetParam()) == 5016 ? 2 : 1;
        world.ledger.dropApplied = std::get<1>(GetParam());
    }
};

TEST_P(ShopDropped, AFreshLoginSeesTheWorldsLedger) {
    const uint16_t id = std::get<0>(GetParam());
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    if (id == 5002) {
        ClickShop("buynormal_1");
        OpenFrames();
        ClickShop("ok");
    } else if (id == 5020) {
        ClickShop("fitnormal_1");
        ClickShop("BuyAll");
        ASSERT_NE(shop->CartDialog(), nullptr);
        OpenFrames();
        ClickShop("ok");
        if (BoxType() == 4) {
            Answer(3); // the card question
        }
    } else {
        // Two bills to a friend: the second is cut.
        for (int bill = 0; bill < 2; ++bill) {
            ui->CloseMessageBox(); // the first bill's result
            ClickShop("buynormal_1");
            ASSERT_NE(shop->BuyDialog(), nullptr);
            OpenFrames();
            shop->BuyDialog()->SelectPayment(1);
            SetEdit("PlayerName", "Kai");
            ClickShop("ok");
            if (bill == 0) {
                ASSERT_TRUE(PollUntil([&] { return received[5017] >= 1; }));
                ASSERT_TRUE(ClosedAndRead([&] { return shop->BuyDialog() == nullptr; }));
            }
        }
    }
    ASSERT_TRUE(PollUntil([&] { return !realNet->IsConnected(); }));
    ASSERT_TRUE(LogInAgain());
    const int32_t coins = Own()->mCoins;
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, coins);
    EXPECT_EQ(Requests(id), id == 5016 ? 2 : 1);
    EXPECT_EQ(served->World().ledger.received.at(id), id == 5016 ? 2u : 1u);
    const bool applied = std::get<1>(GetParam()) != 0;
    if (id == 5002 || id == 5020) {
        ASSERT_EQ(served->World().ledger.records.size(), applied ? 1u : 0u);
        // The cart pays the full price, the buy the 7 card's.
        EXPECT_EQ(coins, applied ? (id == 5002 ? 294 : 270) : 350);
        ExpectSameItems(2203);
    } else {
        EXPECT_EQ(served->World().ledger.records.size(), applied ? 2u : 1u);
        EXPECT_EQ(coins, 350); // bills move no money
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, ShopDropped,
                         ::testing::Combine(::testing::Values(uint16_t{5002}, uint16_t{5016},
                                                                uint16_t{5020}),
                                            ::testing::Values(uint8_t{0}, uint8_t{1})));

// Under each card and a bargain a buy (an M coat) and a package (G, full price) cost what
// their dialogs showed, on both sides, with one request each.
class ShopCards : public ShopLoopback,
                  public ::testing::WithParamInterface<std::pair<uint32_t, int32_t>> {
protected:
    void Configure(world::World& world) override {
        world.ledger.card = GetParam().first;
        world.ledger.bargainCode = GetParam().second;
        world.ledger.bargainValue = 80;
    }
    // Opens the dialog of the first cell, buys with its first option and says No to a
    // question; the balance label the dialog showed.
    int32_t BuyFirstCell(const std::function<CShopDlg*()>& slot, const char* balance) {
        ui->CloseMessageBox(); // a box left by the last purchase covers the shop
        ClickShop("buynormal_1");
        CShopDlg* d = slot();
        EXPECT_NE(d, nullptr);
        if (d == nullptr) {
            return -1;
        }
        OpenFrames();
        const int32_t shown = Number(balance);
        const int before = received[5003];
        ClickShop("ok");
        EXPECT_TRUE(PollUntil([&] { return received[5003] > before; }));
        if (BoxType() == 4) {
            Answer(4);
        }
        EXPECT_TRUE(ClosedAndRead([&] { return slot() == nullptr; }));
        return shown;
    }
};

TEST_P(ShopCards, ABuyAndAPackageCostWhatTheirDialogsShowed) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    shop->UpdateMultiplier();
    const int32_t m = BuyFirstCell([&] { return shop->BuyDialog(); }, "M_count");
    EXPECT_EQ(Own()->mCoins, m);
    // A package (G) never takes a card or a bargain: 12800 - 4800 under each.
    shop->SelectCurrency(0);
    shop->SelectCategory(14000);
    ASSERT_TRUE(PollUntil([&] { return Shown("buynormal_1"); }));
    const int32_t g = BuyFirstCell([&] { return shop->PackDialog(); }, "G_count");
    EXPECT_EQ(g, 12800 - 4800);
    EXPECT_EQ(Own()->gCoins, g);
    ASSERT_TRUE(AskAgain());
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, m);
    EXPECT_EQ(served->World().player.gCoins, g);
    EXPECT_EQ(served->World().ledger.records.size(), 2u);
    EXPECT_EQ(Requests(5002), 2);
    ExpectSameItems(2203);
    ExpectSameItems(600003);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, ShopCards,
    ::testing::Values(std::pair<uint32_t, int32_t>{0, -1}, std::pair<uint32_t, int32_t>{100065, -1},
                      std::pair<uint32_t, int32_t>{100069, -1},
                      std::pair<uint32_t, int32_t>{100781, -1},
                      std::pair<uint32_t, int32_t>{100783, -1},
                      std::pair<uint32_t, int32_t>{100067, -1},
                      std::pair<uint32_t, int32_t>{0, 0}));

// The sample's appended catalogue: women's hair, trousers and shoes in M (the cart's
// rows), a hair on sale and an M package. Their kinds are the sample dress table's.
class ShopSampleRows : public ShopLoopback {
protected:
    void SetUp() override {
        test::PutKinds({{2231, 101}, {2232, 101}, {2331, 103}, {2531, 105}});
        ShopLoopback::SetUp();
    }
    // The 1-based cell of item id on the shown page, -1 when it is not there.
    int CellOf(uint32_t id) const {
        const CShopData::ItemList& list = shop->PageList();
        for (std::size_t i = 0; i < list.size() && i < CStateShop::kItemCells; ++i) {
            if (list[i]->itemId == id) {
                return static_cast<int>(i) + 1;
            }
        }
        return -1;
    }
    void ClickCell(const char* button, int cell) {
        std::string name = button;
        name += std::to_string(cell);
        ClickShop(name);
    }
    // Tries the hair and the trousers on, opens the cart with their rows chosen only and
    // bills Kai for each: the chain's first 5016 is sent.
    void BillTheCart() {
        ASSERT_TRUE(
            PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
        for (const auto& [category, id] : {std::pair<int32_t, uint32_t>{1000, 2231},
                                           std::pair<int32_t, uint32_t>{3000, 2331}}) {
            shop->SelectCategory(category);
            const int cell = CellOf(id);
            ASSERT_GT(cell, 0) << id;
            ClickCell("fitnormal_", cell);
        }
        ClickShop("BuyAll");
        CShopBuyAllDlg* cart = shop->CartDialog();
        ASSERT_NE(cart, nullptr);
        OpenFrames();
        // Only the two tried rows: the worn items the avatar starts in stay out.
        for (std::size_t r = 0; r < cart->Rows().size(); ++r) {
            const std::string& name = cart->Rows()[r].name;
            cart->SetChosen(r,
                            name == roomtest::G("金色长发") || name == roomtest::G("白色短裙"));
        }
        ASSERT_TRUE(Shown("payment"));
        cart->SelectPayment(1);
        SetEdit("PlayerName", "Kai");
        ClickShop("ok");
        ClickShop("ok"); // in flight: nothing more
        ASSERT_EQ(cart->Purchase().size(), 2u);
    }
    // Balances on both sides as they were; the world read after its thread ended.
    void ExpectNoMoneyMoved() {
        EXPECT_EQ(Own()->mCoins, 350);
        EXPECT_EQ(Own()->gCoins, 12800);
        server.Stop();
        EXPECT_EQ(served->World().player.mCoins, 350);
        EXPECT_EQ(served->World().player.gCoins, 12800);
    }
};

TEST_F(ShopSampleRows, TheOnSaleDialogChargesWhatItShowed) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    shop->UpdateMultiplier();
    shop->SelectCategory(1000);
    const int cell = CellOf(2232);
    ASSERT_GT(cell, 0);
    ClickCell("buynormal_", cell);
    ASSERT_NE(shop->OnsaleDialog(), nullptr);
    ASSERT_EQ(shop->BuyDialog(), nullptr);
    OpenFrames();
    const int32_t shown = Number("M_count");
    EXPECT_EQ(shown, 350 - 105); // 150 M for 30 days under the 7 card
    ClickShop("ok");
    ClickShop("ok"); // in flight: nothing more
    ASSERT_TRUE(PollUntil([&] { return received[5003] >= 1; }));
    if (BoxType() == 4) {
        Answer(4); // not worn now
    }
    ASSERT_TRUE(ClosedAndRead([&] { return shop->OnsaleDialog() == nullptr; }));
    EXPECT_EQ(Own()->mCoins, shown);
    ASSERT_TRUE(AskAgain());
    int held = 0;
    for (const BagItemRecord& b : g_pItemBag->Items()) {
        held += b.itemId == 2232 ? 1 : 0;
    }
    EXPECT_EQ(held, 1);
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, shown);
    ASSERT_EQ(served->World().ledger.records.size(), 1u);
    EXPECT_EQ(served->World().ledger.records[0].request, 5002);
    EXPECT_EQ(served->World().ledger.records[0].item, 2232u);
    EXPECT_EQ(Requests(5002), 1);
    ExpectSameItems(2232);
}

TEST_F(ShopSampleRows, TheCartBillsEachRowOnceAndMovesNoMoney) {
    BillTheCart();
    ASSERT_TRUE(PollUntil([&] { return received[5017] >= 2; }));
    EXPECT_EQ(BoxText(), "帐单已经成功寄出，请耐心等待对方回复");
    ASSERT_TRUE(ClosedAndRead([&] { return shop->CartDialog() == nullptr; }));
    ExpectNoMoneyMoved();
    const auto& records = served->World().ledger.records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].item, 2231u);
    EXPECT_EQ(records[1].item, 2331u);
    for (const auto& r : records) {
        EXPECT_EQ(r.request, 5016);
        EXPECT_EQ(r.to, "Kai");
    }
    EXPECT_EQ(Requests(5016), 2);
}

TEST_F(ShopSampleRows, APackGiftChargesTheGiverWhatTheDialogShowed) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue() && Shown("buynormal_1"); }));
    shop->SelectCategory(14000);
    ASSERT_TRUE(PollUntil([&] { return Shown("presentnormal_1"); }));
    ClickShop("presentnormal_1");
    ASSERT_NE(shop->PackGiftDialog(), nullptr);
    ASSERT_EQ(shop->PackGiftDialog()->Set()->itemId, 600004u);
    OpenFrames();
    const int32_t shown = Number("M_count");
    EXPECT_EQ(shown, 350 - 120); // a package takes no card
    SetEdit("PlayerName", "Kai");
    ClickShop("ok");
    ClickShop("ok"); // in flight: nothing more
    ASSERT_TRUE(PollUntil([&] { return received[5009] >= 1; }));
    EXPECT_EQ(BoxText(), "赠送成功!");
    ASSERT_TRUE(ClosedAndRead([&] { return shop->PackGiftDialog() == nullptr; }));
    EXPECT_EQ(Own()->mCoins, shown);
    ASSERT_TRUE(AskAgain());
    ExpectSameItems(600004); // the gift is Kai's: in neither bag
    server.Stop();
    EXPECT_EQ(served->World().player.mCoins, shown);
    ASSERT_EQ(served->World().ledger.records.size(), 1u);
    EXPECT_EQ(served->World().ledger.records[0].request, 5008);
    EXPECT_EQ(served->World().ledger.records[0].item, 600004u);
    EXPECT_EQ(served->World().ledger.records[0].to, "Kai");
    EXPECT_EQ(Requests(5008), 1);
}

// The chain's second bill refused: the first stays sent, no money moves on either side.
class ShopCartSecondBillRefused : public ShopSampleRows {
protected:
    void Configure(world::World& world) override {
        world.ledger.refusals[5016] = -4;
        world.ledger.refusedFrom[5016] = 2;
    }
};

TEST_F(ShopCartSecondBillRefused, KeepsTheFirstAndSaysSo) {
    BillTheCart();
    ASSERT_TRUE(PollUntil([&] { return received[5017] >= 2; }));
    EXPECT_EQ(BoxText(), "出错了，只成功寄出帐单1份");
    ASSERT_TRUE(ClosedAndRead([&] { return shop->CartDialog() == nullptr; }));
    ASSERT_TRUE(AskAgain());
    ExpectNoMoneyMoved();
    ASSERT_EQ(served->World().ledger.records.size(), 1u);
    EXPECT_EQ(served->World().ledger.records[0].item, 2231u);
    EXPECT_EQ(served->World().ledger.received.at(5016), 2u);
    EXPECT_EQ(Requests(5016), 2);
}

// The connection closed on the chain's second bill, applied or not: after a fresh login
// the record and the bag equal the world's, which received each bill once.
class ShopCartDropped : public ShopSampleRows, public ::testing::WithParamInterface<uint8_t> {
protected:
    void Configure(world::World& world) override {
        world.ledger.dropId = 5016;
        world.ledger.dropAt = 2;
        world.ledger.dropApplied = GetParam();
    }
};

TEST_P(ShopCartDropped, AFreshLoginSeesTheWorldsLedger) {
    BillTheCart();
    ASSERT_TRUE(PollUntil([&] { return !realNet->IsConnected(); }));
    EXPECT_EQ(received[5017], 1);
    ASSERT_TRUE(LogInAgain());
    const std::size_t bag = g_pItemBag->Items().size();
    ExpectNoMoneyMoved();
    EXPECT_EQ(served->World().bag.size(), bag);
    EXPECT_EQ(served->World().ledger.records.size(), GetParam() != 0 ? 2u : 1u);
    EXPECT_EQ(served->World().ledger.received.at(5016), 2u);
    EXPECT_EQ(Requests(5016), 2); // nothing resent
}

INSTANTIATE_TEST_SUITE_P(Drops, ShopCartDropped, ::testing::Values(uint8_t{0}, uint8_t{1}));

// The sample's tagged lists as a woman sees them: each shows its records (with the kinds
// of the sample dress table) in its own currency and nothing of the other sex.
class ShopSampleLists : public ShopSampleRows {
protected:
    void SetUp() override {
        test::PutKinds({{2101, 1},
                        {2203, 2},
                        {2305, 3},
                        {1411, 105},
                        {828, 104},
                        {20006, 105},
                        {1292, 103},
                        {949, 104},
                        {1408, 101},
                        {1125, 1}});
        ShopSampleRows::SetUp();
    }
};

TEST_F(ShopSampleLists, HotNewFestivePointAndPetFoodRowsShow) {
    ASSERT_TRUE(PollUntil([&] { return !shop->WaitingForCatalogue(); }));
    const struct {
        int32_t filter;
        int32_t category;
        std::vector<uint32_t> ids;
    } kLists[] = {
        // hot, festive, new (first in its list), pet food, points (any category)
        {0, 12000, {1411}},         {255, 12000, {828}},
        {0, 15000, {1292}},         {255, 15000, {949}},
        {255, 5000, {20006, 2531}}, {0, 44000, {1090000}},
        {255, 44000, {1090001}},    {CStateShop::kPointFilter, 0, {1408}},
    };
    for (const auto& l : kLists) {
        SCOPED_TRACE(testing::Message() << l.filter << " " << l.category);
        shop->SelectCurrency(l.filter);
        if (l.filter != CStateShop::kPointFilter) {
            shop->SelectCategory(l.category);
        }
        Step(50);
        std::vector<uint32_t> ids;
        for (const ShopItemRecord* r : shop->PageList()) {
            ids.push_back(r->itemId);
        }
        EXPECT_EQ(ids, l.ids);
        ASSERT_FALSE(shop->PageList().empty());
        EXPECT_TRUE(Shown("buynormal_1"));
        EXPECT_EQ(roomtest::G(LabelText("namenormal_1").c_str()), shop->PageList()[0]->name);
    }
    // The point price reads in points, the new record's mark shows.
    EXPECT_EQ(shop->PageList()[0]->currency, 4);
    shop->SelectCurrency(255);
    shop->SelectCategory(5000);
    Step(50);
    EXPECT_TRUE(Shown("new_1"));
    EXPECT_FALSE(Shown("new_2"));
}

} // namespace
} // namespace shoptest
