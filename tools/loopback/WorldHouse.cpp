/*
 * Answers the house requests and applies their money and bag changes to the world. The sale, space
 * and renewal functions test everything before they change anything, and their result goes
 * straight into the reply. Their handlers share one wrapper, which counts the request in the
 * ledger and lets the script drop the connection or force a refusal. The quote and the sale price
 * an item through the same function, so the two agree.
 */
#include "tools/loopback/WorldHouse.h"

#include <algorithm>
#include <limits>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/World.h"

namespace world {
namespace {

// The pointer leads into the bag's own storage, so it is good only until the bag gains or loses an
// item.
BagItem* HouseItemAt(World& w, uint16_t slot) {
    auto at = std::find_if(w.bag.begin(), w.bag.end(),
                           [slot](const BagItem& b) { return b.slot == slot; });
    return at != w.bag.end() ? &*at : nullptr;
}

bool HouseWorn(const World& w, uint16_t slot) {
    const OwnPlayer& p = w.player;
    // A negative entry is an empty place. It is tested before the cast, which would turn -1 into
    // slot 65535.
    return std::any_of(std::begin(p.equipSlots), std::end(p.equipSlots),
                       [slot](int16_t s) { return s >= 0 && static_cast<uint16_t>(s) == slot; }) ||
           std::any_of(std::begin(p.functionSlots), std::end(p.functionSlots),
                       [slot](int16_t s) { return s >= 0 && static_cast<uint16_t>(s) == slot; });
}

int32_t HouseSaleOf(const BagItem& item) {
    // Only ids from 100000 to 199999 are priced by the piece, and a count of 0xFFFF takes them out
    // of that: 12 pieces sell for 120, anything else for 100.
    const bool counted = item.id >= 100000 && item.id <= 199999 && item.count != 0xFFFF;
    const int64_t price = counted ? int64_t{kHousePieceSalePrice} * item.count : kHouseSalePrice;
    return static_cast<int32_t>(std::min<int64_t>(price, std::numeric_limits<int32_t>::max()));
}

// Adds in 64 bits and clamps, so a sale near the top of the range leaves the balance at the
// maximum instead of overflowing.
int32_t HouseAdd(int32_t balance, int64_t change) {
    const int64_t v = int64_t{balance} + change;
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

CMsg HouseHistory() {
    Wire w(7007);
    w.I32(0);
    for (uint8_t b : {3, 0, 0xFF, 1, 0, 0, 0, 0, 0, 0}) {
        w.U8(b);
    }
    return w.Done();
}

std::vector<CMsg> HouseSongRecords(uint8_t device, uint8_t difficulty) {
    struct Row {
        uint32_t id, grades[4], shown;
    };
    const Row parts[2][2] = {{{1, {10, 0, 0, 0}, 3}, {2, {6, 3, 1, 0}, 9}},
                             {{3, {1, 1, 1, 7}, 2}, {4, {0, 0, 0, 0}, 0}}};
    std::vector<CMsg> out;
    for (int p = 0; p < 2; ++p) {
        Wire w(7005);
        // device and difficulty are echoed from the request. The 2 is the number of rows in each
        // part, so it must change together with the table.
        w.U8(device).U8(difficulty).U32(2).U8(p == 0 ? 1 : 0);
        for (const Row& r : parts[p]) {
            w.U32(r.id).U32(r.grades[0]).U32(r.grades[1]).U32(r.grades[2]).U32(r.grades[3]);
            w.U32(0).U32(r.shown);
        }
        out.push_back(w.Done());
    }
    return out;
}

CMsg HouseQuote(const World& w, uint16_t slot) {
    auto at = std::find_if(w.bag.begin(), w.bag.end(),
                           [slot](const BagItem& b) { return b.slot == slot; });
    if (at == w.bag.end()) {
        return Wire(5007).I32(-1).Done();
    }
    // lastByte is nonzero for an expired item, the same test that HouseRenew makes.
    const uint32_t renewal = at->lastByte != 0 ? kHouseRenewalPrice : 0;
    return Wire(5007)
        .I32(0)
        .Str(at->note)
        .U32(static_cast<uint32_t>(HouseSaleOf(*at)))
        .U16(30)
        .U8(0)
        .U32(renewal)
        .Done();
}

int32_t HouseSell(World& w, uint16_t slot) {
    BagItem* item = HouseItemAt(w, slot);
    if (item == nullptr) {
        return -1;
    }
    if (HouseWorn(w, slot)) {
        return -2;
    }
    // The price is taken before the erase, after which item no longer points at the sold item.
    w.player.gCoins = HouseAdd(w.player.gCoins, HouseSaleOf(*item));
    w.bag.erase(w.bag.begin() + (item - w.bag.data()));
    return 0;
}

// size is written only on success. The sum in the capacity test is 32 bits wide, so it cannot wrap
// as a byte would: 192 can still grow to 200, while 193 is refused.
int32_t HouseBuySpace(World& w, uint32_t area, uint32_t* size) {
    uint8_t* capacity = area == 400 ? &w.player.itemSlots
                        : area == 200 ? &w.player.wearSlots
                                      : nullptr;
    if (capacity == nullptr || w.player.gCoins < kHouseSpacePrice ||
        *capacity + kHouseSpaceStep > kHouseSpaceMax) {
        return -1;
    }
    *capacity = static_cast<uint8_t>(*capacity + kHouseSpaceStep);
    w.player.gCoins -= kHouseSpacePrice;
    *size = *capacity;
    return 0;
}

int32_t HouseRenew(World& w, uint16_t slot) {
    BagItem* item = HouseItemAt(w, slot);
    if (item == nullptr || item->lastByte == 0 || w.player.gCoins < kHouseRenewalPrice) {
        return -1;
    }
    w.player.gCoins -= kHouseRenewalPrice;
    // Clearing the mark makes a second renewal of the same item fail with -1, so it is not charged
    // twice.
    item->lastByte = 0;
    return 0;
}

} // namespace world

using namespace world;

void CLoopbackWorld::AttachHouse(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    server.SetReply(7006, [](ConnId, CMsg&) { return Replies{HouseHistory()}; });
    server.SetReply(7004, [](ConnId, CMsg& request) {
        uint8_t device = 0, difficulty = 0;
        request >> device >> difficulty;
        // A request that is too short gets no answer. In the handlers that use the ledger, this
        // test comes before the wrapper, so such a request is not counted either.
        if (request.IsShort()) {
            return Replies{};
        }
        return HouseSongRecords(device, difficulty);
    });
    server.SetReply(5006, [this](ConnId, CMsg& request) {
        uint16_t slot = 0;
        request >> slot;
        if (request.IsShort()) {
            return Replies{};
        }
        return Replies{HouseQuote(m_world, slot)};
    });
    // Counted, perhaps dropped before or after applying, perhaps refused by a line.
    auto handle = [this](uint16_t id, ConnId conn, Wire head, auto apply) -> Replies {
        Ledger& ledger = m_world.ledger;
        ++ledger.received[id];
        if (LedgerDrop(conn, id, false)) {
            return Replies{};
        }
        // A forced refusal takes the place of apply, so neither money nor bag changes.
        const auto forced = ledger.refusals.find(id);
        CMsg answer = forced != ledger.refusals.end() ? head.I32(forced->second).Done()
                                                      : apply(head);
        // The change has already been made at this point; only the answer is lost.
        if (LedgerDrop(conn, id, true)) {
            return Replies{};
        }
        return Replies{answer};
    };
    server.SetReply(5004, [this, handle](ConnId conn, CMsg& request) {
        uint16_t slot = 0;
        request >> slot;
        if (request.IsShort()) {
            return Replies{};
        }
        return handle(5004, conn, Wire(5005).U16(slot),
                      [this, slot](Wire& w) { return w.I32(HouseSell(m_world, slot)).Done(); });
    });
    server.SetReply(7008, [this, handle](ConnId conn, CMsg& request) {
        uint32_t area = 0;
        request >> area;
        if (request.IsShort()) {
            return Replies{};
        }
        return handle(7008, conn, Wire(7009).U32(area), [this, area](Wire& w) {
            uint32_t size = 0;
            const int32_t result = HouseBuySpace(m_world, area, &size);
            w.I32(result);
            // The price and the new size follow only a 0; a refusal ends with its result.
            if (result == 0) {
                w.U32(static_cast<uint32_t>(kHouseSpacePrice)).U32(size);
            }
            return w.Done();
        });
    });
    server.SetReply(7010, [this, handle](ConnId conn, CMsg& request) {
        uint16_t slot = 0;
        request >> slot;
        if (request.IsShort()) {
            return Replies{};
        }
        return handle(7010, conn, Wire(7011).U16(slot),
                      [this, slot](Wire& w) { return w.I32(HouseRenew(m_world, slot)).Done(); });
    });
}
