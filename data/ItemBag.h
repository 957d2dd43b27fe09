// The local player's owned items, replaced as a whole by each item list from the server.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/net/Netvio.h"

// One owned item. The slot stays unsigned: the wire carries u16 and no area lies above
// 32767; count 65535 is an item that is not counted.
struct BagItemRecord {
    static constexpr uint32_t kEmptied = 2147483647; // an item id: the slot was emptied
    static constexpr uint16_t kUncounted = 65535;

    uint16_t bagSlot = 0;
    uint32_t itemId = 0;
    uint16_t count = 0;
    char expiry[21] = {};
    char name[51] = {};
    uint16_t levelLimit = 0;
    uint8_t currency = 0; // 0 G coins, 1 M coins, 4 points
    uint8_t expired = 0;

    // Slot, id and count 0, both texts a single line feed, level limit 1; the two byte
    // fields stay.
    void Reset();
};

class CMsgReader;
struct CPetEntry;
class CPlayerInfo;

// A count and that many owned-item records in the item list's wire layout (7001, 11015);
// out is replaced only when the whole list reads.
bool ReadBagItems(CMsgReader& r, std::vector<BagItemRecord>& out);
// A count and that many records in the shorter layout of a use or take-off answer (7003):
// slot, id, count, expiry, name, level limit, without the expired and currency bytes.
bool ReadEquipItems(CMsgReader& r, std::vector<BagItemRecord>& out);

// The pet's three worn parts: the storage items in the bag slots it wears (petExtra); a
// slot that no stored item fills is empty.
void WearPetItems(CPetEntry& pet, const std::vector<BagItemRecord>& storage);

// The own record's counter of a counted item (the horns, the consumables, the kneel and
// hug items), which the lobby and the rooms fill from the item list and the chat words
// spend; null for an item that is not counted.
int32_t* OwnItemCounter(CPlayerInfo& me, uint32_t itemId);
// Every counter OwnItemCounter names, back to 0.
void ClearOwnItemCounters(CPlayerInfo& me);

class CItemBag {
public:
    static constexpr uint32_t kCountedItem = 100876; // its count also goes to the own record

    CItemBag();
    ~CItemBag();
    CItemBag(const CItemBag&) = delete;
    CItemBag& operator=(const CItemBag&) = delete;

    // 7001 only; false when the message was dropped.
    bool OnNetMessage(CMsg& msg);

    const std::vector<BagItemRecord>& Items() const { return m_items; }
    std::vector<BagItemRecord>& Items() { return m_items; }

private:
    std::vector<BagItemRecord> m_items;
};

extern CItemBag* g_pItemBag;
