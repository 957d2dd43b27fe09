/*
 * Reads item records from server messages and keeps the local player's bag. Both wire layouts
 * share ReadItemRecords, which checks the count, fills a local vector and hands it over only when
 * every record was read. The bag message 7001 replaces m_items whole and copies one item's count
 * to the player's record. The remaining functions match pet parts to storage slots and map item
 * ids to the player's counters.
 */
#include "data/ItemBag.h"

#include <cstring>

#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"

CItemBag* g_pItemBag = nullptr;

namespace {

// Fixed fields plus 1 byte for each empty text: 14 bytes here and 12 in the shorter layout. A
// field added to a reader below must be added here too.
constexpr std::size_t kItemMinBytes = 2 + 4 + 2 + 1 + 1 + 1 + 1 + 2;
constexpr std::size_t kEquipItemMinBytes = 2 + 4 + 2 + 1 + 1 + 2;

template <class ReadOne>
bool ReadItemRecords(CMsgReader& r, std::size_t minBytes, std::vector<BagItemRecord>& out,
                     ReadOne readOne) {
    const uint32_t count = r.Get<uint32_t>();
    std::vector<BagItemRecord> items;
    // Memory is reserved only after the body is known to be able to hold that many records, so a
    // huge count can't cause a huge allocation.
    if (r.Count(count, minBytes)) {
        items.reserve(count);
    }
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        BagItemRecord item;
        // Gives fields that the layout doesn't carry their reset values before readOne fills in
        // the rest.
        item.Reset();
        readOne(item);
        items.push_back(item);
    }
    if (!r.Ok()) {
        return false;
    }
    out = std::move(items);
    return true;
}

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
    // Copies the line feed and its terminator; the bytes behind them stay.
    std::memcpy(expiry, "\n", 2);
    std::memcpy(name, "\n", 2);
    levelLimit = 1;
}

bool ReadBagItems(CMsgReader& r, std::vector<BagItemRecord>& out) {
    return ReadItemRecords(r, kItemMinBytes, out, [&r](BagItemRecord& item) {
        r >> item.bagSlot >> item.itemId >> item.count >> item.expired;
        r.Text(item.expiry);
        r >> item.currency;
        r.Text(item.name);
        r >> item.levelLimit;
    });
}

bool ReadEquipItems(CMsgReader& r, std::vector<BagItemRecord>& out) {
    return ReadItemRecords(r, kEquipItemMinBytes, out, [&r](BagItemRecord& item) {
        r >> item.bagSlot >> item.itemId >> item.count;
        r.Text(item.expiry);
        r.Text(item.name);
        r >> item.levelLimit;
    });
}

void WearPetItems(CPetEntry& pet, const std::vector<BagItemRecord>& storage) {
    for (int w = 0; w < 3; ++w) {
        pet.petItems[w] = kEmptyItem;
        // When several storage items share the slot, the first one is worn.
        for (const BagItemRecord& item : storage) {
            if (item.bagSlot == static_cast<uint16_t>(pet.petExtra[w])) {
                pet.petItems[w] = static_cast<int32_t>(item.itemId);
                break;
            }
        }
    }
}

namespace {

// Each id here needs a case in OwnItemCounter: ClearOwnItemCounters writes through the returned
// pointer without testing it for null.
constexpr uint32_t kCountedItems[] = {100000, 100140, 100070, 100071, 100072,
                                      100891, 100889, 100895, 100896};

} // namespace

int32_t* OwnItemCounter(CPlayerInfo& me, uint32_t itemId) {
    switch (itemId) {
    case 100000:
        return &me.smallSpeakerCount;
    case 100140:
        return &me.itemCounts[0];
    case 100070:
        return &me.itemCounts[1];
    // The itemCounts indexes don't follow id order: 100072 has index 2 and 100071 index 3.
    case 100072:
        return &me.itemCounts[2];
    case 100071:
        return &me.itemCounts[3];
    case 100891:
        return &me.itemCounts[4];
    case 100889:
        return &me.item100889Count;
    case 100895:
        return &me.petWordCounts[0]; // kneel
    case 100896:
        return &me.petWordCounts[1]; // hug
    default:
        return nullptr;
    }
}

void ClearOwnItemCounters(CPlayerInfo& me) {
    for (uint32_t id : kCountedItems) {
        *OwnItemCounter(me, id) = 0;
    }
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
        // OwnItemCounter doesn't know this id, so its count is copied here. If several records
        // carry it, the last one stands.
        if (item.itemId == kCountedItem && me) {
            me->item100876Count = item.count;
        }
    }
    return true;
}
