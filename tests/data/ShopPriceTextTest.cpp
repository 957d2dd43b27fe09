// The price texts of a sale entry: count, lasting, price times the multiplier, unit; and
// the clamp of a price product into the i32 range.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "data/ShopRecords.h"
#include "platform/text/Gbk.h"

namespace {

// In days, 0xFFFF reads as lasting forever (永久); in count it means that no pack size is written,
// as the expected texts below show.
PriceOption PriceTextOption(uint32_t key, uint16_t days, uint16_t count, int32_t list, uint32_t price,
                   uint32_t kind) {
    PriceOption o;
    o.key = key;
    o.days = days;
    o.count = count;
    o.tagNumber = list;
    o.price = price;
    o.category = kind;
    return o;
}

// Index -1 selects the own option, whose text ends in 点 instead of the currency's G.
ShopItemRecord PriceTextRecord(uint8_t currency, uint32_t kind) {
    ShopItemRecord r;
    r.currency = currency;
    r.category = kind;
    r.own = PriceTextOption(9, 0xFFFF, 0xFFFF, 300, 250, kind);
    return r;
}

// The expected texts are UTF-8 literals while the record builds GBK, so results are converted
// before they are compared.
std::string PriceTextUtf8(const std::string& gbk) {
    return plat::GbkToUtf8(gbk);
}

TEST(ShopPriceText, CountDaysPriceAndUnit) {
    ShopItemRecord g = PriceTextRecord(0, 2);
    // The last two options carry kinds other than the record's 2. With option kind 44000 the price
    // text keeps 永久, since it asks the record, but the list text drops it, since it asks the
    // option.
    g.options[0] = {PriceTextOption(1, 30, 0xFFFF, 1500, 1200, 2), PriceTextOption(2, 0xFFFF, 0xFFFF, 0, 5000, 2),
                    PriceTextOption(3, 0xFFFF, 5, 60, 50, 21000), PriceTextOption(4, 0xFFFF, 3, 0, 40, 44000)};
    ShopItemRecord m = PriceTextRecord(1, 102);
    // Currency 1 reads options[1] and writes M, where currency 0 reads options[0] and writes G.
    // With a single entry here, index 1 is already out of range.
    m.options[1] = {PriceTextOption(5, 7, 2, 90, 80, 102)};
    ShopItemRecord food = PriceTextRecord(0, 44000);
    food.options[0] = {PriceTextOption(6, 0xFFFF, 10, 0, 30, 2)};
    const struct {
        const ShopItemRecord* record;
        int index;
        float multiplier;
        const char* price;
        const char* list;
    } cases[] = {
        {&g, 0, 10.0f, "30天  1200G", "30天  1500G"},
        {&g, 0, 7.0f, "30天  840G", "30天  1500G"},
        {&g, 0, 0.0f, "30天  0G", "30天  1500G"},
        {&g, 1, 10.0f, "永久  5000G", "永久  0G"},
        // Props last until used; pet food is tested on the record's kind for the price.
        {&g, 2, 10.0f, "5个装  50G", "5个装  60G"},
        {&g, 3, 10.0f, "3个装  永久  40G", "3个装  0G"},
        {&food, 0, 10.0f, "10个装  30G", "10个装  永久  0G"},
        {&m, 0, 10.0f, "2个装  7天  80M", "2个装  7天  90M"},
        // The own point price.
        {&g, -1, 10.0f, "永久  250点", "永久  300点"},
        {&food, -1, 10.0f, "250点", "300点"},
        // Out of range: no text.
        {&g, 4, 10.0f, "", ""},
        {&g, -2, 10.0f, "", ""},
        {&m, 1, 10.0f, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " x" << c.multiplier << " "
                                        << c.price);
        // The multiplier counts in tenths: 1200 at 7.0 gives 840. The list price takes no
        // multiplier and stays 1500.
        EXPECT_EQ(PriceTextUtf8(c.record->GetPriceText(c.index, c.multiplier)), c.price);
        EXPECT_EQ(PriceTextUtf8(c.record->GetListPriceText(c.index)), c.list);
    }
}

// The product is price times multiplier over ten, cut towards zero: -999 at 9.0 is -899.1 and
// gives -899. Infinity and NaN need defined results too, because converting a float outside the
// integer's range is undefined in C++.
TEST(ShopPriceText, ProductsAreClampedIntoI32) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    const struct {
        int32_t price;
        float multiplier;
        int32_t want;
    } cases[] = {
        {1000, 10.0f, 1000},
        {999, 9.0f, 899}, // 899.1 truncated
        {-999, 9.0f, -899},
        {max, 10.0f, max},
        {max, 1e30f, max},
        {min, 1e30f, min},
        {5, std::numeric_limits<float>::infinity(), max},
        {5, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShopTimesTenths(c.price, c.multiplier), c.want) << c.price << " x" << c.multiplier;
    }
    // A current price beyond i32 is the wire's negative i32: its text clamps, not wraps.
    ShopItemRecord r = PriceTextRecord(0, 2);
    // 2147483647 at 100.0 would be 21474836470, ten times the i32 maximum, so the text stops at
    // the maximum.
    r.options[0] = {PriceTextOption(1, 30, 0xFFFF, 0, 0x7FFFFFFFu, 2)};
    EXPECT_EQ(PriceTextUtf8(r.GetPriceText(0, 100.0f)), "30天  2147483647G");
}

} // namespace
