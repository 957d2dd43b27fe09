/*
 * Prices shop options and applies purchases, bills and gifts to the in-memory world, then connects
 * these operations to request ids on the loopback server. A request is decoded in a reply handler,
 * priced by LedgerPriceOf, checked, and applied to the balances, bag or pets. An accepted request
 * also adds a record to the ledger, while a refusal returns a nonzero code before anything is
 * changed. AttachLedger wraps the four purchase handlers in shared steps that count, drop or
 * refuse a request. It must run after the 5012 reply is registered, because it extends that reply.
 */
#include "tools/loopback/WorldLedger.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/World.h"

namespace world {
namespace {

bool InRange(uint32_t v, uint32_t first, uint32_t last) {
    return v >= first && v <= last;
}

// Pets join the player's pet list and take no bag slot, so Deliver branches on this range, while
// gifts and 5020 refuse it.
bool IsPetItem(uint32_t item) {
    return InRange(item, 1000000, 1009999);
}

// Props, effects, sets and packages never take a card or a bargain.
bool IsExempt(const LedgerPrice& p) {
    return InRange(p.item, 100000, 999999) || p.currency == 4;
}

// Scales a price by a factor in tenths and cuts the fraction: 55 at 7 tenths is 38.5 and becomes
// 38. The bounds are tested first because converting an out-of-range float or a NaN to int32_t is
// undefined.
int32_t TimesTenths(int32_t price, float tenths) {
    const float v = static_cast<float>(price) * tenths * 0.1f;
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

// Returns a pointer into the player so that callers can both test and debit the same field.
// Callers treat null as an unknown currency and refuse with -1.
int32_t* Balance(OwnPlayer& p, uint8_t currency) {
    switch (currency) {
    case 0:
        return &p.gCoins;
    case 1:
        return &p.mCoins;
    case 4:
        return &p.points;
    default:
        return nullptr;
    }
}

// The slot range an item lands in.
struct Area {
    uint16_t first, last;
};

// Anything not matched by a range falls through to 400-599, so 100065 lands there, while 300500
// goes to 600-999. Pets are filtered out by the callers beforehand.
Area AreaOf(uint32_t item) {
    if (item < 100000) {
        return {200, 399};
    }
    if (InRange(item, 300000, 999999)) {
        return {600, 999};
    }
    if (InRange(item, 1090000, 1099999)) {
        return {1000, 1099};
    }
    if (InRange(item, 1030000, 1039999)) {
        return {1100, 1199};
    }
    if (InRange(item, 1040000, 1049999)) {
        return {1200, 1299};
    }
    if (InRange(item, 1050000, 1059999)) {
        return {1300, 1399};
    }
    return {400, 599};
}

// The first free slot of the item's area in bag, 0 when it is full.
uint16_t FreeSlot(const std::vector<BagItem>& bag, uint32_t item) {
    // Scans upwards and takes the lowest gap: with 200 and 201 taken, a clothes item gets 202.
    // Since the lowest area starts at 200, the result 0 can't be mistaken for a slot.
    const Area a = AreaOf(item);
    for (uint32_t s = a.first; s <= a.last; ++s) {
        const bool taken = std::any_of(bag.begin(), bag.end(),
                                       [s](const BagItem& b) { return b.slot == s; });
        if (!taken) {
            return static_cast<uint16_t>(s);
        }
    }
    return 0;
}

// The own name and an empty name count as unknown, so a player can't bill or send a gift to
// themselves. Other names may come from friends, channel users or accounts.
bool KnownPlayer(const World& w, const std::string& name) {
    if (name.empty() || name == w.player.name) {
        return false;
    }
    if (std::find(w.friends.begin(), w.friends.end(), name) != w.friends.end()) {
        return true;
    }
    for (const User& u : w.users) {
        if (u.name == name) {
            return true;
        }
    }
    for (const Account& a : w.entry.accounts) {
        if (a.playerName == name) {
            return true;
        }
    }
    return false;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Puts what a priced option brings into the world; false (nothing changed) when its area
// is full or a pet cannot be added.
int32_t Deliver(World& w, const LedgerPrice& p, const std::string& petName, uint16_t* slot) {
    *slot = 0;
    // All pet checks come before the push, so a refusal leaves the list untouched. A pet returns
    // with the slot still 0.
    if (IsPetItem(p.item)) {
        if (petName.empty()) {
            return -1;
        }
        for (const Pet& pet : w.player.pets) {
            if (pet.name == petName) {
                return -9;
            }
        }
        if (w.player.pets.size() >= 8) {
            return -10;
        }
        Pet pet;
        pet.kind = static_cast<int32_t>(p.item);
        pet.name = petName;
        // The new uid is one above the highest in use, and at least 70001: with a pet at 70003 the
        // next one is 70004.
        int32_t uid = 70000;
        for (const Pet& other : w.player.pets) {
            uid = std::max(uid, other.uid);
        }
        pet.uid = uid + 1;
        w.player.pets.push_back(pet);
        return 0;
    }
    const uint16_t at = FreeSlot(w.bag, p.item);
    if (at == 0) {
        return -4;
    }
    BagItem b;
    b.slot = at;
    b.id = p.item;
    // A count of 0xFFFF in the catalogue is stored as a single piece.
    b.count = p.count == 0xFFFF ? 1 : p.count;
    w.bag.push_back(b);
    *slot = at;
    return 0;
}

} // namespace

// The value is the share still to pay, so 7 means 70 percent and 0 means free. Item 0, which
// stands for no card, reaches the default and pays in full.
int32_t LedgerCardTenths(uint32_t card) {
    switch (card) {
    case 100065:
    case 100785:
        return 7;
    case 100067:
    case 100787:
        return 9;
    case 100069:
    case 100790:
        return 0;
    case 100781:
        return 3;
    case 100783:
        return 5;
    default:
        return 10;
    }
}

// The function slot holds a bag slot number, not an item id, so the item has to be looked up in
// the bag. A slot that matches no bag item counts as no card.
uint32_t LedgerWornCard(const World& w) {
    const int16_t slot = w.player.functionSlots[5];
    if (slot < 0) {
        return 0;
    }
    for (const BagItem& b : w.bag) {
        if (b.slot == static_cast<uint16_t>(slot)) {
            return b.id;
        }
    }
    return 0;
}

// The bargain value is a percentage to pay: 85 gives 8.5 tenths, so a price of 200 becomes 170. A
// worn item that is no discount card has factor 10 and doesn't block the bargain.
float LedgerBargainTenths(const World& w) {
    const Ledger& l = w.ledger;
    if (LedgerCardTenths(LedgerWornCard(w)) != 10 || w.player.carriedPet == -1 ||
        l.bargainCode != 0 || l.bargainValue > 100) {
        return 10.0f;
    }
    return static_cast<float>(l.bargainValue) * 0.1f;
}

bool LedgerPriceOf(const World& w, uint32_t option, bool full, LedgerPrice* out) {
    const ShopEntry* e = nullptr;
    for (const ShopEntry& s : w.shop.entries) {
        // The loop doesn't stop at a match, so the last entry with this key that isn't gone wins.
        if (s.key == option && !s.gone) {
            e = &s;
        }
    }
    if (e == nullptr) {
        return false;
    }
    out->item = e->item;
    // Folding other currencies into 0 keeps the value within 0, 1 and 4, which Balance accepts and
    // LedgerBuyAll uses as an array index.
    out->currency = e->currency == 1 || e->currency == 4 ? e->currency : 0;
    out->days = e->days;
    out->count = e->count;
    const int32_t listed = static_cast<int32_t>(e->price);
    out->price = listed;
    // IsExempt reads the item and currency from out, so both must be filled in before this test.
    if (full || IsExempt(*out)) {
        return true;
    }
    const int32_t card = LedgerCardTenths(LedgerWornCard(w));
    if (card == 10) {
        out->price = TimesTenths(listed, LedgerBargainTenths(w));
        return true;
    }
    const bool permanent = e->days == 0xFFFF;
    // Factors 5, 7 and 9 leave permanent items at the listed price, and factor 0 also leaves
    // 30-day items. With a listed price of 200, factor 3 makes a permanent item 60, while factor 0
    // makes a 7-day item free.
    if ((card >= 5 && permanent) || (card == 0 && (permanent || e->days == 30))) {
        return true;
    }
    out->price = TimesTenths(listed, static_cast<float>(card));
    return true;
}

int32_t LedgerBuy(World& w, uint32_t option, const std::string& petName, uint16_t* slot) {
    *slot = 0;
    LedgerPrice p;
    if (!LedgerPriceOf(w, option, false, &p)) {
        return -1;
    }
    // The pointer refers to a field of the player itself, so it stays valid when Deliver grows the
    // bag or the pets.
    int32_t* balance = Balance(w.player, p.currency);
    if (balance == nullptr) {
        return -1;
    }
    if (int64_t{*balance} < int64_t{p.price}) {
        return -3;
    }
    // Delivery comes before the debit, so a full area or a refused pet costs nothing.
    if (const int32_t refused = Deliver(w, p, petName, slot)) {
        return refused;
    }
    *balance -= p.price;
    w.ledger.records.push_back({5002, option, p.item, p.price, p.currency, {}, petName, *slot});
    return 0;
}

int32_t LedgerBill(World& w, const std::string& payer, uint32_t option,
                   const std::string& petName) {
    LedgerPrice p;
    if (!LedgerPriceOf(w, option, false, &p)) {
        return -1;
    }
    if (!KnownPlayer(w, payer)) {
        return 1;
    }
    // Currency 0 can be neither billed nor used for a gift; LedgerGift has the same rule.
    if (p.currency == 0) {
        return -6;
    }
    if (Listed(w.ledger.noBills, payer)) {
        return -7;
    }
    if (Listed(w.ledger.fullMail, payer)) {
        return -4;
    }
    // A bill moves no money: the payer answers it later.
    w.ledger.records.push_back({5016, option, p.item, p.price, p.currency, payer, petName, 0});
    return 0;
}

// A gift debits the own player and leaves the bag alone, so no slot is searched for.
int32_t LedgerGift(World& w, const std::string& receiver, uint32_t option) {
    LedgerPrice p;
    if (!LedgerPriceOf(w, option, false, &p)) {
        return -1;
    }
    if (!KnownPlayer(w, receiver)) {
        return 1;
    }
    if (p.currency == 0) {
        return -6;
    }
    if (IsPetItem(p.item)) {
        return -12;
    }
    if (Listed(w.ledger.fullMail, receiver)) {
        return 4;
    }
    int32_t* balance = Balance(w.player, p.currency);
    if (balance == nullptr) {
        return -1;
    }
    if (int64_t{*balance} < int64_t{p.price}) {
        return -3;
    }
    *balance -= p.price;
    w.ledger.records.push_back({5008, option, p.item, p.price, p.currency, receiver, {}, 0});
    return 0;
}

int32_t LedgerBuyAll(World& w, const std::vector<uint32_t>& options) {
    if (options.empty()) {
        return -1;
    }
    std::vector<LedgerPrice> prices;
    // Indexed by currency, with 2 and 3 unused. The sums are 64-bit because several int32_t prices
    // together could overflow.
    int64_t totals[5] = {};
    for (uint32_t option : options) {
        LedgerPrice p;
        if (!LedgerPriceOf(w, option, true, &p) || IsPetItem(p.item) ||
            Balance(w.player, p.currency) == nullptr) {
            return -1;
        }
        totals[p.currency] += p.price;
        prices.push_back(p);
    }
    for (uint8_t c : {uint8_t{0}, uint8_t{1}, uint8_t{4}}) {
        if (int64_t{*Balance(w.player, c)} < totals[c]) {
            return -3;
        }
    }
    // Every item must find its slot before anything is kept.
    std::vector<BagItem> bag = w.bag;
    std::vector<uint16_t> slots;
    // Slots are reserved in the copied bag, so two items of one basket can't get the same one: two
    // clothes in an empty bag take 200 and 201. Returning early discards the copy.
    for (const LedgerPrice& p : prices) {
        const uint16_t at = FreeSlot(bag, p.item);
        if (at == 0) {
            return -4;
        }
        BagItem b;
        b.slot = at;
        b.id = p.item;
        b.count = p.count == 0xFFFF ? 1 : p.count;
        bag.push_back(b);
        slots.push_back(at);
    }
    w.bag = std::move(bag);
    for (uint8_t c : {uint8_t{0}, uint8_t{1}, uint8_t{4}}) {
        *Balance(w.player, c) = static_cast<int32_t>(*Balance(w.player, c) - totals[c]);
    }
    // The prices, slots and options run in parallel, so index i means the same purchase in all
    // three.
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const LedgerPrice& p = prices[i];
        w.ledger.records.push_back({5020, options[i], p.item, p.price, p.currency, {}, {}, slots[i]});
    }
    return 0;
}

} // namespace world

using namespace world;

namespace {

CMsg LedgerResult(uint16_t id, int32_t result) {
    return Wire(id).I32(result).Done();
}

// The bytes left to read after the reads so far (none past the end).
std::size_t LedgerLeft(const CMsg& request, std::size_t read) {
    // The comparison keeps the unsigned subtraction from wrapping to a huge size.
    return request.Body().size() > read ? request.Body().size() - read : 0;
}

// The pet name follows the option in a request just for pets, so handlers ask this before reading
// it. Full pricing is enough, as the price is ignored.
bool IsPetOption(const World& w, uint32_t option) {
    LedgerPrice p;
    return LedgerPriceOf(w, option, true, &p) && IsPetItem(p.item);
}

} // namespace

bool CLoopbackWorld::LedgerDrop(ConnId conn, uint16_t id, bool applied) {
    Ledger& l = m_world.ledger;
    // The receipt number must match exactly, so a request sent again after the drop is handled
    // normally. The caller has to raise the counter first.
    if (l.dropId != id || l.received[id] != l.dropAt || (l.dropApplied != 0) != applied) {
        return false;
    }
    m_server->Disconnect(conn);
    return true;
}

void CLoopbackWorld::AttachLedger(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    Ledger& l = m_world.ledger;
    // The card is worn from the bag, as the client reads it.
    if (l.card != 0) {
        // The card needs a real bag entry, because LedgerWornCard finds it through its slot
        // number.
        BagItem card;
        card.id = l.card;
        card.slot = FreeSlot(m_world.bag, l.card);
        m_world.bag.push_back(card);
        m_world.player.functionSlots[5] = static_cast<int16_t>(card.slot);
    }
    // Each request: counted, perhaps dropped before or after, perhaps refused by a line.
    auto handle = [this](uint16_t id, uint16_t reply, ConnId conn, auto apply) {
        Ledger& ledger = m_world.ledger;
        ++ledger.received[id];
        if (LedgerDrop(conn, id, false)) {
            return Replies{};
        }
        const auto forced = ledger.refusals.find(id);
        const auto from = ledger.refusedFrom.find(id);
        // With from set to 3, receipts 1 and 2 are applied and the third onwards are refused. A
        // refused request never runs apply, so its body stays unread and the world unchanged.
        const bool refused = forced != ledger.refusals.end() &&
                             (from == ledger.refusedFrom.end() || ledger.received[id] >= from->second);
        CMsg answer = refused ? LedgerResult(reply, forced->second) : apply();
        if (LedgerDrop(conn, id, true)) {
            return Replies{};
        }
        return Replies{answer};
    };
    // Each reply keeps its own copy of handle, which therefore outlives this method.
    server.SetReply(5002, [this, handle](ConnId conn, CMsg& request) {
        return handle(5002, 5003, conn, [this, &request] {
            uint32_t option = 0;
            std::string petName;
            request >> option;
            if (IsPetOption(m_world, option)) {
                request >> petName;
            }
            uint16_t slot = 0;
            const int32_t result = LedgerBuy(m_world, option, petName, &slot);
            // The slot is sent on success alone; a refusal carries just its code.
            return result == 0 ? Wire(5003).I32(0).U16(slot).Done() : LedgerResult(5003, result);
        });
    });
    server.SetReply(5016, [this, handle](ConnId conn, CMsg& request) {
        return handle(5016, 5017, conn, [this, &request] {
            std::string payer, petName;
            uint32_t option = 0;
            request >> payer >> option;
            if (IsPetOption(m_world, option)) {
                request >> petName;
            }
            return LedgerResult(5017, LedgerBill(m_world, payer, option, petName));
        });
    });
    server.SetReply(5008, [this, handle](ConnId conn, CMsg& request) {
        return handle(5008, 5009, conn, [this, &request] {
            std::string receiver, title, content;
            uint32_t option = 0;
            // The title and content are read to reach the option behind them and are not kept.
            request >> receiver >> title >> content >> option;
            return LedgerResult(5009, LedgerGift(m_world, receiver, option));
        });
    });
    server.SetReply(5020, [this, handle](ConnId conn, CMsg& request) {
        return handle(5020, 5021, conn, [this, &request] {
            uint32_t count = 0;
            request >> count;
            // A count beyond the body buys nothing.
            if (count == 0 || count > LedgerLeft(request, 4) / 4) {
                return LedgerResult(5021, -1);
            }
            std::vector<uint32_t> options(count);
            for (uint32_t& option : options) {
                request >> option;
            }
            return LedgerResult(5021, LedgerBuyAll(m_world, options));
        });
    });
    // The bargain comes with the catalogue's version answer.
    const CLoopbackServer::Reply version = server.GetReply(5012);
    // The earlier 5012 reply was copied above and runs first, so its messages precede the bargain.
    server.SetReply(5012, [this, version](ConnId conn, CMsg& request) {
        Replies out = version ? version(conn, request) : Replies{};
        const Ledger& ledger = m_world.ledger;
        // Codes above 0 are sent as well, though LedgerBargainTenths grants a lower price for code
        // 0 alone.
        if (ledger.bargainCode >= 0) {
            out.push_back(Wire(5022)
                              .U8(static_cast<uint8_t>(ledger.bargainCode))
                              .U32(ledger.bargainValue)
                              .Done());
        }
        return out;
    });
}
