#include "tests/state/ShopFixture.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "character/DressTable.h"
#include "system/StateMgr.h"
#include "tests/support/Mouse.h"

namespace shoptest {

std::vector<test::SaleEntry> Catalogue() {
    std::vector<test::SaleEntry> out;
    // Coats 2201-2212 for women: thirty days in G, permanent in M.
    uint32_t key = 1;
    for (uint32_t id = 2201; id <= 2212; ++id) {
        test::SaleEntry g;
        g.key = key++;
        g.itemId = id;
        g.currency = 0;
        g.price = 1000 + id - 2201;
        g.nameUtf8 = "外套" + std::to_string(id);
        g.days = 30;
        out.push_back(g);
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

ShopWorld::~ShopWorld() {
    if (shop) {
        shop->Leave();
    }
    shop.reset();
    GetDressTable().Clear();
}

CStateShop& ShopWorld::EnterShop() {
    shop = std::make_unique<CStateShop>();
    shop->Data().SetCacheFolder(dir.Path() + "/");
    shop->PreLoad();
    shop->Load2DInterface();
    shop->Initialize();
    ClearSent();
    return *shop;
}

void ShopWorld::DeliverCatalogue(const std::vector<test::SaleEntry>& extra) {
    std::vector<test::SaleEntry> all = Catalogue();
    all.insert(all.end(), extra.begin(), extra.end());
    Hand(test::Version5013(3, 1));
    Hand(test::Page5015(all, false));
    Hand(test::Sets5011(0, {}, false));
}

void ShopWorld::Hand(CMsg msg) {
    msg.Clear();
    if (CStateMgr::RouteToModels(msg)) {
        msg.Clear();
        shop->OnNetMessage(msg);
    }
}

void ShopWorld::Step(uint32_t ms) {
    clock->time += ms;
    clock->elapsed = ms;
    milli.ms += ms;
    shop->MainStep();
    ui->Update();
    ui->RenderFade();
}

void ShopWorld::OpenFrames() {
    Step();
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
}

void ShopWorld::ClickShop(const std::string& name) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    if (!c->IsShown() || c->IsDisabled()) {
        return; // the player's click does nothing
    }
    ASSERT_TRUE(test::Click(*ui, name));
}

void ShopWorld::PressRow(const std::string& list, int row) {
    auto* l = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(list));
    ASSERT_NE(l, nullptr) << list;
    test::PressRow(*ui, *l, row);
}

void ShopWorld::Hover(const std::string& name, int leave) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    test::Hover(*ui, *c, leave != 0);
}

CMsg ShopWorld::Sent(uint16_t id) const {
    const CMsg* m = LastSent(id);
    CMsg copy = m != nullptr ? *m : CMsg();
    copy.Clear();
    return copy;
}

} // namespace shoptest
