// The loopback world's house answers: the history and the two-part song records, and the
// sale, space and renewal rules applied whole or not at all.
#include <gtest/gtest.h>

#include <string>

#include "tools/loopback/World.h"
#include "tools/loopback/WorldHouse.h"

namespace {

using namespace world;

World HouseWorldOf(const char* extra) {
    World w;
    std::string error;
    EXPECT_TRUE(w.Parse(std::string("player name=Mira gcoins=1500 wearslots=192 itemslots=24\n"
                                    "player fn3=5\n") +
                            extra,
                        error))
        << error;
    return w;
}

TEST(WorldHouse, HistoryAndSongRecords) {
    const CMsg h = HouseHistory();
    EXPECT_EQ(h.GetID(), 7007);
    EXPECT_EQ(h.Body(), (std::vector<uint8_t>{0, 0, 0, 0, 3, 0, 0xFF, 1, 0, 0, 0, 0, 0, 0}));
    const std::vector<CMsg> parts = HouseSongRecords(1, 2);
    ASSERT_EQ(parts.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
        const std::vector<uint8_t>& b = parts[p].Body();
        ASSERT_EQ(b.size(), 7u + 2 * 28);
        EXPECT_EQ(b[0], 1);
        EXPECT_EQ(b[1], 2);
        EXPECT_EQ(b[6], p == 0 ? 1 : 0); // continued only in the first
    }
}

TEST(WorldHouse, SalesSpaceAndRenewals) {
    World w = HouseWorldOf("item slot=3 id=2203 count=1 note=coat equip=1\n"
                           "item slot=4 id=2305 count=1 note=jeans last=1\n"
                           "item slot=5 id=100000 count=7 note=speaker\n"
                           "item slot=450 id=100070 count=4 note=horn\n");
    // quotes: 100 G a piece of clothing, 10 G a counted prop, renewal only when expired
    CMsg quote = HouseQuote(w, 4);
    int32_t result = -9;
    char name[32] = {};
    uint32_t price = 0, renewal = 0;
    uint16_t days = 0;
    uint8_t currency = 9;
    quote >> result >> name >> price >> days >> currency >> renewal;
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(name, "jeans");
    EXPECT_EQ(price, 100u);
    EXPECT_EQ(renewal, 300u);
    CMsg prop = HouseQuote(w, 450);
    prop >> result >> name >> price;
    EXPECT_EQ(price, 40u);
    CMsg none = HouseQuote(w, 9);
    none >> result;
    EXPECT_EQ(result, -1);
    // worn, in use or missing: refused, nothing changes
    for (uint16_t slot : {uint16_t{3}, uint16_t{5}, uint16_t{9}}) {
        EXPECT_NE(HouseSell(w, slot), 0) << slot;
    }
    EXPECT_EQ(w.bag.size(), 4u);
    EXPECT_EQ(w.player.gCoins, 1500);
    EXPECT_EQ(HouseSell(w, 450), 0);
    EXPECT_EQ(w.player.gCoins, 1540);
    EXPECT_EQ(w.bag.size(), 3u);
    // renewal: only an expired item, once
    EXPECT_EQ(HouseRenew(w, 3), -1);
    EXPECT_EQ(HouseRenew(w, 4), 0);
    EXPECT_EQ(w.player.gCoins, 1240);
    EXPECT_EQ(HouseRenew(w, 4), -1);
    // space: 8 slots for 1000 G up to 200; an unknown area, too little G or no room refuse
    uint32_t size = 0;
    EXPECT_EQ(HouseBuySpace(w, 300, &size), -1);
    EXPECT_EQ(HouseBuySpace(w, 200, &size), 0);
    EXPECT_EQ(size, 200u);
    EXPECT_EQ(w.player.gCoins, 240);
    EXPECT_EQ(HouseBuySpace(w, 400, &size), -1); // 240 G
    w.player.gCoins = 5000;
    EXPECT_EQ(HouseBuySpace(w, 200, &size), -1); // full
    EXPECT_EQ(HouseBuySpace(w, 400, &size), 0);
    EXPECT_EQ(w.player.itemSlots, 32);
    EXPECT_EQ(w.player.wearSlots, 200);
}

} // namespace
