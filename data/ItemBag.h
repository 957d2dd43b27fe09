// The local player's owned items, replaced as a whole by each item list from the server.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/net/Netvio.h"

struct BagItemRecord {
    uint16_t bagSlot = 0;
    uint32_t itemId = 0;
    uint16_t count = 0;
    char shortText[21] = {};
    char longText[51] = {};
    uint16_t value = 0;
    uint8_t byteA = 0;
    uint8_t byteB = 0;
};

class CMsgReader;

// A count and that many owned-item records in the item list's wire layout (7001, 11015);
// out is replaced only when the whole list reads.
bool ReadBagItems(CMsgReader& r, std::vector<BagItemRecord>& out);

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
