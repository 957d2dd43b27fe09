/*
 * Runs a real shop state on fake clocks and a fake network, with the test playing both server and
 * player. Server messages pass through the models before the shop sees them, and what the shop
 * sends is read back from copies. Time moves only when a test steps it, one frame at a time. The
 * constructor fills the dress table and the purse, and EnterShop must run before messages are
 * handed over or frames are stepped, since both work on the shop it builds.
 */
#include "tests/state/ShopFixture.h"

#include <algorithm>
#include <iterator>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "character/DressTable.h"
#include "system/StateMgr.h"
#include "tests/data/WireBuilders.h"
#include "tests/support/Mouse.h"

namespace shoptest {

// Keys run on without a gap: coat 2201 has 1 in G and 2 in M, coat 2212 has 23 and 24, the
// one-piece 25 and the pet 26.
std::vector<test::SaleEntry> Catalogue() {
    std::vector<test::SaleEntry> out;
    // Coats 2201-2212 for women: thirty days in G, permanent in M.
    uint32_t key = 1;
    for (uint32_t id = 2201; id <= 2212; ++id) {
        test::SaleEntry g;
        g.key = key++;
        g.itemId = id;
        g.currency = 0;
        // The G price rises by one per coat, from 1000 for 2201 to 1011 for 2212, while every coat
        // costs 100 in M.
        g.price = 1000 + id - 2201;
        g.nameUtf8 = "外套" + std::to_string(id);
        g.days = 30;
        out.push_back(g);
        // The M entry starts as a copy, so it shares item and name with the G one and differs in
        // key, currency, price and days.
        test::SaleEntry m = g;
        m.key = key++;
        m.currency = 1;
        m.price = 100;
        m.days = 0xFFFF;
        out.push_back(m);
    }
    test::SaleEntry onePiece;
    onePiece.key = key++;
    onePiece.itemId = 2250;
    onePiece.currency = 1;
    onePiece.price = 300;
    onePiece.nameUtf8 = "连衣裙";
    onePiece.days = 30;
    out.push_back(onePiece);
    test::SaleEntry pet;
    pet.key = key++;
    pet.itemId = 1000006;
    pet.currency = 1;
    pet.price = 500;
    pet.nameUtf8 = "宠物";
    pet.days = 30;
    out.push_back(pet);
    return out;
}

ShopWorld::ShopWorld() : ShopWorld(nullptr, nullptr) {}

ShopWorld::ShopWorld(INetHandler* realNet, INormalTimer* serverTimer)
    : CommunityWorld(realNet, serverTimer) {
    // The shop looks at items through the dress table, so the catalogue's clothes need a part kind
    // there. The last three ids are not in Catalogue().
    std::vector<std::pair<int32_t, uint32_t>> kinds;
    for (int32_t id = 2201; id <= 2212; ++id) {
        kinds.emplace_back(id, 102);
    }
    kinds.emplace_back(2250, 150);
    kinds.emplace_back(2301, 103);
    kinds.emplace_back(1101, 101);
    kinds.emplace_back(1151, 151);
    test::PutKinds(kinds);
    Own()->mCoins = 1000;
    Own()->gCoins = 5000;
}

// A test may never have entered the shop, or a derived fixture may have let it go already, hence
// the check. The dress table outlives the fixture and is emptied so that its kinds don't reach the
// next test.
ShopWorld::~ShopWorld() {
    if (shop) {
        shop->Leave();
    }
    shop.reset();
    GetDressTable().Clear();
}

CStateShop& ShopWorld::EnterShop() {
    shop = std::make_unique<CStateShop>();
    // The cache folder is set before the first loading step, so that the shop works in the test's
    // own folder from the start.
    shop->Data().SetCacheFolder(dir.Path() + "/");
    shop->PreLoad();
    shop->Load2DInterface();
    shop->Initialize();
    ClearSent();
    return *shop;
}

// Extra entries are appended with the keys they bring, so they should start at 27 to stay clear of
// the catalogue's own.
void ShopWorld::DeliverCatalogue(const std::vector<test::SaleEntry>& extra) {
    std::vector<test::SaleEntry> all = Catalogue();
    all.insert(all.end(), extra.begin(), extra.end());
    Hand(test::Version5013(3, 1));
    Hand(test::Page5015(all, false));
    Hand(test::Sets5011(0, {}, false));
}

void ShopWorld::Hand(CMsg msg) {
    // Reading moves a message's position, so it is rewound before the models read it and again
    // before the shop does. When the models don't pass it on, the shop never sees it.
    msg.Clear();
    if (CStateMgr::RouteToModels(msg)) {
        msg.Clear();
        shop->OnNetMessage(msg);
    }
}

void ShopWorld::Step(uint32_t ms) {
    // All the clocks move before anything runs, so the shop and the UI see the same time within a
    // frame.
    clock->time += ms;
    clock->elapsed = ms;
    milli.ms += ms;
    shop->MainStep();
    ui->Update();
    ui->RenderFade();
}

// Eleven frames, 16 + 10 * 50 = 516 ms in all.
void ShopWorld::OpenFrames() {
    Step();
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
}

void ShopWorld::ClickShop(const std::string& name) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    // A failed ASSERT leaves only this helper; the test itself runs on, marked as failed.
    ASSERT_NE(c, nullptr) << name;
    if (!c->IsShown() || c->IsDisabled()) {
        return; // the player's click does nothing
    }
    ASSERT_TRUE(test::Click(*ui, name));
}

void ShopWorld::PressRow(const std::string& list, int row) {
    // A control of another kind fails here just as a missing one does.
    auto* l = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(list));
    ASSERT_NE(l, nullptr) << list;
    test::PressRow(*ui, *l, row);
}

void ShopWorld::Hover(const std::string& name, int leave) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    test::Hover(*ui, *c, leave != 0);
}

// The message replaces the whole record, so every other field is filled from the present one; a
// field left out would be reset along with the balances.
void ShopWorld::Balances(int32_t gCoins, int32_t mCoins, int32_t points) {
    const CPlayerInfo& r = *Own();
    wire::OwnInfo o;
    o.name = r.name;
    o.sex = r.sex;
    o.coupleLevel = r.coupleLevel;
    o.partner = r.partnerName;
    o.isListed = r.isListed;
    o.level = r.level;
    o.experience = r.experience;
    o.wins = r.wins;
    o.draws = r.draws;
    o.losses = r.losses;
    o.charm = r.charm;
    o.mvp = r.mvpCount;
    o.perfect = r.perfectCount;
    o.cool = r.coolCount;
    o.good = r.goodCount;
    o.miss = r.missCount;
    o.gCoins = gCoins;
    o.mCoins = mCoins;
    o.wearSlots = r.wearSlots;
    o.itemSlots = r.itemSlots;
    o.points = points;
    o.bodySize = r.bodySize;
    o.skinTone = r.skinTone;
    // The shop's player holds no function items, whatever order the message gives them.
    for (int i = 0; i < PlayerValues::kFunctionItems; ++i) {
        EXPECT_EQ(r.functionItems[i].bagSlot, -1) << i;
        o.functionSlots[i] = -1;
    }
    o.rank = r.rankPosition;
    o.appearance = r.appearanceByte;
    for (int i = 0; i < 4; ++i) {
        // The message has four basic parts in a row, while the record keeps them at the places
        // kBasicPartSlots names.
        o.parts[i] = r.partIds[PlayerValues::kBasicPartSlots[i]];
    }
    std::copy(std::begin(r.equippedBagSlots), std::end(r.equippedBagSlots),
              std::begin(o.equippedSlots));
    o.familyName = r.familyName;
    o.familyId = r.familyId;
    o.familyByte = r.familyByte;
    o.contribution = r.familyContribution;
    o.familyPost = r.familyPost;
    o.familyTitle = r.familyTitle;
    o.danPoints = r.danPoints;
    o.danGrade = r.danGrade;
    o.weekly = r.weeklyScore;
    o.profileShort = r.profileShort;
    o.yPoints = r.yPoints;
    std::copy(std::begin(r.badgeValues), std::end(r.badgeValues), std::begin(o.badges));
    o.luck = r.luck;
    o.carriedPet = r.carriedPetId;
    // The shown pet among the player's own, carried.
    o.pets.clear();
    if (const CPetEntry* pet = r.shownPet) {
        wire::Pet w;
        w.kind = pet->petKind;
        w.name = pet->petName;
        w.value = pet->petValue;
        w.uid = pet->petUid;
        w.expiry = pet->petExpiry;
        w.carried = 1;
        w.level = pet->petLevel;
        w.exp = pet->petExp;
        w.fullness = pet->fullness;
        w.mood = pet->mood;
        w.actionPoints = pet->actionPoints;
        for (int i = 0; i < 3; ++i) {
            w.extra[i] = pet->petExtra[i];
        }
        w.state = pet->petState;
        o.pets.push_back(w);
    }
    std::copy(std::begin(r.storageSlots), std::end(r.storageSlots), std::begin(o.storage));
    o.onlineTimeMode = r.onlineTimeMode;
    o.onlineMinutes = r.onlineMinutes;
    Hand(wire::Own2001(o).msg);
}

// The copy is rewound, so each call reads from the start and the recorded message stays untouched.
// An id that was never sent gives an empty message, which CountSent can tell apart.
CMsg ShopWorld::Sent(uint16_t id) const {
    const CMsg* m = LastSent(id);
    CMsg copy = m != nullptr ? *m : CMsg();
    copy.Clear();
    return copy;
}

} // namespace shoptest
