// The loopback world's money ledger: what the shop's purchases cost, who pays, and what
// each one brings. It prices an option id (a sale key of the catalogue) on its own, from
// the catalogue and the buyer's worn discount card or granted pet bargain, and applies
// every purchase whole or not at all. Source lines (each key optional):
//   ledger card=ID                    a discount card (its item id) worn in pair 5; 0 none
//   ledger bargain=CODE value=V       the pet bargain pushed (5022) with the shop's 5013
//   ledger refuse=ID result=R         the answer to every request ID (5002, 5016, 5008, 5020)
//          [from=N]                   from its N-th receipt on (the earlier ones are applied)
//   ledger drop=ID at=N applied=0|1   the connection is closed on the N-th receipt of ID,
//                                     before applying it (0) or after, with no answer (1)
//   ledger nobills=NAME               that player refuses every bill
//   ledger fullmail=NAME              that player's mailbox is full
// Items land by kind: props in the bag (400-599), clothes in the wardrobe (200-399), sets
// and packages from 600, pet food in pet storage (1000-1099), pet items in 1100-1399,
// pets among the player's pets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace world {

struct Shop;
struct World;
struct BagItem;

struct LedgerRecord {
    uint16_t request = 0; // 5002, 5016 (a bill), 5008 (a gift), 5020
    uint32_t option = 0;
    uint32_t item = 0;
    int32_t paid = 0;
    uint8_t currency = 0; // 0 G, 1 M, 4 points
    std::string to;       // a bill's payer, a gift's receiver; empty: the own player
    std::string petName;
    uint16_t slot = 0;    // where the item landed (0 for bills and gifts)
};

struct Ledger {
    uint32_t card = 0;
    int32_t bargainCode = -1; // -1: none pushed
    uint32_t bargainValue = 100;
    std::map<uint16_t, int32_t> refusals;
    std::map<uint16_t, uint32_t> refusedFrom; // by id; absent: from the first receipt
    uint16_t dropId = 0;
    uint32_t dropAt = 1;
    uint8_t dropApplied = 0;
    std::vector<std::string> noBills;
    std::vector<std::string> fullMail;

    // Every request received per id (the drop counts them) and every applied change.
    std::map<uint16_t, uint32_t> received;
    std::vector<LedgerRecord> records;
};

// A priced option: what it is and what it costs the buyer now.
struct LedgerPrice {
    uint32_t item = 0;
    uint8_t currency = 0;
    int32_t price = 0;
    uint16_t days = 0xFFFF;
    uint16_t count = 0xFFFF;
};

// The card's price factor in tenths (10: none).
int32_t LedgerCardTenths(uint32_t cardItem);
// The worn card's item id (pair 5 of the own player), 0 when none.
uint32_t LedgerWornCard(const World& w);
// The factor a granted bargain gives, or 10 when none applies (a card is worn, no pet is
// shown, the code is not 0, or its value is outside 0-100).
float LedgerBargainTenths(const World& w);
// Prices option id: full = true ignores card and bargain (sets, 5020). False when the
// catalogue has no such option.
bool LedgerPriceOf(const World& w, uint32_t option, bool full, LedgerPrice* out);

// The purchases, each applied whole or not at all; the result is the reply's code.
int32_t LedgerBuy(World& w, uint32_t option, const std::string& petName, uint16_t* slot);
int32_t LedgerBill(World& w, const std::string& payer, uint32_t option,
                   const std::string& petName);
int32_t LedgerGift(World& w, const std::string& receiver, uint32_t option);
int32_t LedgerBuyAll(World& w, const std::vector<uint32_t>& options);

} // namespace world
