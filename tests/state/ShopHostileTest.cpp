// The dialogs' replies cut short or with counts their body cannot hold, handed through the
// shop with each request in flight: the dialog stays open and waiting, its friend list,
// boxes and sent messages are unchanged, a warning is logged, the connection stays.
#include <gtest/gtest.h>

#include "2DControl/CtlListCtrl.h"
#include "tests/data/WireBuilders.h"
#include "tests/state/ShopFixture.h"

namespace shoptest {
namespace {

// Drives the shop to a point where a purchase request is in flight, then feeds it damaged replies
// and compares a snapshot of dialog, boxes, friend list, sent ids and coins before and after each
// one. The arm picks which dialog and payment are open, and with them the reply that ends the
// wait. Arm values index the name and reply tables, so a new arm needs an entry at the same
// position in both. A separate test covers a successful buy whose slot is incomplete.
enum Arm { kBuy, kBill, kGift, kCart, kCartBill };

const char* ArmName(Arm a) {
    static const char* names[] = {"buy", "bill", "gift", "cart", "cartbill"};
    return names[a];
}

class ShopHostile : public ShopWorld, public ::testing::WithParamInterface<Arm> {
protected:
    void SetUp() override {
        EnterShop();
        DeliverCatalogue();
        for (int i = 0; i < 3; ++i) {
            Step(500);
        }
        switch (GetParam()) {
        case kBuy:
        case kBill:
            ClickShop("buynormal_1");
            OpenFrames();
            if (GetParam() == kBill) {
                shop->BuyDialog()->SelectPayment(1);
                SetEdit("PlayerName", "Kai");
            }
            break;
        case kGift:
            ClickShop("presentnormal_1");
            OpenFrames();
            SetEdit("PlayerName", "Kai");
            break;
        case kCart:
        case kCartBill:
            ClickShop("fitnormal_2"); // an M coat: the cart may bill it
            ClickShop("BuyAll");
            OpenFrames();
            if (GetParam() == kCartBill) {
                shop->CartDialog()->SelectPayment(1);
                SetEdit("PlayerName", "Kai");
            }
            break;
        }
        ASSERT_NE(Open(), nullptr);
        // Two names give the list two rows, the baseline that a partly read or replaced list would
        // change.
        Hand(wire::NameList(2032, {"Kai", "Nox"}).msg);
        ClickShop("ok");
        // Drops the request just sent, so any id seen later was caused by a damaged reply.
        ClearSent();
    }
    CShopDlg* Open() const {
        switch (GetParam()) {
        case kBuy:
        case kBill:
            return shop->BuyDialog();
        case kGift:
            return shop->GiftDialog();
        default:
            return shop->CartDialog();
        }
    }
    // The reply the arm waits for.
    uint16_t Awaited() const {
        // Indexed by Arm: both billing arms wait for 5017, whichever dialog sent the bill.
        static const uint16_t replies[] = {5003, 5017, 5009, 5021, 5017};
        return replies[GetParam()];
    }
    // Whether the open dialog reads the id.
    bool Read(uint16_t id) const {
        switch (GetParam()) {
        case kBuy:
        case kBill:
            return id == 2032 || id == 5003 || id == 5017;
        case kGift:
            return id == 2032 || id == 5009;
        default:
            return id == 2032 || id == 5017 || id == 5021;
        }
    }
    // Equality is defaulted, so a field added here is compared after every damaged message without
    // further code.
    struct Snapshot {
        const void* dialog = nullptr;
        bool closed = false;
        bool waiting = false;
        int box = -1;
        std::string text;
        int friends = -1;
        std::vector<uint16_t> sent;
        bool connected = true;
        int32_t coins = 0;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take() const {
        Snapshot s;
        CShopDlg* d = Open();
        s.dialog = d;
        if (d != nullptr) {
            s.closed = d->IsClosed();
            auto* cart = shop->CartDialog();
            // The cart reports its wait through InFlight, the other dialogs through a nonzero
            // Pending.
            s.waiting = cart != nullptr && d == cart ? cart->InFlight() : d->Pending() != 0;
        }
        s.box = BoxType();
        s.text = BoxText();
        auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("Friend_List"));
        // -1 marks a missing list control, which stays distinct from a list with no rows.
        s.friends = list != nullptr ? list->RowCount() : -1;
        s.sent = SentIds();
        s.connected = net->connected;
        s.coins = Own()->mCoins;
        return s;
    }
};

std::vector<wire::Built> Replies() {
    using wire::Writer;
    std::vector<wire::Built> all;
    // Three names against the two already shown: a list wrongly accepted would change the row
    // count.
    all.push_back(wire::NameList(2032, {"Kai", "Nox", "星月"}));
    all.push_back(Writer(5003).I32(0).U16(401).Done());
    all.push_back(Writer(5017).I32(0).Done());
    all.push_back(Writer(5009).I32(0).Done());
    all.push_back(Writer(5021).I32(0).Done());
    return all;
}

TEST_P(ShopHostile, CutRepliesAndBrokenCountsChangeNothing) {
    SCOPED_TRACE(ArmName(GetParam()));
    const Snapshot start = Take();
    ASSERT_TRUE(start.waiting);
    ASSERT_EQ(start.friends, 2);
    const std::vector<wire::Built> replies = Replies();
    for (const wire::Built& whole : replies) {
        const uint16_t id = whole.msg.GetID();
        // 5003's slot is read only when the question is asked (a test of its own).
        const std::size_t cuts = id == 5003 ? 4 : whole.msg.Body().size();
        // Stops short of the full length, so no complete reply is handed here; for 5003 the cuts
        // keep 0 to 3 bytes of its four-byte result.
        for (std::size_t n = 0; n < cuts; ++n) {
            SCOPED_TRACE(testing::Message() << id << " cut at " << n);
            const uint32_t warnings = Warnings();
            Hand(wire::Cut(whole.msg, n));
            Step();
            EXPECT_EQ(Take(), start);
            // Replies meant for another dialog are handed over too; they need not warn but must
            // still change nothing.
            if (Read(id)) {
                EXPECT_GE(Warnings() - warnings, 1u);
            }
        }
        for (std::size_t at : whole.counts) {
            SCOPED_TRACE(testing::Message() << id << " count broken");
            const uint32_t warnings = Warnings();
            Hand(wire::Patch32(whole.msg, at, 0x7FFFFFFF));
            // Three names can be read before the fourth runs out, so this catches a list that is
            // filled before the whole body has been checked.
            Hand(wire::Patch32(whole.msg, at, 4)); // one more name than the body holds
            Step();
            EXPECT_EQ(Take(), start);
            // One warning for each of the two broken counts. Read is not consulted, so a reply
            // with a count must be one that every arm reads, as 2032 is.
            EXPECT_GE(Warnings() - warnings, 2u);
        }
    }
    // The whole awaited reply is still taken.
    const wire::Built* awaited = nullptr;
    for (const wire::Built& b : replies) {
        if (b.msg.GetID() == Awaited()) {
            awaited = &b;
        }
    }
    ASSERT_NE(awaited, nullptr);
    // Offset 0 holds the result, so this is a complete reply carrying -1. It must end the wait,
    // which shows the dialog was still listening after all the damaged ones.
    Hand(wire::Patch32(awaited->msg, 0, static_cast<uint32_t>(-1)));
    EXPECT_FALSE(Take().waiting);
}

INSTANTIATE_TEST_SUITE_P(Arms, ShopHostile,
                         ::testing::Values(kBuy, kBill, kGift, kCart, kCartBill));

class ShopSlotTest : public ShopWorld {};

TEST_F(ShopSlotTest, ABuyWithoutItsSlotWarnsAndSendsTheItemToTheRoom) {
    EnterShop();
    DeliverCatalogue();
    Step(500);
    ClickShop("buynormal_1");
    OpenFrames();
    ClickShop("ok");
    ClearSent();
    const uint32_t warnings = Warnings();
    // The result 0 is complete, but the slot has one byte of its two. The buy therefore counts as
    // done, while the wear question is replaced by a plain box and no 7002 goes out.
    Hand(wire::Writer(5003).I32(0).U8(1).Done().msg); // half a slot
    EXPECT_GE(Warnings() - warnings, 1u);
    EXPECT_EQ(BoxType(), 1);
    EXPECT_EQ(BoxText(), "购买成功 请去我的房间查收");
    EXPECT_EQ(CountSent(7002), 0);
    // Allows up to ten steps of 50 for the dialog to close, and stops as soon as it has.
    for (int i = 0; i < 10 && shop->BuyDialog() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(shop->BuyDialog(), nullptr);
    EXPECT_EQ(CountSent(2000), 1);
}

} // namespace
} // namespace shoptest
