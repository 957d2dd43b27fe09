#include "data/ItemBag.h"

#include <cstring>

#include "data/MsgReader.h"
#include "data/UserMgr.h"

CItemBag* g_pItemBag = nullptr;

namespace {

constexpr std::size_t kItemMinBytes = 2 + 4 + 2 + 1 + 1 + 1 + 1 + 2;

} // namespace

CItemBag::CItemBag() {
    g_pItemBag = this;
}

CItemBag::~CItemBag() {
    if (g_pItemBag == this) {
        g_pItemBag = nullptr;
    }
}

void BagItemRecord::Reset() {
    bagSlot = 0;
    itemId = 0;
    count = 0;
    std::memcpy(expiry, "\n", 2);
    std::memcpy(name, "\n", 2);
    levelLimit = 1;
}

bool ReadBagItems(CMsgReader& r, std::vector<BagItemRecord>& out) {
    const uint32_t count = r.Get<uint32_t>();
    std::vector<BagItemRecord> items;
    if (r.Count(count, kItemMinBytes)) {
        items.reserve(count);
    }
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        BagItemRecord item;
        item.Reset();
        r >> item.bagSlot >> item.itemId >> item.count >> item.expired;
        r.Text(item.expiry);
        r >> item.currency;
        r.Text(item.name);
        r >> item.levelLimit;
        items.push_back(item);
    }
    if (!r.Ok()) {
        return false;
    }
    out = std::move(items);
    return true;
}

bool CItemBag::OnNetMessage(CMsg& msg) {
    if (msg.GetID() != 7001) {
        return true;
    }
    CMsgReader r(msg);
    std::vector<BagItemRecord> items;
    if (!ReadBagItems(r, items)) {
        return r.Drop("CItemBag::OnNetMessage");
    }
    m_items = std::move(items);
    CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    for (const BagItemRecord& item : m_items) {
        if (item.itemId == kCountedItem && me) {
            me->item100876Count = item.count;
        }
    }
    return true;
}
