/*
 * Builds the messages of the shop and the broadcasts, and answers the catalogue requests from a
 * Shop. ShopReply reads one number from the request, picks the matching entries or sets and hands
 * them to a builder. It keeps nothing between requests: the client's number alone says where a
 * page begins.
 */
#include "tools/loopback/WorldShop.h"

#include <algorithm>

#include "tools/loopback/World.h"

namespace world {

CMsg ShopVersion(uint32_t version, uint32_t changed, Break brk) {
    Wire w(5013, brk);
    w.U32(version).U32(0).U32(changed).U32(0);
    return w.Done();
}

CMsg ShopPage(const std::vector<ShopEntry>& entries, bool more, Break brk) {
    Wire w(5015, brk);
    w.Count(static_cast<uint32_t>(entries.size())).U8(more ? 1 : 0);
    for (const ShopEntry& e : entries) {
        // A withdrawn entry ends after its key and a 0 byte; the fields below follow only a 1.
        w.U32(e.key).U8(e.gone ? 0 : 1);
        if (!e.gone) {
            w.U32(e.item)
                .U8(e.currency)
                .U32(e.price)
                .Str(e.name)
                .U16(e.count)
                .U16(e.days)
                .U16(e.level)
                .U8(e.extra);
        }
    }
    return w.Done();
}

CMsg SetPage(uint32_t page, const std::vector<ShopSet>& sets, bool more, Break brk) {
    Wire w(5011, brk);
    w.U32(page).Count(static_cast<uint32_t>(sets.size())).U8(more ? 1 : 0);
    for (const ShopSet& s : sets) {
        w.U32(s.id);
        for (int i = 0; i < 6; ++i) {
            w.U32(s.rows[i]).U16(s.counts[i]);
        }
    }
    return w.Done();
}

CMsg Banner(const Broadcast& b, Break brk) {
    Wire w(2055, brk);
    w.I32(b.result);
    if (b.result == 0) {
        w.I32(b.kind).Str(b.sender).Str(b.target).Str(b.text);
    }
    return w.Done();
}

CMsg BroadcastMsg(const Broadcast& b) {
    return b.banner ? Banner(b) : Bulletin(b.text);
}

std::vector<CMsg> ShopReply(const Shop& shop, CMsg& request) {
    request.Clear();
    uint32_t value = 0;
    request >> value;
    switch (request.GetID()) {
    case 5012:
        return {ShopVersion(shop.version, value == shop.version ? 0 : shop.changed)};
    case 5014: {
        std::vector<ShopEntry> page;
        bool more = false;
        // The number is the last key the client has, so the entries must rise by key. With keys 1
        // to 5 and pageSize 2, request 2 gets 3 and 4 with more set.
        for (const ShopEntry& e : shop.entries) {
            if (e.key <= value) {
                continue;
            }
            // Tested before adding, so more is set only when a further entry exists.
            if (shop.pageSize != 0 && page.size() == shop.pageSize) {
                more = true;
                break;
            }
            page.push_back(e);
        }
        return {ShopPage(page, more)};
    }
    case 5010: {
        const std::size_t size = shop.setPageSize != 0 ? shop.setPageSize : shop.sets.size();
        // Pages count from 0, and a start past the end is clamped to give an empty page. Five sets
        // by two: page 2 holds the fifth alone, with more clear.
        const std::size_t first = std::min<std::size_t>(uint64_t{value} * size, shop.sets.size());
        const std::size_t last = std::min(first + size, shop.sets.size());
        return {SetPage(value,
                        {shop.sets.begin() + static_cast<std::ptrdiff_t>(first),
                         shop.sets.begin() + static_cast<std::ptrdiff_t>(last)},
                        last < shop.sets.size())};
    }
    default:
        return {};
    }
}

} // namespace world
