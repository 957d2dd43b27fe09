#include "tests/state/item/HouseFixture.h"

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"

namespace housetest {

Msg BagList(const std::vector<Item>& items) {
    Msg m(7001);
    m << static_cast<uint32_t>(items.size());
    for (const Item& i : items) {
        m << i.slot << i.id << i.count << i.expired << i.expiry.c_str() << i.currency
          << i.name.c_str() << i.level;
    }
    return m;
}

HouseWorld::HouseWorld() {
    CPlayerInfo* me = Own();
    me->itemSlots = 24;
    me->wearSlots = 16;
    me->mCoins = 50;
    me->points = 7;
}

HouseWorld::~HouseWorld() {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
}

void HouseWorld::Open(CDialogBase* dialog) {
    shown = dialog;
    Frame();
    for (int i = 0; i < 10; ++i) {
        Frame(50);
    }
}

void HouseWorld::Frame(uint32_t ms) {
    clock->time += ms;
    clock->elapsed = ms;
    milli.ms += ms;
    if (shown != nullptr) {
        shown->Show();
    }
    ui->Update();
}

void HouseWorld::Fire(const std::string& name, int list, uintptr_t a) {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    const auto self = reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c));
    if (list == 2) {
        c->List(2).Fire(1, self, 0);
    } else {
        c->List(list).Fire2(self, a);
    }
}

} // namespace housetest
