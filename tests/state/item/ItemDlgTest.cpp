// The bag on its own: the card kinds, the bag list and its pages, use and take-off with
// their results, selling and buying space with the money they move, and the item panels.
#include <climits>
#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "platform/text/Gbk.h"
#include "state/NameTables.h"
#include "state/ScreenUi.h"
#include "state/item/ItemDlg.h"
#include "state/item/ItemMoney.h"
#include "tests/state/item/HouseFixture.h"
#include "tests/support/ScreenControls.h"

namespace housetest {
namespace {

// Tests the bag dialog by itself: clicks go in through the controls, server replies are handed to
// it as built messages, and the results are read from its items, the player's record, the labels
// and the requests sent. OpenBag shows the dialog with a given list and forgets the requests of
// the opening, so the counts in a test start from zero. Hand delivers a later reply; Equip, Price
// and Sold build the common ones. Slots, prices and amounts move only when a reply matches what
// the dialog asked for.
class ItemDlgTest : public HouseWorld {
protected:
    void TearDown() override {
        // Dropped before the dialog is destroyed, so that the fixture does not keep a pointer to a
        // dead dialog.
        shown = nullptr;
        dlg.reset();
    }
    // The list is delivered before ClearSent, so a later 7000 or 2000 in the counts is a refresh
    // caused by the test itself.
    CItemDlg& OpenBag(const std::vector<Item>& items = {}) {
        dlg = std::make_unique<CItemDlg>();
        Open(dlg.get());
        Msg list = BagList(items);
        dlg->OnNetMessage(list.m);
        ClearSent();
        return *dlg;
    }
    // Works on a copy, so the same message can be built once and used again. Clear readies it for
    // reading from the start.
    void Hand(Msg m) {
        m.m.Clear();
        dlg->OnNetMessage(m.m);
    }
    // A use disables the dialog screen until the answer comes; this tells whether the bag is still
    // waiting.
    bool ScreenEnabled() const {
        return !ui->GetScreen(CZorUIMgr::SCREEN_DIALOG)->IsDisabled();
    }
    // Gives -1 when there is no number label of that name, a value none of the expected pages has.
    int32_t Number(const char* name) const {
        auto* l = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name));
        return l != nullptr ? l->m_value : -1;
    }
    // The item list follows a result of 0 alone; a refusal ends after the result. With no items
    // the list is a count of 0.
    static Msg Equip(int32_t result, const std::vector<Item>& items = {}) {
        Msg m(7003);
        m << result;
        if (result == 0) {
            m << static_cast<uint32_t>(items.size());
            for (const Item& i : items) {
                m << i.slot << i.id << i.count << i.expiry.c_str() << i.name.c_str() << i.level;
            }
        }
        return m;
    }
    static Msg Price(uint32_t price, const char* name = "hat") {
        Msg m(5007);
        m << int32_t{0} << name << price << uint16_t{7} << uint8_t{0} << uint32_t{0};
        return m;
    }
    // Here the slot comes before the result, so a refusal also says which sale it is about.
    static Msg Sold(uint16_t slot, int32_t result = 0) {
        Msg m(5005);
        m << slot << result;
        return m;
    }
    std::unique_ptr<CItemDlg> dlg;
};

TEST(ItemCards, KindsMatchTheNameTableAndPairs) {
    int items = 0;
    // The whole id range is swept, so an item wrongly added to or lost from a kind changes the
    // total even if no row below names it.
    for (uint32_t id = 100000; id < 210000; ++id) {
        items += CItemDlg::CardKindOf(id) >= 0 ? 1 : 0;
    }
    EXPECT_EQ(items, 78);
    const struct {
        uint32_t item;
        int kind;
    } rows[] = {{100140, 0}, {100141, 1}, {100067, 2}, {100041, 3}, {100072, 4}, {100063, 5},
                {100089, 6}, {100420, 8}, {100890, 9}, {100728, 10}, {100733, 11},
                {202007, 12}, {100889, 13}, {100898, 14}, {100894, 15}, {100716, -1}};
    // The last row, 100716, stands for an item that is no card and gives -1; no row gives kind 7.
    for (const auto& r : rows) {
        EXPECT_EQ(CItemDlg::CardKindOf(r.item), r.kind) << r.item;
    }
    // Each kind's name finds its pair; the effect's pair exists though no item is of it.
    const int pairs[16] = {3, 4, 5, 8, 2, 6, 7, 9, 10, 11, 12, 13, 14, 15, 19, 18};
    for (int kind = 0; kind < 16; ++kind) {
        EXPECT_EQ(CItemDlg::PairOfCardName(CardKindNames[kind]), pairs[kind]) << kind;
    }
    // The name must match exactly: a trailing space is enough to find no pair.
    EXPECT_EQ(CItemDlg::PairOfCardName(G("喇叭 ").c_str()), -1);
}

TEST(ItemMoney, SumsClampIntoTheField) {
    EXPECT_EQ(AddClamped(100, 50), 150);
    // The amount is wider than the 32-bit field: 4000000000 alone exceeds INT32_MAX, so the sum
    // has to be made in 64 bits and then held at the limit instead of wrapping to a negative
    // balance.
    EXPECT_EQ(AddClamped(INT32_MAX - 1, 4000000000LL), INT32_MAX);
    EXPECT_EQ(AddClamped(INT32_MIN + 1, -4000000000LL), INT32_MIN);
}

TEST_F(ItemDlgTest, OpeningAsksForRecordFriendsAndBag) {
    // Opened without OpenBag, which would hand over a list and clear the requests this test
    // counts.
    dlg = std::make_unique<CItemDlg>();
    Open(dlg.get());
    const std::vector<uint16_t> sent = SentIds();
    EXPECT_EQ(CountSent(2031), 1);
    EXPECT_EQ(CountSent(2000), 1);
    EXPECT_EQ(CountSent(7000), 1);
    EXPECT_EQ(LabelText("NickName"), "Mira");
    EXPECT_EQ(LabelText("Money_G"), "1000");
    EXPECT_EQ(LabelText("Money_M"), "50");
    EXPECT_EQ(Number("ItemTotalPage"), 3);
    EXPECT_FALSE(Enabled("ItemPageDown")); // until the first list
    EXPECT_EQ(LabelText("ItemEquippedCate1"), "喇叭");
    // 16 kinds at eight rows to the page make two pages.
    EXPECT_EQ(Number("ItemEquippedTotalPage"), 2);
}

TEST_F(ItemDlgTest, PagesFollowTheCapacity) {
    const struct {
        uint8_t slots;
        // Eight cells to the page, rounded up, with at least one page: 8 slots fit on 1, 9 need 2,
        // 17 need 3, and 0 still shows 1.
        int32_t pages;
    } rows[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {17, 3}, {200, 25}};
    for (const auto& r : rows) {
        Own()->itemSlots = r.slots;
        OpenBag();
        EXPECT_EQ(dlg->PageCount(), r.pages) << int(r.slots);
        EXPECT_EQ(Number("ItemCurrentPage"), 1);
        // The old dialog goes before the next round; OpenBag would otherwise build the new one
        // while the old still exists.
        shown = nullptr;
        dlg.reset();
    }
}

TEST_F(ItemDlgTest, BagListKeepsTheBagAreaAndCountsCardsEverywhere) {
    // Pair 3 belongs to the speaker, kind 0, so the item in slot 401 counts as in use.
    Own()->functionItems[3] = {401, 100000};
    OpenBag({{.slot = 399, .id = 100052, .count = 2},
             {.slot = 400, .id = 100052, .count = 3},
             {.slot = 401, .id = 100000},
             {.slot = 402, .id = INT_MAX},
             {.slot = 600, .id = 100725, .count = 4},
             {.slot = 599, .id = 100725, .count = 1}});
    // Slots 400, 401, 402 and 599 are kept, 399 and 600 fall outside the bag area. The emptied
    // slot 402 keeps its place in the list.
    ASSERT_EQ(dlg->Items().size(), 4u);
    // Cards count wherever they lie: 2 in slot 399 and 3 in slot 400 make 5 wedding cards, 4 in
    // slot 600 and 1 in slot 599 make 5 birthday cards.
    EXPECT_EQ(dlg->WeddingCards(), 5);
    EXPECT_EQ(dlg->BirthdayCards(), 5);
    EXPECT_TRUE(Enabled("CabinetButton1"));
    EXPECT_TRUE(Shown("EquipFlagBack2")); // slot 401 is the speaker in use
    EXPECT_FALSE(Shown("EquipFlagBack1"));
    EXPECT_FALSE(Enabled("CabinetButton3")); // emptied slot
    EXPECT_TRUE(Enabled("ItemPageDown"));
    EXPECT_TRUE(Enabled("ItemEquippedButton1")); // the speaker row shows its item
}

TEST_F(ItemDlgTest, SelectingShowsTheDetails) {
    Item hat{.slot = 400, .id = 100001, .count = 3, .expiry = "2027-5-1", .currency = 1,
             .name = G("帽子"), .level = 12};
    OpenBag({hat});
    Fire("CabinetButton1", 2);
    EXPECT_EQ(dlg->Selected(), 0);
    EXPECT_EQ(LabelText("ItemName"), "帽子");
    EXPECT_EQ(LabelText("ItemAmount"), "X3");
    EXPECT_EQ(LabelText("LimitLevel"), "等级限制：12级");
    EXPECT_EQ(LabelText("LimitTime"), "到期时间：\r\n2027-5-1");
    // The item's currency of 1 selects the M picture; the two pictures exclude each other.
    EXPECT_TRUE(Shown("MoneyMPic"));
    EXPECT_FALSE(Shown("MoneyGPic"));
}

TEST_F(ItemDlgTest, EquipResultsTable) {
    const struct {
        int32_t result;
        bool box;
        // The text is apart from the box flag because -8 and -99 do open a box, with nothing in
        // it, while -1 opens none.
        const char* text;
    } rows[] = {{-1, false, ""}, {-2, true, "尚未达到物品装备等级"}, {-8, true, ""},
                {-14, true, "10秒以内不能再装备"}, {-99, true, ""}};
    OpenBag({{.slot = 400, .id = 100300}});
    for (const auto& r : rows) {
        Fire("CabinetButton1", 3); // uses: the screen waits
        EXPECT_FALSE(ScreenEnabled());
        Hand(Equip(r.result));
        EXPECT_EQ(BoxOpen(), r.box) << r.result;
        EXPECT_EQ(BoxText(), r.text) << r.result;
        g_pZorUIMgr->CloseMessageBox();
        EXPECT_TRUE(ScreenEnabled()) << r.result; // -1 too: never disabled for good
    }
    EXPECT_EQ(CountSent(7002), 5);
    // A refusal changes nothing, so the record is not asked for again.
    EXPECT_EQ(CountSent(2000), 0);
}

TEST_F(ItemDlgTest, EquipSuccessUpdatesOnlyBagRecords) {
    OpenBag({{.slot = 400, .id = 100300, .name = "a"}, {.slot = 401, .id = 100301}});
    const std::string fifty(50, 'n');
    // One reply with five cases: 300 lies outside the bag, 402 empties a slot not in the list, 401
    // empties one that is, 400 replaces its item and 403 is new. Two items remain, 400 and 403.
    Hand(Equip(0, {{.slot = 300, .id = 5},
                   {.slot = 402, .id = INT_MAX},
                   {.slot = 401, .id = INT_MAX},
                   {.slot = 400, .id = 100302, .count = 9, .name = fifty},
                   {.slot = 403, .id = 100303}}));
    ASSERT_EQ(dlg->Items().size(), 2u);
    EXPECT_EQ(dlg->Items()[0].itemId, 100302u);
    // A name of 50 characters must be stored whole, not cut.
    EXPECT_EQ(std::string(dlg->Items()[0].name), fifty);
    EXPECT_EQ(dlg->Items()[1].bagSlot, 403);
    EXPECT_EQ(CountSent(2000), 1);
    EXPECT_EQ(CountSent(7000), 1);
}

TEST_F(ItemDlgTest, UseNoticesByLastItem) {
    OpenBag({{.slot = 400, .id = 100866}, {.slot = 401, .id = 100883}});
    Fire("CabinetButton1", 3);
    // The reply to the wardrobe extension has the new capacity after its item list, here 96, and
    // the notice quotes it. The red envelope used next has no such field, so the item used last
    // decides how the rest is read.
    Msg wardrobe = Equip(0);
    wardrobe << uint32_t{96};
    Hand(wardrobe);
    EXPECT_EQ(BoxText(), "衣柜容量已扩充至96格");
    g_pZorUIMgr->CloseMessageBox();
    Fire("CabinetButton2", 3);
    Hand(Equip(0));
    EXPECT_EQ(BoxText(), "拆开了喜红包，得到2000G币");
}

TEST_F(ItemDlgTest, TakeOffQuestions) {
    const struct {
        int pair;
        int32_t item;
        bool asks;
        const char* text;
    } rows[] = {{6, 100807, false, ""},
                {6, 100862, false, ""},
                {6, 100806, true, "经验翻倍卡取下后即消失，是否确定取下经验翻倍卡？"},
                {6, 100863, true, "经验翻倍卡取下后即消失，是否确定取下经验翻倍卡？"},
                {19, 100897, true, "防踢卡取下后即消失，是否确定取下防踢卡？"},
                {3, 100000, false, ""}};
    for (const auto& r : rows) {
        // Pairs set in an earlier round are emptied, so just the row's own item counts as in use.
        for (FunctionItem& f : Own()->functionItems) {
            f = FunctionItem{};
        }
        // Linking the pair to slot 410 makes the double click below a take-off instead of a use.
        Own()->functionItems[r.pair] = {410, r.item};
        OpenBag({{.slot = 410, .id = static_cast<uint32_t>(r.item)}});
        Fire("CabinetButton1", 3);
        // Without a question the request leaves at once; with one, nothing may be sent before the
        // answer.
        EXPECT_EQ(CountSent(7002), r.asks ? 0 : 1) << r.item;
        EXPECT_EQ(BoxText(), r.text) << r.item;
        if (r.asks) {
            Answer(4); // No: nothing
            EXPECT_EQ(CountSent(7002), 0);
            // After a No the question can be asked again, and this time Yes sends the request.
            Fire("CabinetButton1", 3);
            Answer(3);
            EXPECT_EQ(CountSent(7002), 1) << r.item;
            Frame(); // the box has gone: the bag still waits for the answer
            EXPECT_FALSE(ScreenEnabled());
            Hand(Equip(0));
            EXPECT_TRUE(ScreenEnabled());
        }
        g_pZorUIMgr->CloseMessageBox();
        shown = nullptr;
        dlg.reset();
    }
}

TEST_F(ItemDlgTest, CardRowsTakeOffByTheirPair) {
    Own()->functionItems[12] = {405, 100727}; // invisibility: shown, nothing taken off
    Own()->functionItems[8] = {406, 100020};  // body-shape pill, kind 3
    OpenBag({{.slot = 405, .id = 100727}, {.slot = 406, .id = 100020}});
    // Rows are numbered from 1, so the fourth is kind 3, whose pair is 8: the request must name
    // slot 406.
    Fire("ItemEquippedButton4", 3);
    ASSERT_EQ(CountSent(7002), 1);
    // The slot goes out low byte first: 406 is 0x0196, so 0x96 and then 0x01.
    EXPECT_EQ(SentBody(7002), (std::vector<uint8_t>{406 & 0xFF, 406 >> 8}));
    Hand(Equip(0));
    Fire("ItemEquippedPageDown", 2);
    EXPECT_EQ(dlg->CardPage(), 2);
    EXPECT_EQ(LabelText("ItemEquippedCate1"), "双倍热量卡");
    // The third row of the second page is 8 + 2 = kind 10, the invisibility card in pair 12. The
    // count stays at 1, since this card is not taken off from here.
    Fire("ItemEquippedButton3", 3); // kind 10
    EXPECT_EQ(CountSent(7002), 1);
    Fire("ItemEquippedPageUp", 2);
    // The first click goes from page 2 to 1, the second from 1 round to 2.
    Fire("ItemEquippedPageUp", 2); // wraps
    EXPECT_EQ(dlg->CardPage(), 2);
}

TEST_F(ItemDlgTest, RecordRelinksPairsAndTurnsToTheUsedCard) {
    // The pair knows its slot but not its item, as kEmptyItem says; the id has to be looked up in
    // the bag list.
    Own()->functionItems[18] = {420, kEmptyItem}; // couple-action card, kind 15
    OpenBag({{.slot = 420, .id = 100893}});
    Fire("CabinetButton1", 3);
    Hand(Equip(0));
    Msg info(2001);
    info << int32_t{0};
    // The record's arrival fills the pair from slot 420 and turns to the page of the card just
    // used: kind 15 is on page 15 / 8 + 1 = 2, in row 15 % 8 + 1 = 8. The last used item is then
    // forgotten, so a later record does not turn the page again.
    Hand(info);
    EXPECT_EQ(Own()->functionItems[18].itemId, 100893);
    EXPECT_EQ(dlg->CardPage(), 2);
    EXPECT_EQ(dlg->LastUsed(), -1);
    EXPECT_TRUE(Enabled("ItemEquippedButton8"));
}

TEST_F(ItemDlgTest, SellingRefusesInUseItemsButNotTheSticker) {
    Own()->functionItems[3] = {400, 100000};
    // Pair 14 links the sticker in slot 401, so it is in use just like the speaker, yet its sale
    // is let through to the price question.
    Own()->functionItems[14] = {401, 202000};
    OpenBag({{.slot = 400, .id = 100000}, {.slot = 401, .id = 202000}});
    Fire("CabinetButton1", 2);
    Fire("SellItem", 2);
    EXPECT_EQ(BoxText(), "该物品正在装备中，不可出售");
    // The refusal comes before the price is asked, so no 5006 has left.
    EXPECT_EQ(CountSent(5006), 0);
    g_pZorUIMgr->CloseMessageBox();
    Fire("CabinetButton2", 2);
    Fire("SellItem", 2);
    EXPECT_EQ(CountSent(5006), 1);
}

TEST_F(ItemDlgTest, SaleMovesTheQuotedPriceOnceAndAsksForTheRecord) {
    OpenBag({{.slot = 400, .id = 100300}, {.slot = 401, .id = 100301}});
    Fire("CabinetButton1", 2);
    Fire("SellItem", 2);
    Fire("SellItem", 2); // one question at a time
    EXPECT_EQ(CountSent(5006), 1);
    // The price reply opens the question; the sale itself, 5004, is sent only after the answer.
    Hand(Price(300));
    EXPECT_EQ(BoxText(), "hat出售价格：300G币");
    Answer(1);
    EXPECT_EQ(SentBody(5004), (std::vector<uint8_t>{400 & 0xFF, 400 >> 8}));
    Hand(Price(99999)); // unasked: the sale in flight keeps its price
    EXPECT_FALSE(BoxOpen());
    Hand(Sold(401)); // not ours
    EXPECT_EQ(dlg->Items().size(), 2u);
    Hand(Sold(400));
    ASSERT_EQ(dlg->Items().size(), 1u);
    // 1000 + 300: the amount is the quoted price kept since the question, as the sold reply
    // carries none.
    EXPECT_EQ(Own()->gCoins, 1300);
    EXPECT_EQ(LabelText("Money_G"), "1300");
    EXPECT_EQ(CountSent(2000), 1);
    Hand(Sold(400)); // a repeat changes nothing
    EXPECT_EQ(Own()->gCoins, 1300);
}

TEST_F(ItemDlgTest, RefusedOrCancelledSaleChangesNothing) {
    OpenBag({{.slot = 400, .id = 100300}});
    Fire("CabinetButton1", 2);
    Fire("SellItem", 2);
    Hand(Price(300));
    Answer(2);
    EXPECT_EQ(CountSent(5004), 0);
    // After the cancel no sale is in flight, so a sold reply for that very slot must leave the
    // item where it is.
    Hand(Sold(400));
    EXPECT_EQ(dlg->Items().size(), 1u);
    // A cancelled question leaves the way free for the next one.
    Fire("SellItem", 2);
    Hand(Price(300));
    Answer(1);
    // The slot matches but the result refuses, so neither the item nor the coins move.
    Hand(Sold(400, -1));
    EXPECT_EQ(dlg->Items().size(), 1u);
    EXPECT_EQ(Own()->gCoins, 1000);
}

TEST_F(ItemDlgTest, BuyingSpace) {
    OpenBag();
    Fire("BuyItemSlot", 2);
    EXPECT_EQ(BoxText(), "是否花费1000G币扩充空间？");
    Answer(1);
    // Four bytes, low byte first: 0x0190 is 400, the bag's number in this request, where the
    // wardrobe's is 200.
    EXPECT_EQ(SentBody(7008), (std::vector<uint8_t>{0x90, 0x01, 0, 0}));
    Msg other(7009);
    other << uint32_t{200} << int32_t{0} << uint32_t{1000} << uint32_t{40};
    Hand(other); // the wardrobe's: not asked here
    EXPECT_EQ(Own()->gCoins, 1000);
    Msg ok(7009);
    // After the number and the result come the cost and the new total: 1000 is taken from the
    // coins, leaving 0, and 32 replaces the old capacity.
    ok << uint32_t{400} << int32_t{0} << uint32_t{1000} << uint32_t{32};
    Hand(ok);
    EXPECT_EQ(BoxText(), "花费 1000 G币\r\n道具空间增加到32格");
    EXPECT_EQ(Own()->itemSlots, 32);
    // 32 slots at eight to the page make four pages, so the page count follows the purchase
    // without a new list.
    EXPECT_EQ(Number("ItemTotalPage"), 4);
    EXPECT_EQ(Own()->gCoins, 0);
    EXPECT_EQ(CountSent(2000), 1);
    g_pZorUIMgr->CloseMessageBox();
    Fire("BuyItemSlot", 2);
    Answer(1);
    Msg refused(7009);
    // A refusal ends after the result; cost and total are absent and must not be read.
    refused << uint32_t{400} << int32_t{-1};
    Hand(refused);
    EXPECT_EQ(BoxText(), "G币不足或空间已达到最大数量，购买空间失败");
    EXPECT_EQ(Own()->itemSlots, 32);
}

TEST_F(ItemDlgTest, InvitationsCountCardsAndSummarise) {
    OpenBag({{.slot = 400, .id = 100052, .count = 3}});
    Msg friends(2032);
    friends << int32_t{0} << uint32_t{3} << "Ann" << "Bo" << "Cy";
    Hand(friends);
    Fire("CabinetButton1", 3);
    EXPECT_TRUE(Shown("WinInvitation"));
    EXPECT_FALSE(Enabled("WinItemMain"));
    EXPECT_EQ(LabelText("InvitationNumRest"), "3");
    EXPECT_TRUE(Shown("BirthDayCard2"));
    // Nobody is ticked yet, so the send is stopped with a notice.
    Fire("SendInvitation", 2);
    EXPECT_EQ(BoxText(), "请选择要邀请的好友");
    g_pZorUIMgr->CloseMessageBox();
    Fire("InviteAll", 2); // ticks itself
    EXPECT_EQ(LabelText("InvitationReceiver"), "3 位好友");
    SetEdit("InvitationTitle", "hi");
    Fire("SendInvitation", 2);
    // One message goes to each ticked friend, three in all.
    EXPECT_EQ(CountSent(6004), 3);
    // The answers carry no name, so they are counted: the summary needs three of them, and two
    // with result 0 give two successes.
    for (int32_t result : {0, -1, 0}) {
        Msg a(6005);
        a << result;
        Hand(a);
    }
    EXPECT_EQ(BoxText(), "共发送3份结婚喜帖，其中2份发送成功");
    EXPECT_FALSE(Shown("WinInvitation"));
    g_pZorUIMgr->CloseMessageBox();
    EXPECT_TRUE(Enabled("WinItemMain"));
    // The cards have been spent, so the bag list is fetched again, once for the whole batch.
    EXPECT_EQ(CountSent(7000), 1);
}

TEST_F(ItemDlgTest, TooFewCardsSendsNothing) {
    OpenBag({{.slot = 400, .id = 100052, .count = 1}});
    Msg friends(2032);
    friends << int32_t{0} << uint32_t{2} << "Ann" << "Bo";
    Hand(friends);
    Fire("CabinetButton1", 3);
    auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("InviteFriendList"));
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < 2; ++row) {
        // Selecting the row in code does not tell the dialog, so its handler is called by hand for
        // each row.
        list->SelectItem(row);
        dlg->OnInviteFriendList();
    }
    // With both friends ticked one by one the all button has to go down by itself.
    EXPECT_TRUE(test::IsPushed("InviteAll"));
    Fire("SendInvitation", 2);
    // Two friends need two cards and there is one, so the batch is refused as a whole instead of
    // sending the first invitation.
    EXPECT_EQ(BoxText(), "喜帖数量不足,请去商城购买");
    EXPECT_EQ(CountSent(6004), 0);
}

TEST_F(ItemDlgTest, BannerSendsFilteredAndWaitsForItsOwnResult) {
    OpenBag({{.slot = 402, .id = 100501}});
    Fire("CabinetButton1", 3);
    EXPECT_EQ(LabelText("BannerCaption"), "怨气横幅");
    Fire("SendBanner", 2);
    EXPECT_EQ(BoxText(), "请输入对象");
    g_pZorUIMgr->CloseMessageBox();
    SetEdit("BannerReceiver", "Kai");
    SetEdit("BannerText", "hello");
    Fire("SendBanner", 2);
    ASSERT_EQ(CountSent(2054), 1);
    // The panel is locked while the banner is under way, so a second one cannot be sent before the
    // result.
    EXPECT_FALSE(Enabled("WinBannerUse"));
    Msg failed(2055);
    failed << int32_t{-3};
    Hand(failed);
    EXPECT_EQ(BoxText(), "怨气横幅发送失败");
    g_pZorUIMgr->CloseMessageBox();
    // A failure unlocks the panel and leaves it open for another try.
    EXPECT_TRUE(Enabled("WinBannerUse"));
    Msg others(2055);
    others << int32_t{0} << uint32_t{2} << "Kai";
    // A 2055 can also tell of someone else's banner: the name in it is not the player's, so the
    // panel stays and the bag is not asked for.
    Hand(others);
    EXPECT_TRUE(Shown("WinBannerUse"));
    EXPECT_EQ(CountSent(7000), 0);
    Msg mine(2055);
    mine << int32_t{0} << uint32_t{2} << "Mira";
    // Mira is the player's own nickname, which marks this as the awaited result: the panel closes
    // and the bag is refreshed.
    Hand(mine);
    EXPECT_FALSE(Shown("WinBannerUse"));
    EXPECT_EQ(CountSent(7000), 1);
}

TEST_F(ItemDlgTest, RadarResults) {
    // Pair 4 is that of kind 1, the second row, which is why ItemEquippedButton2 opens the radar.
    Own()->functionItems[4] = {403, 100141};
    OpenBag({{.slot = 403, .id = 100141}});
    const struct {
        int32_t result;
        int32_t server;
        // Server -1 stands for the server selection screen; for 9 the line after the break stays
        // empty.
        const char* text;
    } rows[] = {{0, -1, "超级雷达搜索到玩家Kai在\r\n服务器选择界面"},
                {0, 9, "超级雷达搜索到玩家Kai在\r\n"},
                {1, 0, "超级雷达搜索到玩家Kai不在线"},
                {2, 0, "超级雷达未搜索到玩家Kai"},
                {3, 0, "请去商城购买超级雷达"}};
    for (const auto& r : rows) {
        Fire("ItemEquippedButton2", 4);
        EXPECT_TRUE(Shown("WinRadarUse"));
        SetEdit("RadarObj", "Kai");
        Fire("UseRadar", 2);
        Msg m(2051);
        m << "Kai" << r.result;
        // The two server fields follow a result of 0 alone.
        if (r.result == 0) {
            m << r.server << uint32_t{0};
        }
        Hand(m);
        EXPECT_EQ(BoxText(), r.text) << r.result << " " << r.server;
        EXPECT_FALSE(Shown("WinRadarUse"));
        g_pZorUIMgr->CloseMessageBox();
        EXPECT_TRUE(Enabled("WinItemMain"));
    }
    EXPECT_EQ(CountSent(2050), 5);
}

TEST_F(ItemDlgTest, HostileRepliesCutShortKeepTheSnapshot) {
    // Two items are the state to be kept: an applied bag list would leave one, and an applied
    // emptying of slot 400 would take one away.
    OpenBag({{.slot = 400, .id = 100300}, {.slot = 401, .id = 100301}});
    Msg friends(2032);
    friends << int32_t{0} << uint32_t{2} << "Ann" << "Bo";
    std::vector<Msg> whole;
    whole.push_back(BagList({{.slot = 402, .id = 1}}));
    whole.push_back(Equip(0, {{.slot = 400, .id = INT_MAX}}));
    whole.push_back(friends);
    // No price, radar, space or sale was asked for in this test, yet each cut reply must warn: the
    // body is read in full before the dialog decides whether it was waiting for it.
    whole.push_back(Price(5));
    Msg radar(2051);
    radar << "Kai" << int32_t{0} << int32_t{1} << uint32_t{0};
    whole.push_back(radar);
    Msg space(7009);
    space << uint32_t{400} << int32_t{0} << uint32_t{1} << uint32_t{2};
    whole.push_back(space);
    Msg sold(5005);
    sold << uint16_t{400} << int32_t{0};
    whole.push_back(sold);
    for (Msg& w : whole) {
        const std::vector<uint8_t> body = w.m.Body();
        // Each length from 0 up to one byte short is tried, so the whole message is not among
        // them. The 5005 body of 6 bytes, for example, gives the cuts 0 to 5.
        for (std::size_t cut = 0; cut < body.size(); ++cut) {
            CMsg m;
            m.ID(w.m.GetID());
            if (cut > 0) {
                m.WriteData(body.data(), static_cast<uint32_t>(cut));
            }
            const uint32_t before = Warnings();
            dlg->OnNetMessage(m);
            // Exactly one warning per cut message: a second would mean that reading went on after
            // the first failure.
            EXPECT_EQ(Warnings(), before + 1) << w.m.GetID() << " cut " << cut;
            ASSERT_EQ(dlg->Items().size(), 2u) << w.m.GetID() << " cut " << cut;
            EXPECT_FALSE(BoxOpen()) << w.m.GetID() << " cut " << cut;
        }
    }
    EXPECT_EQ(Own()->gCoins, 1000);
    auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("InviteFriendList"));
    // Some cuts fall after the first complete name, so no row here shows that friends are added
    // only once the whole list has been read.
    EXPECT_EQ(list->RowCount(), 0);
}

} // namespace
} // namespace housetest
