// The loopback world's house answers: the computer's history (7007) and song records
// (7005, in two parts), and the money of the bag and the wardrobe kept by the ledger: a
// sale's quote (5007) and the sale (5005), more space (7009) and a renewal (7011). Each
// applies whole or not at all; the ledger's refuse= and drop= lines script refusals and
// closed connections for 5004, 7008 and 7010 as for the shop's requests.
//
// The world's own rules, apart from the client: an item sells for 100 G, or 10 G a piece
// for a counted prop; a worn item cannot be sold (-2), a missing one neither (-1). Space
// costs 1000 G for 8 slots, up to 200 in the bag (area 400) or the wardrobe (area 200);
// too little G or no room refuses (-1). An expired item renews for 300 G for 30 days; a
// renewal of an item that has not expired is quoted 0 (cannot renew) and refused (-1).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

struct World;

constexpr int32_t kHouseSalePrice = 100;
constexpr int32_t kHousePieceSalePrice = 10;
constexpr int32_t kHouseSpacePrice = 1000;
constexpr uint32_t kHouseSpaceStep = 8;
constexpr uint32_t kHouseSpaceMax = 200;
constexpr int32_t kHouseRenewalPrice = 300;

CMsg HouseHistory();                                                      // 7007
std::vector<CMsg> HouseSongRecords(uint8_t device, uint8_t difficulty); // 7005, 7005
CMsg HouseQuote(const World& w, uint16_t slot);                           // 5007
// The sale, space and renewal: the reply's result; changes only on 0.
int32_t HouseSell(World& w, uint16_t slot);
int32_t HouseBuySpace(World& w, uint32_t area, uint32_t* size);
int32_t HouseRenew(World& w, uint16_t slot);

} // namespace world
