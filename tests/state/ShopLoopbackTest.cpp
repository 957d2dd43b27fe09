// The shop over a real connection to the loopback world of the sample with a worn card: the
// catalogue downloads, a coat is bought through the buy dialog, and the balance the dialog
// showed is what the ledger charged and what 2001 brings back.
#include <functional>
#include <map>

#include "2DControl/NoticeBoxDlg.h"
#include "system/StateMgr.h"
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

} // namespace
} // namespace shoptest
