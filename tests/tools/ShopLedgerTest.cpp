// The loopback world's money ledger: prices under each card and a bargain, purchases
// applied whole or not at all, refusals that change nothing, and the drop line over a
// real connection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/net/Netvio.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

using namespace world;

// Keys: 1 a 30-day coat (G), 2 a permanent coat (G), 3 a 7-day hat (M), 4 a prop (M),
// 5 a package (M), 6 a pet (M), 7 points, 8 a permanent M coat, 9 a 30-day M coat.
const char* kSource = R"(player name=Mira gcoins=5000 mcoins=1000 points=300 carry=70002
pet kind=1000006 name=Tuft uid=70002 carried=1
friend name=Kai
account name=dancer1 password=step1234 player=Mira sex=0
account name=second password=step1234 player=Rin sex=1
sale key=1 id=2203 currency=0 price=1200 name=a days=30 count=1
sale key=2 id=2203 currency=0 price=3000 name=a days=65535 count=1
sale key=3 id=2101 currency=1 price=100 name=b days=7 count=1
sale key=4 id=100000 currency=1 price=50 name=c count=5
sale key=5 id=600002 currency=1 price=400 name=d days=30
sale key=6 id=1000006 currency=1 price=200 name=e days=30
sale key=7 id=2305 currency=4 price=120 name=f days=7
sale key=8 id=2305 currency=1 price=999 name=g days=65535
sale key=9 id=2305 currency=1 price=999 name=h days=30
)";

World Load(const std::string& extra = "") {
    World w;
    std::string error;
    // EXPECT rather than ASSERT, because a function that returns a value can't use ASSERT. A parse
    // error is reported and the test runs on with whatever was parsed.
    EXPECT_TRUE(w.Parse(std::string(kSource) + extra, error)) << error;
    return w;
}

// The card worn as the ledger wears it at attach.
World WithCard(uint32_t card, const std::string& extra = "") {
    World w = Load(extra);
    // Card 0 means no card. Otherwise the bag entry and function slot 5 must name the same slot,
    // 450, as that number is the only link between them.
    if (card != 0) {
        BagItem b;
        b.slot = 450;
        b.id = card;
        w.bag.push_back(b);
        w.player.functionSlots[5] = 450;
    }
    return w;
}

int32_t PriceOf(const World& w, uint32_t option) {
    LedgerPrice p;
    EXPECT_TRUE(LedgerPriceOf(w, option, false, &p)) << option;
    return p.price;
}

TEST(ShopLedger, CardsAndBargainPriceTheOptions) {
    // The figure after each card is the tenths of the price left to pay, and fractions are
    // dropped: 1200 * 7 / 10 = 840, 999 * 3 / 10 = 299.7, charged as 299. A bargain counts in
    // hundredths: 999 * 90 / 100 = 899.1, charged as 899.
    const struct {
        uint32_t card;
        const char* extra;
        uint32_t option;
        int32_t price;
    } cases[] = {
        {0, "", 1, 1200},
        {100065, "", 1, 840},    // 7: a 30-day option takes it
        {100785, "", 2, 3000},   // 7: never a permanent one
        {100067, "", 3, 90},     // 9
        {100783, "", 9, 499},    // 5: 499.5 truncated
        {100783, "", 8, 999},    // 5: permanent
        {100781, "", 8, 299},    // 3: even a permanent one
        {100069, "", 3, 0},      // 0: free for 7 days
        {100069, "", 9, 999},    // but not for 30 days
        {100790, "", 8, 999},    // nor permanent
        {100065, "", 4, 50},     // props never take a card
        {100065, "", 5, 400},    // nor packages
        {100065, "", 7, 120},    // nor points
        {100065, "", 6, 140},    // a pet does
        // A granted bargain of 90 (9.0) applies without a card, even to a permanent option.
        {0, "ledger bargain=0 value=90\n", 8, 899},
        {0, "ledger bargain=0 value=90\n", 4, 50},
        {100065, "ledger bargain=0 value=90\n", 1, 840}, // the card wins
        {0, "ledger bargain=1 value=90\n", 8, 999},       // refused
        {0, "ledger bargain=0 value=101\n", 8, 999},      // out of 0-100: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "card " << c.card << " " << c.extra << "option "
                                        << c.option);
        EXPECT_EQ(PriceOf(WithCard(c.card, c.extra), c.option), c.price);
    }
    // Without a shown pet no bargain applies.
    World petless = Load("ledger bargain=0 value=50\n");
    // The source lets the player carry pet 70002, so it has to be cleared here. With the pet
    // shown, a bargain of 50 would bring 999 down to 499.
    petless.player.carriedPet = -1;
    EXPECT_EQ(PriceOf(petless, 8), 999);
    LedgerPrice p;
    // An option that isn't on sale is reported by the return value, so p must not be read after
    // it.
    EXPECT_FALSE(LedgerPriceOf(petless, 42, false, &p));
}

TEST(ShopLedger, PurchasesMoveMoneyAndLandByKind) {
    World w = WithCard(100065);
    uint16_t slot = 0;
    ASSERT_EQ(LedgerBuy(w, 1, "", &slot), 0);
    // The worn card counts in a single purchase: 1200 becomes 840, leaving 4160.
    EXPECT_EQ(w.player.gCoins, 5000 - 840);
    EXPECT_EQ(slot, 200); // the wardrobe
    ASSERT_EQ(LedgerBuy(w, 4, "", &slot), 0);
    // The card in slot 450 doesn't push the prop further back; the purchase takes the first slot
    // of the bag's range.
    EXPECT_EQ(slot, 400); // the bag
    ASSERT_EQ(LedgerBuy(w, 5, "", &slot), 0);
    EXPECT_EQ(slot, 600); // sets and packages
    ASSERT_EQ(LedgerBuy(w, 7, "", &slot), 0);
    // Points pay for this one, 300 - 120, and the card gives nothing off.
    EXPECT_EQ(w.player.points, 180);
    ASSERT_EQ(LedgerBuy(w, 6, "Bun", &slot), 0);
    ASSERT_EQ(w.player.pets.size(), 2u);
    EXPECT_EQ(w.player.pets.back().name, "Bun");
    // The prop and the package cost their full 50 and 400, the pet 200 * 7 / 10 = 140, which
    // leaves 410.
    EXPECT_EQ(w.player.mCoins, 1000 - 50 - 400 - 140);
    EXPECT_EQ(w.ledger.records.size(), 5u);
    // The balance the client showed is what the ledger charged.
    EXPECT_EQ(w.ledger.records[0].paid, 840);
}

TEST(ShopLedger, RefusalsChangeNothing) {
    uint16_t slot = 0;
    // The balances sit where they matter: 2999 is one short of option 2, 99 one short of option 3.
    // The cart {3, 8, 8} adds up to 2098 against 1000. In the carts with 42 or a pet, option 3
    // comes first and could be bought alone, so a cart applied item by item would show up as lost
    // coins.
    const struct {
        const char* what;
        int32_t want;
        int32_t gCoins, mCoins; // the balances before
        std::function<int32_t(World&)> run;
    } cases[] = {
        {"unknown option", -1, 5000, 1000, [&](World& w) { return LedgerBuy(w, 42, "", &slot); }},
        {"too dear", -3, 2999, 1000, [&](World& w) { return LedgerBuy(w, 2, "", &slot); }},
        {"pet without name", -1, 5000, 1000, [&](World& w) { return LedgerBuy(w, 6, "", &slot); }},
        {"pet name taken", -9, 5000, 1000, [&](World& w) { return LedgerBuy(w, 6, "Tuft", &slot); }},
        {"bill to a stranger", 1, 5000, 1000, [](World& w) { return LedgerBill(w, "Nobody", 3, ""); }},
        {"bill of G coins", -6, 5000, 1000, [](World& w) { return LedgerBill(w, "Kai", 1, ""); }},
        {"bill refused", -7, 5000, 1000, [](World& w) { return LedgerBill(w, "Rin", 3, ""); }},
        {"gift of G coins", -6, 5000, 1000, [](World& w) { return LedgerGift(w, "Kai", 1); }},
        {"gift of a pet", -12, 5000, 1000, [](World& w) { return LedgerGift(w, "Kai", 6); }},
        {"gift to a full box", 4, 5000, 1000, [](World& w) { return LedgerGift(w, "Rin", 3); }},
        {"gift too dear", -3, 5000, 99, [](World& w) { return LedgerGift(w, "Kai", 3); }},
        {"cart too dear", -3, 5000, 1000, [](World& w) { return LedgerBuyAll(w, {3, 8, 8}); }},
        {"cart with a stranger", -1, 5000, 1000, [](World& w) { return LedgerBuyAll(w, {3, 42}); }},
        {"cart with a pet", -1, 5000, 1000, [](World& w) { return LedgerBuyAll(w, {3, 6}); }},
        {"empty cart", -1, 5000, 1000, [](World& w) { return LedgerBuyAll(w, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only Rin refuses bills and has a full box, so the refusals for Kai come from the option
        // or the balance. Each case gets a fresh world, and no case sees the effects of another.
        World w = Load("ledger nobills=Rin\nledger fullmail=Rin\n");
        w.player.gCoins = c.gCoins;
        w.player.mCoins = c.mCoins;
        // A full copy taken after the balances are set, since run changes w in place.
        const World before = w;
        EXPECT_EQ(c.run(w), c.want);
        EXPECT_EQ(w.player.gCoins, before.player.gCoins);
        EXPECT_EQ(w.player.mCoins, before.player.mCoins);
        EXPECT_EQ(w.player.points, before.player.points);
        EXPECT_EQ(w.bag.size(), before.bag.size());
        EXPECT_EQ(w.player.pets.size(), before.player.pets.size());
        // A refused request must leave no record either, as the records are the ledger's account
        // of what was applied.
        EXPECT_TRUE(w.ledger.records.empty());
    }
}

TEST(ShopLedger, CartBuysEverythingAtFullPriceOrNothing) {
    World w = WithCard(100065);
    ASSERT_EQ(LedgerBuyAll(w, {1, 3, 5}), 0);
    // A cart ignores the card: option 1 costs 1200 here, not the 840 of a single purchase.
    EXPECT_EQ(w.player.gCoins, 5000 - 1200);
    EXPECT_EQ(w.player.mCoins, 1000 - 100 - 400);
    ASSERT_EQ(w.ledger.records.size(), 3u);
    // Records follow the order of the cart, so the third is the package, in the first slot of its
    // own range.
    EXPECT_EQ(w.ledger.records[2].slot, 600);

    // One wardrobe slot left: a cart of two fails whole.
    World full = Load();
    // Enough money that only the lack of room can refuse the cart, and still within an int32_t.
    full.player.gCoins = 2000000000;
    // Fills 200 to 398 and leaves 399, the last wardrobe slot, free.
    for (uint16_t s = 200; s < 399; ++s) {
        BagItem b;
        b.slot = s;
        b.id = 2203;
        full.bag.push_back(b);
    }
    const std::size_t bagBefore = full.bag.size();
    // The first coat alone would fit, so an unchanged bag and balance show that room is checked
    // for the whole cart before anything is applied.
    EXPECT_EQ(LedgerBuyAll(full, {1, 1}), -4);
    EXPECT_EQ(full.bag.size(), bagBefore);
    EXPECT_EQ(full.player.gCoins, 2000000000);
    uint16_t slot = 0;
    // The free slot is still usable after the failed cart; once it is taken, the same purchase
    // fails with -4.
    EXPECT_EQ(LedgerBuy(full, 1, "", &slot), 0);
    EXPECT_EQ(slot, 399);
    EXPECT_EQ(LedgerBuy(full, 1, "", &slot), -4);
}

// Over a connection: each purchase id answered once, forced refusals, and the drop line
// before and after applying.
class ShopLedgerServerTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, because the ledger lines differ. The world is
    // attached before the server starts and the receiver is added before connecting, so no message
    // is missed. An ASSERT here leaves only Start, not the test that called it.
    void Start(const std::string& extra) {
        World w = Load(extra);
        // The clock handed to the world stands still at 0, so results don't depend on the time of
        // the run.
        served = std::make_unique<CLoopbackWorld>(w, [] { return uint64_t{0}; });
        served->Attach(server);
        // Port 0 lets the system choose a free port, which Port() then tells the client.
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        net->m_receivers.Append(MakeMemberDelegate(this, &ShopLedgerServerTest::OnNetMessage));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        // Polling inside the condition keeps the client moving while it waits. Both ends must see
        // the connection before the login is sent.
        ASSERT_TRUE(test::WaitFor([&] {
            net->Poll();
            return net->IsConnected() && !server.Clients().empty();
        }));
        ASSERT_TRUE(test::LogInLoopback(*net));
    }
    void TearDown() override {
        // net is still null if Start failed before creating it. The delegate points at this
        // fixture and has to go before the fixture does.
        if (net) {
            net->m_receivers.Remove(MakeMemberDelegate(this, &ShopLedgerServerTest::OnNetMessage));
        }
        // Members are destroyed in reverse order, so served goes before server; stopping first
        // keeps the server's thread from calling a destroyed world. Tests that already stopped it
        // get here with a second Stop.
        server.Stop();
    }
    void OnNetMessage(CMsg& msg) {
        // Keeps the shop's range and drops the rest, such as login traffic. An answer is stored as
        // "id:result", for example "5003:0".
        if (msg.GetID() >= 5000 && msg.GetID() < 5100) {
            msg.Clear();
            int32_t result = 0;
            msg >> result;
            answers.push_back(std::to_string(msg.GetID()) + ":" + std::to_string(result));
        }
    }
    // The text goes in front of the numbers whatever the argument order: Send(5016, {3}, "Kai")
    // writes "Kai", then 3.
    void Send(uint16_t id, const std::vector<uint32_t>& values, const char* text = nullptr) {
        CMsg m;
        m.ID(id);
        if (text != nullptr) {
            m << text;
        }
        for (uint32_t v : values) {
            m << v;
        }
        net->SendMsg(m, 1, 0);
    }
    bool WaitAnswers(std::size_t n) {
        return test::WaitFor([&] {
            net->Poll();
            // Met by more than n answers too, so tests also compare the list or its size to catch
            // a duplicate.
            return answers.size() >= n;
        });
    }
    // Counts what reached the server, which shows whether the client sent a request more than
    // once.
    int Received(uint16_t id) const {
        int n = 0;
        for (const auto& r : server.ReceivedMessages()) {
            n += r.id == id ? 1 : 0;
        }
        return n;
    }

    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::vector<std::string> answers;
};

TEST_F(ShopLedgerServerTest, EachRequestIsAnsweredOnceAndForcedRefusalsWin) {
    Start("ledger refuse=5008 result=-5\n");
    // Each answer carries the request's id plus one. For 5020 the first value is the number of
    // keys that follow, so {2, 1, 3} buys options 1 and 3.
    Send(5002, {3});
    Send(5020, {9, 3}); // a count beyond the body buys nothing
    Send(5020, {2, 1, 3});
    Send(5016, {3}, "Kai");
    Send(5008, {3}, "Kai");
    ASSERT_TRUE(WaitAnswers(5));
    EXPECT_EQ(answers,
              (std::vector<std::string>{"5003:0", "5021:-1", "5021:0", "5017:0", "5009:-5"}));
    server.Stop(); // the world is read after its thread ended
    // Option 3 was bought twice, 1000 - 2 * 100 = 800, and option 1 once, 5000 - 1200 = 3800. The
    // bill and the refused 5008 take no coins.
    EXPECT_EQ(served->World().player.mCoins, 800);
    EXPECT_EQ(served->World().player.gCoins, 3800);
    EXPECT_EQ(served->World().ledger.records.size(), 4u); // three purchases and the bill
    EXPECT_EQ(Received(5002), 1);
}

class ShopLedgerDropTest : public ShopLedgerServerTest,
                           public ::testing::WithParamInterface<int> {};

TEST_P(ShopLedgerDropTest, TheDropLineClosesBeforeOrAfterApplying) {
    // The parameter goes into the drop line as it is: 1 applies the purchase before closing, 0
    // closes without applying it.
    const int applied = GetParam();
    Start("ledger drop=5002 at=2 applied=" + std::to_string(applied) + "\n");
    Send(5002, {3});
    // The first purchase must be answered before the second is sent, so that the one answer
    // counted below is certainly the first one's.
    ASSERT_TRUE(WaitAnswers(1));
    Send(5002, {3});
    ASSERT_TRUE(test::WaitFor([&] {
        net->Poll();
        return !net->IsConnected();
    }));
    // The second purchase goes unanswered in both cases, so the client can't tell from the answers
    // whether it was applied.
    EXPECT_EQ(answers.size(), 1u);
    server.Stop();
    // With applied=1 both purchases count: two records and 1000 - 200 = 800. With 0 only the first
    // does: one record and 900.
    EXPECT_EQ(served->World().ledger.records.size(), applied == 1 ? 2u : 1u);
    EXPECT_EQ(served->World().player.mCoins, applied == 1 ? 800 : 900);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfter, ShopLedgerDropTest, ::testing::Values(0, 1));

} // namespace
