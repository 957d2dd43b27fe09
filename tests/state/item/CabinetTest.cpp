// The wardrobe on its own: the two tabs and their pages, putting on and renewing by double
// click, selling with the worn-item guard, buying space once, and the money each moves.
#include <climits>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlNumLabel.h"
#include "state/item/HouseCabinetDlg.h"
#include "system/File.h"
#include "system/SceneNode.h"
#include "system/UIPicMgr.h"
#include "tests/state/item/HouseFixture.h"
#include "tests/support/GoldenWindow.h"

namespace housetest {
namespace {

// Each test sets the own record, opens the wardrobe with a bag list and then plays the server:
// clicks are checked by the requests they send, and replies are handed straight to the dialog.
// Money and capacity are read back from the own record, which the dialog changes only on the reply
// it waits for.
class CabinetTest : public HouseWorld {
protected:
    void TearDown() override {
        // The fixture's pointer is cleared first, so that it does not outlive the dialog it points
        // to.
        shown = nullptr;
        dlg.reset();
    }
    CHouseCabinetDlg& OpenWardrobe(const std::vector<Item>& items) {
        dlg = std::make_unique<CHouseCabinetDlg>();
        Open(dlg.get());
        Msg list = BagList(items);
        dlg->OnNetMessage(list.m);
        // Requests sent while opening are dropped, so a test's counts start from its own clicks.
        ClearSent();
        return *dlg;
    }
    void Hand(Msg m) {
        m.m.Clear();
        dlg->OnNetMessage(m.m);
    }
    int32_t Number(const char* name) const {
        auto* l = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name));
        // A missing label gives -1, which matches no page count, so the comparison fails instead
        // of crashing.
        return l != nullptr ? l->m_value : -1;
    }
    // The answer to 5006, used for both selling and renewing: a sale reads the price, a renewal
    // reads the renewal cost and the 30 days. Currency 0 is shown as G and 1 as M; a renewal cost
    // of 0 means the item can't be renewed.
    static Msg Price(uint32_t price, uint32_t renewal = 0, uint8_t currency = 0) {
        Msg m(5007);
        m << int32_t{0} << "coat" << price << uint16_t{30} << currency << renewal;
        return m;
    }
    // The outcome of a sale (5005) or a renewal (7011): the item's bag position, then the result,
    // 0 for success.
    static Msg Reply(uint16_t id, uint16_t position, int32_t result) {
        Msg m(id);
        m << position << result;
        return m;
    }
    std::unique_ptr<CHouseCabinetDlg> dlg;
};

TEST_F(CabinetTest, ItemsSortIntoTheTwoTabs) {
    // Set before the list arrives: the list is what resolves bag slot 12 to item 10001 in worn
    // place 2.
    Own()->equippedBagSlots[2] = 12;
    OpenWardrobe({{.slot = 12, .id = 10001},
                  {.slot = 13, .id = 150000},  // not clothes: dropped
                  {.slot = 450, .id = 100300}, // the bag's: dropped
                  {.slot = 600, .id = 100400},
                  {.slot = 14, .id = 10002, .expired = 1}});
    // Of the five items, slots 12 and 14 are clothes, 600 goes to the other tab and two are
    // dropped. Slot 14 therefore stands in the second row, which is why its expiry shows on
    // ExpireFlag2.
    ASSERT_EQ(dlg->Clothes().size(), 2u);
    EXPECT_EQ(dlg->Others().size(), 1u);
    EXPECT_EQ(Own()->equippedItems[2], 10001);
    EXPECT_TRUE(Shown("EquipFlag1"));
    EXPECT_FALSE(Shown("EquipFlag2"));
    EXPECT_TRUE(Shown("ExpireFlag2"));
    // Worn places count from 0 and their buttons from 1, so place 2 is EquipButton3.
    EXPECT_TRUE(Enabled("EquipButton3"));
    EXPECT_TRUE(Enabled("Dress"));
    Click("Other");
    EXPECT_EQ(dlg->ActiveTab(), CHouseCabinetDlg::kOther);
    EXPECT_TRUE(Enabled("CabinetButton1"));
    EXPECT_FALSE(Enabled("CabinetButton2"));
    EXPECT_FALSE(Enabled("BuyWearSlot"));
}

TEST_F(CabinetTest, PagesFollowTheWardrobeCapacity) {
    for (uint8_t capacity : {uint8_t{0}, uint8_t{8}, uint8_t{17}}) {
        Own()->wearSlots = capacity;
        OpenWardrobe({});
        // A page holds eight pieces and a part page counts whole: 17 needs three pages and 8 fills
        // one. A capacity of 0 still has one page.
        const int32_t pages = capacity == 17 ? 3 : 1;
        EXPECT_EQ(dlg->PageOf(CHouseCabinetDlg::kDress).count, pages) << int(capacity);
        EXPECT_EQ(Number("WearTotalPage"), pages);
        shown = nullptr;
        // The old dialog goes before the next round, since OpenWardrobe builds the new one before
        // its assignment would destroy the old.
        dlg.reset();
    }
}

TEST_F(CabinetTest, DoubleClicksPutOnRenewOrDoNothing) {
    OpenWardrobe({{.slot = 12, .id = 10001},
                  {.slot = 13, .id = 10002, .expired = 1},
                  {.slot = 600, .id = 100400, .expired = 1},
                  {.slot = 601, .id = 100401}});
    Fire("CabinetButton1", 3);
    // The bag slot goes out as two bytes, low byte first.
    EXPECT_EQ(SentBody(7002), (std::vector<uint8_t>{12, 0}));
    Fire("CabinetButton2", 3);
    // An expired piece is not put on; its price is asked first, and 7010 follows only after the
    // player agrees.
    EXPECT_EQ(SentBody(5006), (std::vector<uint8_t>{13, 0}));
    Hand(Price(10, 0));
    EXPECT_EQ(BoxText(), "该物品不能续费");
    g_pZorUIMgr->CloseMessageBox();
    Fire("CabinetButton2", 3);
    // The price of 10 differs from the renewal cost of 500, so the text shows which of the two was
    // used.
    Hand(Price(10, 500, 1));
    EXPECT_EQ(BoxText(), "该物品已到期，花费500M币可继续使用30天");
    Answer(1);
    EXPECT_EQ(SentBody(7010), (std::vector<uint8_t>{13, 0}));
    Hand(Reply(7011, 12, 0)); // another position changes nothing
    EXPECT_EQ(Own()->mCoins, 50);
    Hand(Reply(7011, 13, 0));
    // The fixture starts with 50 M coins: 50 - 500 = -450, taken off once and only by the reply
    // for slot 13.
    EXPECT_EQ(Own()->mCoins, -450);
    EXPECT_EQ(dlg->Clothes()[1].expired, 0);
    EXPECT_EQ(CountSent(7000), 1);
    EXPECT_EQ(CountSent(2000), 1);
    Click("Other");
    ClearSent();
    Fire("CabinetButton1", 3); // expired, not clothes: nothing
    Fire("CabinetButton2", 3);
    // The exact list shows that the expired item sent nothing and the other one a single 7002.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{7002}));
}

TEST_F(CabinetTest, SellingGuardsWornItemsAndMovesThePriceOnce) {
    Own()->equippedBagSlots[0] = 12;
    OpenWardrobe({{.slot = 12, .id = 10001}, {.slot = 13, .id = 10002}});
    Fire("CabinetButton1", 2); // the check button ticks itself
    Click("Sell");
    EXPECT_EQ(BoxText(), "该物品正在装备中，不可出售");
    EXPECT_EQ(CountSent(5006), 0);
    g_pZorUIMgr->CloseMessageBox();
    Fire("CabinetButton2", 2);
    Click("Sell");
    // The second press comes while the first price is still awaited and must not ask again.
    Click("Sell");
    EXPECT_EQ(CountSent(5006), 1);
    Hand(Price(120));
    EXPECT_EQ(BoxText(), "coat出售价格：120G币");
    Answer(1);
    EXPECT_EQ(SentBody(5004), (std::vector<uint8_t>{13, 0}));
    // Comes after the player agreed to 120. Had it replaced that price, the sale would end at
    // 10000 instead of 1000 + 120 = 1120.
    Hand(Price(9000)); // unasked
    Hand(Reply(5005, 13, 0));
    EXPECT_EQ(dlg->Clothes().size(), 1u);
    EXPECT_EQ(Own()->gCoins, 1120);
    EXPECT_EQ(CountSent(2000), 1);
    // The same reply again finds the sale already settled, so the price is not added twice.
    Hand(Reply(5005, 13, 0));
    EXPECT_EQ(Own()->gCoins, 1120);
}

TEST_F(CabinetTest, BuyingSpaceSendsOnceAndOnlyItsAnswerCounts) {
    OpenWardrobe({});
    Click("BuyWearSlot");
    EXPECT_EQ(BoxText(), "是否花费1000G币扩充空间？");
    Answer(1);
    dlg->OnBuySpaceConfirm(1); // a second OK finds the guard idle
    EXPECT_EQ(CountSent(7008), 1);
    // The space asked for is named by 200, sent as four bytes, low byte first; the reply repeats
    // it in its first field.
    EXPECT_EQ(SentBody(7008), (std::vector<uint8_t>{200, 0, 0, 0}));
    Msg bag(7009);
    // An answer for 400 instead of the 200 asked for: it takes no money, although its result is 0.
    bag << uint32_t{400} << int32_t{0} << uint32_t{1000} << uint32_t{40};
    Hand(bag);
    EXPECT_EQ(Own()->gCoins, 1000);
    Msg ok(7009);
    // Success, the 1000 paid and the new capacity of 17, which also raises the page count to
    // three.
    ok << uint32_t{200} << int32_t{0} << uint32_t{1000} << uint32_t{17};
    Hand(ok);
    EXPECT_EQ(BoxText(), "花费 1000 G币\r\n服装空间增加到17格");
    EXPECT_EQ(Own()->wearSlots, 17);
    EXPECT_EQ(Number("WearTotalPage"), 3);
    EXPECT_EQ(Own()->gCoins, 0);
}

// The worn and stored previews frame the part they show; the avatar keeps the whole
// figure's view, in which its dance plays.
TEST_F(CabinetTest, ItemPreviewsFrameTheirPart) {
    ASSERT_TRUE(test::LoadSampleDressTables());
    // The destructor clears the shared tables even when an ASSERT below leaves the test early.
    struct Tables {
        ~Tables() { test::ClearDressTables(); }
    } tables;
    Own()->equippedBagSlots[2] = 12;
    OpenWardrobe({{.slot = 12, .id = 10003}}); // a man's coat
    const auto find = [](const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl(name));
    };
    for (int i = 1; i <= CHouseCabinetDlg::kWorn; ++i) {
        const std::string name = "Equip" + std::to_string(i);
        ASSERT_NE(find(name), nullptr) << name;
        EXPECT_EQ(find(name)->m_viewKind, 0) << name;
    }
    for (int i = 1; i <= CHouseCabinetDlg::kSlots; ++i) {
        const std::string name = "CabinetWear" + std::to_string(i);
        ASSERT_NE(find(name), nullptr) << name;
        EXPECT_EQ(find(name)->m_viewKind, 0) << name;
    }
    EXPECT_EQ(find("AvatarShow")->m_viewKind, 2);
    // The worn coat's preview takes the coat's framing.
    Ctl2D::CCtlAvtShow* coat = find("Equip3");
    ASSERT_NE(coat->GetMainModel(), nullptr);
    // Puts the root where the coat's framing wants it before its position and scale are read.
    coat->PlaceRoot();
    const D3DXVECTOR3 at = coat->GetRoot()->GetWorldPosition();
    EXPECT_FLOAT_EQ(at.y, Own()->sex == 1 ? -240.0f : -220.0f);
    EXPECT_FLOAT_EQ(coat->GetRoot()->GetWorldScale().y, 5.5f);
}

// A worn flat item (glasses 1421 here; rings are such items too) shows its picture, as the
// stored-items page shows it, with its take-off button.
TEST_F(CabinetTest, AWornFlatItemShowsItsPicture) {
    ASSERT_TRUE(test::LoadSampleDressTables());
    struct Tables {
        ~Tables() { test::ClearDressTables(); }
    } tables;
    SetCurrentArc("Datas\\UI.bin");
    g_pUIPicMgr->PreloadCommon(); // as the game does at start: the item pictures among them
    // Worn place 7 is Equip8. The same item is also the first stored row, so both previews can be
    // compared.
    Own()->equippedBagSlots[7] = 14;
    OpenWardrobe({{.slot = 14, .id = 1421}});
    auto* worn = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("Equip8"));
    auto* stored = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("CabinetWear1"));
    ASSERT_TRUE(worn != nullptr && stored != nullptr);
    EXPECT_NE(stored->GetPicture(), nullptr);
    EXPECT_NE(worn->GetPicture(), nullptr);
    EXPECT_TRUE(Enabled("EquipButton8"));
}

TEST_F(CabinetTest, EquipResults) {
    OpenWardrobe({});
    // -1 is passed over in silence, -8 and -2 have texts of their own, and -9 opens a box without
    // text, which is why box and text are checked apart.
    const struct {
        int32_t result;
        bool box;
        const char* text;
    } rows[] = {{-1, false, ""},
                {-8, true, "佩戴结婚戒指失败，请检查您是否满足佩带该戒指的条件"},
                {-2, true, "尚未达到物品装备等级"},
                {-9, true, ""}};
    for (const auto& r : rows) {
        Msg m(7003);
        m << r.result;
        Hand(m);
        EXPECT_EQ(BoxOpen(), r.box) << r.result;
        EXPECT_EQ(BoxText(), r.text) << r.result;
        g_pZorUIMgr->CloseMessageBox();
    }
    Msg ok(7003);
    ok << int32_t{0} << uint32_t{1} << uint16_t{12} << uint32_t{1} << uint16_t{1} << "e" << "n"
       << uint16_t{1};
    Hand(ok);
    // Only the success asks for the record and the bag again: the counts cover the whole test, so
    // the four refusals sent neither.
    EXPECT_EQ(CountSent(2000), 1);
    EXPECT_EQ(CountSent(7000), 1);
}

TEST_F(CabinetTest, HostileRepliesKeepTheLists) {
    OpenWardrobe({{.slot = 12, .id = 10001}});
    // None of these was asked for, yet a short one must still warn: the length is checked whether
    // or not a reply is awaited.
    std::vector<Msg> whole;
    whole.push_back(BagList({{.slot = 13, .id = 10002}}));
    whole.push_back(Price(5, 5));
    whole.push_back(Reply(5005, 12, 0));
    whole.push_back(Reply(7011, 12, 0));
    Msg space(7009);
    space << uint32_t{200} << int32_t{0} << uint32_t{1} << uint32_t{2};
    whole.push_back(space);
    for (Msg& w : whole) {
        const std::vector<uint8_t> body = w.m.Body();
        for (std::size_t cut = 0; cut < body.size(); ++cut) {
            CMsg m;
            m.ID(w.m.GetID());
            // A cut of 0 leaves a message with an id and no body.
            if (cut > 0) {
                m.WriteData(body.data(), static_cast<uint32_t>(cut));
            }
            const uint32_t before = Warnings();
            dlg->OnNetMessage(m);
            EXPECT_EQ(Warnings(), before + 1) << w.m.GetID() << " cut " << cut;
            // The lost list would make the remaining cuts meaningless, so the test stops here.
            ASSERT_EQ(dlg->Clothes().size(), 1u);
        }
    }
    EXPECT_EQ(Own()->gCoins, 1000);
}

} // namespace
} // namespace housetest
