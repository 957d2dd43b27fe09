// The wardrobe in the house over a real connection to the sample's loopback world: a sale,
// more space, a refusal, and a space purchase whose connection closes before or after the
// world applied it, followed by a fresh login. After 2001 the record and the lists equal the world's ledger,
// which received each request once; a refusal changes nothing on either side.
#include <algorithm>
#include <functional>
#include <map>

#include "state/ScreenUi.h"
#include "state/item/HouseCabinetDlg.h"
#include "state/item/StateMyHouse.h"
#include "system/StateMgr.h"
#include "tests/state/item/HouseFixture.h"
#include "tests/state/item/HouseLoopback.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldHouse.h"

namespace housetest {
namespace {

// Plays the user at the wardrobe against a served loopback world and compares the client's record
// and clothes list with what the world holds. Start brings a test to a filled wardrobe; Pick,
// Click and Answer then act on it, and PollUntil runs frames until the awaited replies are counted
// in received. A count of 2001 noted before polling tells a newer record from the one that came at
// login. The closing checks stop the server first and then read the world through served.
constexpr uint16_t kSoldSlot = 11; // Paper_Star: neither worn nor in use

class HouseLoopback : public HouseLoopbackWorld {
protected:
    void Start(const std::function<void(world::World&)>& edit = {}) {
        Enter(ReadSample("world.txt"), edit);
        // A failed ASSERT inside Enter returns from Enter alone, so without this check the clicks
        // below would run with no house.
        if (HasFatalFailure()) {
            return;
        }
        Click("clothespress");
        ASSERT_NE(house->Wardrobe(), nullptr);
        Steps(10);
        Ask(7000);
        // A filled list shows that the answer to 7000 has reached the wardrobe; before that Pick
        // would find no cell to fire.
        ASSERT_TRUE(PollUntil([&] { return !house->Wardrobe()->Clothes().empty(); }));
    }
    // Fires list (2 a tick, 3 a double click) of the dress page's cell holding the slot.
    void Pick(uint16_t slot, int list = 2) {
        const auto& clothes = house->Wardrobe()->Clothes();
        // The cells are numbered from 1 in list order, eight to the page: a slot at index 2 fires
        // CabinetButton3, and one at index 8 or later is reported as a failure.
        for (std::size_t i = 0; i < clothes.size() && i < 8; ++i) {
            if (clothes[i].bagSlot == slot) {
                Fire(screenui::Named("CabinetButton%d", static_cast<int>(i) + 1), list);
                return;
            }
        }
        ADD_FAILURE() << "slot " << slot << " is not on the first page";
    }
    // The client's side of the comparison: looks the slot up in the list the wardrobe shows.
    // WorldHolds asks the same of the world's own bag.
    bool Holds(uint16_t slot) const {
        for (const BagItemRecord& r : house->Wardrobe()->Clothes()) {
            if (r.bagSlot == slot) {
                return true;
            }
        }
        return false;
    }
    bool WorldHolds(uint16_t slot) const {
        for (const world::BagItem& b : served->World().bag) {
            if (b.slot == slot) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(HouseLoopback, ASaleAndMoreSpaceEndAsTheLedgerHasThem) {
    Start();
    const int32_t g = Own()->gCoins;
    const uint8_t wear = Own()->wearSlots;
    Pick(kSoldSlot);
    Click("Sell");
    // The question need not be open right after the click, so frames are run until it is; Answer
    // needs a box to press.
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
    Answer(1);
    const int before = received[2001];
    // The 5005 reply settles the list, but the coins are compared with a record that came after it
    // was asked for again, hence both conditions.
    ASSERT_TRUE(PollUntil([&] { return received[5005] >= 1 && received[2001] > before; }));
    EXPECT_FALSE(Holds(kSoldSlot));
    EXPECT_EQ(Own()->gCoins, g + world::kHouseSalePrice);
    Click("BuyWearSlot");
    Answer(1);
    const int afterSale = received[2001];
    ASSERT_TRUE(PollUntil([&] { return received[7009] >= 1 && received[2001] > afterSale; }));
    // Both amounts are counted from the coins at the start, so a sale or a purchase booked twice
    // would show here.
    EXPECT_EQ(Own()->gCoins, g + world::kHouseSalePrice - world::kHouseSpacePrice);
    EXPECT_EQ(Own()->wearSlots, wear + world::kHouseSpaceStep);
    server.Stop(); // the world is read after its thread ended
    EXPECT_EQ(served->World().player.gCoins, Own()->gCoins);
    EXPECT_EQ(served->World().player.wearSlots, Own()->wearSlots);
    EXPECT_FALSE(WorldHolds(kSoldSlot));
    // One request each: neither the sale nor the purchase was sent again while waiting for its
    // reply.
    EXPECT_EQ(Requests(5004), 1);
    EXPECT_EQ(Requests(7008), 1);
}

TEST_F(HouseLoopback, ARenewalEndsAsTheLedgerHasIt) {
    constexpr uint16_t kExpired = 9; // Glide_Shoes, worn and expired
    Start();
    const int32_t g = Own()->gCoins;
    // A double click on the expired item leads to the renewal question, where a click on a sound
    // one puts it on or takes it off.
    Pick(kExpired, 3);
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
    Answer(1);
    const int before = received[2001];
    ASSERT_TRUE(PollUntil([&] { return received[7011] >= 1 && received[2001] > before; }));
    EXPECT_EQ(Own()->gCoins, g - world::kHouseRenewalPrice);
    for (const BagItemRecord& r : house->Wardrobe()->Clothes()) {
        if (r.bagSlot == kExpired) {
            EXPECT_EQ(r.expired, 0);
        }
    }
    server.Stop();
    EXPECT_EQ(served->World().player.gCoins, Own()->gCoins);
    for (const world::BagItem& b : served->World().bag) {
        if (b.slot == kExpired) {
            // The world's lastByte is the counterpart of expired in the client's record, so both
            // sides must read 0 once the item is renewed.
            EXPECT_EQ(b.lastByte, 0);
        }
    }
    EXPECT_EQ(Requests(7010), 1);
}

TEST_F(HouseLoopback, ARefusedSaleChangesNothingOnEitherSide) {
    // The ledger answers the sale with -1, so the 5005 still arrives and is the one thing to wait
    // for; no newer 2001 is required.
    Start([](world::World& world) { world.ledger.refusals[5004] = -1; });
    const int32_t g = Own()->gCoins;
    Pick(kSoldSlot);
    Click("Sell");
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
    Answer(1);
    ASSERT_TRUE(PollUntil([&] { return received[5005] >= 1; }));
    EXPECT_TRUE(Holds(kSoldSlot));
    EXPECT_EQ(Own()->gCoins, g);
    server.Stop();
    EXPECT_EQ(served->World().player.gCoins, g);
    EXPECT_TRUE(WorldHolds(kSoldSlot));
    EXPECT_EQ(Requests(5004), 1);
}

TEST_F(HouseLoopback, PuttingOnAndTakingOffEndAsTheWorldHasThem) {
    constexpr uint16_t kSpare = 10; // Round_Glasses: stored, not worn
    // Generic because it searches both the client's equippedBagSlots and the world's equipSlots.
    const auto wears = [](const auto& slots) {
        return std::find(std::begin(slots), std::end(slots), static_cast<int16_t>(kSpare)) !=
               std::end(slots);
    };
    Start();
    ASSERT_FALSE(wears(Own()->equippedBagSlots));
    // The same double click puts the item on in the first round and takes it off in the second.
    for (const bool on : {true, false}) {
        const int before = received[2001];
        Pick(kSpare, 3);
        // The 7003 count runs on over both rounds, so the second needs 2, while the count of 2001
        // is noted afresh in each round.
        ASSERT_TRUE(PollUntil([&] { return received[7003] >= (on ? 1 : 2) && received[2001] > before; }));
        EXPECT_EQ(wears(Own()->equippedBagSlots), on);
        EXPECT_EQ(BoxType(), -1);
    }
    server.Stop();
    EXPECT_FALSE(wears(served->World().player.equipSlots));
    EXPECT_EQ(Requests(7002), 2);
}

// The parameter goes into dropApplied: with 0 the connection closes before the world applies the
// request, with 1 after it.
class HouseLoopbackDrop : public HouseLoopback, public ::testing::WithParamInterface<int> {};

TEST_P(HouseLoopbackDrop, AClosedConnectionThenAFreshLoginShowsTheLedger) {
    const int applied = GetParam();
    Start([applied](world::World& world) {
        world.ledger.dropId = 7008;
        // The first request with this id is the one that closes the connection.
        world.ledger.dropAt = 1;
        world.ledger.dropApplied = static_cast<uint8_t>(applied);
    });
    const int32_t g = Own()->gCoins;
    const uint8_t wear = Own()->wearSlots;
    Click("BuyWearSlot");
    Answer(1);
    ASSERT_TRUE(PollUntil([&] { return !realNet->IsConnected(); }));
    // Without the 7009 reply the client cannot know the outcome, which is why the record is
    // fetched again after the new login.
    EXPECT_EQ(received[7009], 0);
    ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(PollUntil([&] { return realNet->IsConnected(); }));
    // The new connection has to log in before the record is asked for; the same server still runs,
    // so its ledger carries over.
    ASSERT_TRUE(test::LogInLoopback(*realNet));
    const int before = received[2001];
    Ask(2000);
    ASSERT_TRUE(PollUntil([&] { return received[2001] > before; }));
    // With 1 the price is gone and the space has grown although no reply came; with 0 both are as
    // before.
    EXPECT_EQ(Own()->gCoins, applied == 1 ? g - world::kHouseSpacePrice : g);
    EXPECT_EQ(Own()->wearSlots, applied == 1 ? wear + world::kHouseSpaceStep : wear);
    server.Stop();
    EXPECT_EQ(served->World().player.gCoins, Own()->gCoins);
    EXPECT_EQ(served->World().player.wearSlots, Own()->wearSlots);
    // Still one after the reconnect: the purchase is not repeated on the new connection, which
    // could charge twice.
    EXPECT_EQ(Requests(7008), 1);
}

TEST_P(HouseLoopbackDrop, AClosedSaleThenAFreshLoginShowsTheLedger) {
    const int applied = GetParam();
    Start([applied](world::World& world) {
        world.ledger.dropId = 5004;
        world.ledger.dropAt = 1;
        world.ledger.dropApplied = static_cast<uint8_t>(applied);
    });
    const int32_t g = Own()->gCoins;
    Pick(kSoldSlot);
    Click("Sell");
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
    Answer(1);
    ASSERT_TRUE(PollUntil([&] { return !realNet->IsConnected(); }));
    EXPECT_TRUE(Holds(kSoldSlot)); // no answer: the wardrobe changed nothing
    ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(PollUntil([&] { return realNet->IsConnected(); }));
    ASSERT_TRUE(test::LogInLoopback(*realNet));
    const int before = received[2001];
    const int bags = received[7001];
    Ask(2000);
    Ask(7000);
    // The coins come with the record and the clothes with the bag list, two separate replies, so
    // both must be newer than the drop.
    ASSERT_TRUE(PollUntil([&] { return received[2001] > before && received[7001] > bags; }));
    EXPECT_EQ(Own()->gCoins, applied == 1 ? g + world::kHouseSalePrice : g);
    EXPECT_EQ(Holds(kSoldSlot), applied == 0);
    server.Stop();
    EXPECT_EQ(served->World().player.gCoins, Own()->gCoins);
    EXPECT_EQ(WorldHolds(kSoldSlot), applied == 0);
    EXPECT_EQ(Requests(5004), 1);
}

// Two tests with two values give four runs.
INSTANTIATE_TEST_SUITE_P(BeforeAndAfter, HouseLoopbackDrop, ::testing::Values(0, 1));

} // namespace
} // namespace housetest
