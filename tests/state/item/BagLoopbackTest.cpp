// The bag in the house over a real connection to the sample world with its bag joined
// (world.txt, then world-bag.txt): a sale, more space and a card put into use and taken
// off; refusals. After 2001 the record, the bag list and the in-use pairs equal the
// world's, which received each request once; a refusal changes nothing on either side.
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "2DControl/CtlAvtShow.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "state/ScreenUi.h"
#include "state/item/ItemDlg.h"
#include "state/item/StateMyHouse.h"
#include "system/File.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "tests/state/item/HouseFixture.h"
#include "tests/state/item/HouseLoopback.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldHouse.h"

namespace housetest {
namespace {

constexpr uint16_t kSpareSlot = 450; // Red_Pencil: a colour pencil, not in use
constexpr int kPencilPair = 2;

class BagLoopback : public HouseLoopbackWorld {
protected:
    void Start(const std::function<void(world::World&)>& edit = {}) {
        Enter(ReadSample("world.txt") + ReadSample("world-bag.txt"), edit);
        if (HasFatalFailure()) {
            return;
        }
        Click("itemcase");
        ASSERT_NE(house->Bag(), nullptr);
        // The opening effects end by asking for the record and the bag.
        ASSERT_TRUE(PollUntil([&] { return received[7001] >= 1 && !Bag().Items().empty(); }));
    }
    CItemDlg& Bag() const { return *house->Bag(); }
    // Pages to the slot's row and fires its list (2 a click, 3 a double click).
    void Pick(uint16_t slot, int list) {
        const auto& items = Bag().Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].bagSlot != slot) {
                continue;
            }
            while (static_cast<std::size_t>(Bag().Page() - 1) * CItemDlg::kRows > i) {
                Bag().OnPageUp();
            }
            while (static_cast<std::size_t>(Bag().Page()) * CItemDlg::kRows <= i) {
                Bag().OnPageDown();
            }
            Fire(screenui::Named("CabinetButton%d", static_cast<int>(i % CItemDlg::kRows) + 1),
                 list);
            return;
        }
        ADD_FAILURE() << "slot " << slot << " is not in the bag";
    }
    bool Holds(uint16_t slot) const {
        for (const BagItemRecord& r : Bag().Items()) {
            if (r.bagSlot == slot) {
                return true;
            }
        }
        return false;
    }
    // Once the server has stopped: the record, the bag list and the pairs as the world has them.
    void ExpectTheLedger() {
        const world::World& ledger = served->World();
        const CPlayerInfo* me = Own();
        EXPECT_EQ(me->gCoins, ledger.player.gCoins);
        EXPECT_EQ(me->mCoins, ledger.player.mCoins);
        EXPECT_EQ(me->itemSlots, ledger.player.itemSlots);
        std::vector<std::pair<uint16_t, uint32_t>> ours;
        std::vector<std::pair<uint16_t, uint32_t>> theirs;
        for (const BagItemRecord& r : Bag().Items()) {
            ours.emplace_back(r.bagSlot, r.itemId);
        }
        for (const world::BagItem& b : ledger.bag) {
            if (b.slot >= CItemDlg::kBagFirst && b.slot <= CItemDlg::kBagLast) {
                theirs.emplace_back(b.slot, b.id);
            }
        }
        EXPECT_EQ(ours, theirs);
        for (int pair = 0; pair < 20; ++pair) {
            SCOPED_TRACE(pair);
            const int16_t slot = ledger.player.functionSlots[pair];
            EXPECT_EQ(me->functionItems[pair].bagSlot, slot < 0 ? int16_t{-1} : slot);
        }
    }
};

// The sample pack's dress tables: every row of every page shows its prop on the prop model
// or its 2-D picture, and every card kind in use shows its item.
TEST_F(BagLoopback, EveryPageShowsItsItemsFromThePack) {
    ASSERT_TRUE(LoadDressTable());
    SetCurrentArc("Datas\\UI.bin");
    g_pUIPicMgr->PreloadCommon(); // as the game does at start: the item pictures among them
    Start();
    const auto preview = [](const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl(name));
    };
    const auto showing = [](const Ctl2D::CCtlAvtShow* p, int32_t id) {
        if (id >= 200000 && id <= 299999) {
            return p->GetPicture() != nullptr;
        }
        return p->GetMainModel() != nullptr && p->GetMainModel()->GetPart(1) != nullptr;
    };
    EXPECT_EQ(Bag().PageCount(), 4);
    for (int page = 1; page <= Bag().PageCount(); ++page) {
        for (int row = 0; row < CItemDlg::kRows; ++row) {
            const std::size_t at = static_cast<std::size_t>((page - 1) * CItemDlg::kRows + row);
            if (at >= Bag().Items().size() || Bag().Items()[at].itemId == CItemDlg::kNone) {
                continue;
            }
            const auto id = static_cast<int32_t>(Bag().Items()[at].itemId);
            SCOPED_TRACE(id);
            auto* p = preview(screenui::Named("CabinetItem%d", row + 1));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(showing(p, id));
        }
        Bag().OnPageDown();
    }
    for (int cardPage = 0; cardPage < 2; ++cardPage) {
        for (int row = 0; row < CItemDlg::kRows; ++row) {
            const int kind = cardPage * CItemDlg::kRows + row;
            if (kind == 7) {
                continue; // no item is an effect card
            }
            SCOPED_TRACE(kind);
            auto* p = preview(screenui::Named("ItemEquipped%d", row + 1));
            ASSERT_NE(p, nullptr);
            EXPECT_NE(p->GetShownItem(), static_cast<uint32_t>(kEmptyItem));
            EXPECT_TRUE(showing(p, static_cast<int32_t>(p->GetShownItem())));
        }
        Bag().OnCardPageStep();
    }
    GetDressTable().Clear();
}

TEST_F(BagLoopback, ASaleAndMoreSpaceEndAsTheLedgerHasThem) {
    Start();
    const int32_t g = Own()->gCoins;
    const uint8_t slots = Own()->itemSlots;
    Pick(kSpareSlot, 2);
    Fire("SellItem", 2);
    ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
    Answer(1);
    int before = received[2001];
    ASSERT_TRUE(PollUntil([&] { return received[5005] >= 1 && received[2001] > before; }));
    EXPECT_FALSE(Holds(kSpareSlot));
    EXPECT_EQ(Own()->gCoins, g + world::kHousePieceSalePrice);
    Fire("BuyItemSlot", 2);
    Answer(1);
    before = received[2001];
    ASSERT_TRUE(PollUntil([&] { return received[7009] >= 1 && received[2001] > before; }));
    EXPECT_EQ(Own()->gCoins, g + world::kHousePieceSalePrice - world::kHouseSpacePrice);
    EXPECT_EQ(Own()->itemSlots, slots + world::kHouseSpaceStep);
    server.Stop(); // the world is read after its thread ended
    ExpectTheLedger();
    EXPECT_EQ(Requests(5004), 1);
    EXPECT_EQ(Requests(7008), 1);
}

TEST_F(BagLoopback, ACardPutIntoUseAndTakenOffEndsAsTheLedgerHasIt) {
    Start();
    ASSERT_NE(Own()->functionItems[kPencilPair].bagSlot, static_cast<int16_t>(kSpareSlot));
    Pick(kSpareSlot, 3);
    ASSERT_TRUE(PollUntil([&] { return received[7003] >= 1 && received[7001] >= 2; }));
    ASSERT_TRUE(PollUntil([&] { return Own()->functionItems[kPencilPair].bagSlot == static_cast<int16_t>(kSpareSlot); }));
    EXPECT_EQ(Own()->functionItems[kPencilPair].itemId, 100072);
    EXPECT_EQ(Bag().CardPage(), 1); // the pencil's kind is on the first card page
    // Its card row takes it off again.
    const int before = received[2001];
    Fire("ItemEquippedButton5", 3);
    ASSERT_TRUE(PollUntil([&] { return received[7003] >= 2 && received[2001] > before; }));
    EXPECT_NE(Own()->functionItems[kPencilPair].bagSlot, static_cast<int16_t>(kSpareSlot));
    server.Stop();
    ExpectTheLedger();
    EXPECT_EQ(Requests(7002), 2);
}

class BagLoopbackRefusal : public BagLoopback, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(BagLoopbackRefusal, ChangesNothingOnEitherSide) {
    const uint16_t refused = GetParam();
    Start([refused](world::World& world) { world.ledger.refusals[refused] = -1; });
    const int32_t g = Own()->gCoins;
    const uint8_t slots = Own()->itemSlots;
    if (refused == 5004) {
        Pick(kSpareSlot, 2);
        Fire("SellItem", 2);
        ASSERT_TRUE(PollUntil([&] { return BoxType() == 3; }));
        Answer(1);
        ASSERT_TRUE(PollUntil([&] { return received[5005] >= 1; }));
    } else {
        Fire("BuyItemSlot", 2);
        Answer(1);
        ASSERT_TRUE(PollUntil([&] { return received[7009] >= 1; }));
    }
    EXPECT_TRUE(Holds(kSpareSlot));
    EXPECT_EQ(Own()->gCoins, g);
    EXPECT_EQ(Own()->itemSlots, slots);
    server.Stop();
    ExpectTheLedger();
    EXPECT_EQ(Requests(refused), 1);
}

INSTANTIATE_TEST_SUITE_P(SaleAndSpace, BagLoopbackRefusal, ::testing::Values(uint16_t{5004}, uint16_t{7008}));

} // namespace
} // namespace housetest
