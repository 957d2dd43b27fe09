// Shop messages as the server sends them, and a catalogue with a fake network in a fresh
// working folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "character/DressTable.h"
#include "data/ShopData.h"
#include "platform/text/Gbk.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace test {

// With present false, Page5015 writes just the key and a zero byte, and the remaining fields are
// ignored.
struct SaleEntry {
    uint32_t key = 0;
    bool present = true;
    uint32_t itemId = 0;
    uint8_t currency = 0;
    uint32_t price = 10;
    std::string nameUtf8 = "x";
    uint16_t count = 0xFFFF;
    uint16_t days = 7;
    uint16_t level = 0;
    uint8_t extra = 5;
};

inline CMsg Version5013(uint32_t version, uint32_t changed) {
    CMsg m;
    m.ID(5013);
    m << version << uint32_t{0} << changed << uint32_t{0};
    return m;
}

inline CMsg Page5015(const std::vector<SaleEntry>& entries, bool more) {
    CMsg m;
    m.ID(5015);
    m << static_cast<uint32_t>(entries.size()) << static_cast<uint8_t>(more ? 1 : 0);
    for (const SaleEntry& e : entries) {
        m << e.key << static_cast<uint8_t>(e.present ? 1 : 0);
        if (e.present) {
            m << e.itemId << e.currency << e.price << plat::Utf8ToGbk(e.nameUtf8) << e.count
              << e.days << e.level << e.extra;
        }
    }
    return m;
}

struct SetPageEntry {
    uint32_t setId = 0;
    uint32_t rows[6] = {};
};

// Six rows are written for each set, unused ones as zero, and each is followed by a 16-bit 1. No
// row count is sent.
inline CMsg Sets5011(uint32_t page, const std::vector<SetPageEntry>& sets, bool more) {
    CMsg m;
    m.ID(5011);
    m << page << static_cast<uint32_t>(sets.size()) << static_cast<uint8_t>(more ? 1 : 0);
    for (const SetPageEntry& s : sets) {
        m << s.setId;
        for (uint32_t row : s.rows) {
            m << row << uint16_t{1};
        }
    }
    return m;
}

// Dress-table kinds for the item ids the tests use.
inline void PutKinds(const std::vector<std::pair<int32_t, uint32_t>>& kinds) {
    // The entries go into the shared dress table and outlive this call; ShopWorld's destructor
    // clears them.
    for (const auto& [id, kind] : kinds) {
        DressEntry e;
        e.modelName = "m";
        e.partKind = kind;
        GetDressTable().Put(id, e);
    }
}

// Member order matters: net is set before the kernel that receives it, and destruction runs
// backwards, so the shop goes first, then the kernel, and the folder last.
struct ShopWorld {
    ShopWorld()
        : net(new FakeNetHandler),
          kernel(std::make_unique<CKernel>(new FakeNormalTimer, new FakeLocalTime, net)) {
        Fresh();
    }
    ~ShopWorld() { GetDressTable().Clear(); }

    // A new shop visit in the same folder.
    CShopData& Fresh() {
        // The new shop is built before the old one is destroyed. builds and the sent messages
        // carry over, so a test counts on from their present values or calls ClearSent.
        shop = std::make_unique<CShopData>();
        // The listeners belong to the shop, so each new one must be subscribed again, or builds
        // would stop counting.
        shop->listeners.Append(MakeMemberDelegate(this, &ShopWorld::OnBuilt));
        return *shop;
    }
    void OnBuilt() { ++builds; }
    bool Feed(CMsg m) { return shop->OnNetMessage(m); }
    // The sent requests as "id:value".
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (CMsg& m : net->sent) {
            // Clear comes before the read so that v gets the message's first 32-bit value, also
            // when Sent is called again.
            m.Clear();
            uint32_t v = 0;
            m >> v;
            out.push_back(std::to_string(m.GetID()) + ":" + std::to_string(v));
        }
        return out;
    }
    void ClearSent() {
        net->sent.clear();
        net->flags.clear();
    }

    ScopedTempDir dir;
    // Handed to the kernel and kept here to look at what was sent; this struct does not delete it.
    FakeNetHandler* net;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CShopData> shop;
    int builds = 0;
};

} // namespace test
