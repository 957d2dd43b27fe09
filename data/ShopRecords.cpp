/*
 * Turns the fields of a sale entry into purchase choices and the choices into price text.
 * FillOwnOption snapshots the record into own, and AddOwnOption and MergeOption copy such
 * snapshots onto the lists by currency, so own must be filled before either runs. OptionAt picks a
 * choice for both text getters, which share PriceTextOf and differ in the price they pass.
 */
#include "data/ShopRecords.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/text/Gbk.h"

// The copy takes at most dstSize - 1 bytes and the rest is zeroed, which also supplies the
// terminator. A null source clears the whole field.
void CopyShopText(char* dst, std::size_t dstSize, const char* src, std::size_t srcSize) {
    if (dstSize == 0) {
        return;
    }
    const std::size_t length = src != nullptr ? strnlen(src, srcSize) : 0;
    const std::size_t n = plat::GbkPrefixLength(std::string_view(src, length), dstSize - 1);
    if (n > 0) {
        std::memcpy(dst, src, n);
    }
    std::memset(dst + n, 0, dstSize - n);
}

void ShopItemRecord::FillOwnOption() {
    own.key = key;
    own.days = days;
    own.count = count;
    // Leading digits of the tag become the list price; a tag that does not start with a number
    // gives 0.
    own.tagNumber = static_cast<int32_t>(std::strtol(tag, nullptr, 10));
    own.price = price;
    own.category = category;
    own.currency = currency;
}

void ShopItemRecord::AddOwnOption() {
    if (own.currency <= 1) {
        // Appends whatever the price is, so MergeOption's ascending order holds when this runs on
        // an empty list.
        options[own.currency].push_back(own);
    }
}

void ShopItemRecord::MergeOption(const ShopItemRecord& other) {
    const PriceOption& add = other.own;
    if (add.currency > 1) {
        return;
    }
    std::vector<PriceOption>& list = options[add.currency];
    auto at = list.begin();
    // Stops at the first equal price: adding 20 to 10, 20, 30 puts it at index 1.
    while (at != list.end() && at->price < add.price) {
        ++at;
    }
    list.insert(at, add);
}

void ShopSetRecord::CopyRows(const ShopSetRecord& other) {
    for (std::size_t i = 0; i < kRows; ++i) {
        rows[i].itemId = other.rows[i].itemId;
        rows[i].count = other.rows[i].count;
        std::memcpy(rows[i].name, other.rows[i].name, sizeof rows[i].name);
    }
}

// The multiplier counts tenths, so 250 at 8 gives 200. NaN is tested first because it would fail
// both range comparisons and reach the cast.
int32_t ShopTimesTenths(int32_t price, float multiplier) {
    const float value = static_cast<float>(price) * multiplier * 0.1f;
    if (std::isnan(value)) {
        return 0;
    }
    // 2^31 is exact in float; everything below it and above -2^31 truncates in range.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

const PriceOption* ShopItemRecord::OptionAt(int index) const {
    if (index == -1) {
        return &own;
    }
    const std::vector<PriceOption>& list = Options();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return nullptr;
    }
    return &list[static_cast<std::size_t>(index)];
}

namespace {

// One piece, seven days and price 200 at index -1 read "1个装  7天  200点". A list option takes its
// unit from the record's currency instead.
std::string PriceTextOf(const ShopItemRecord& r, int index, const PriceOption& o,
                        bool ownKindForFood, int32_t price) {
    std::string text;
    char number[16];
    if (o.count != 0xFFFF) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(o.count));
        text += number;
        text += plat::Gbk("个装  ");
    }
    if (o.days == 0xFFFF) {
        // Props, pills and pet food last until used: no word for them.
        const uint32_t kind = index == -1 ? r.category : o.category;
        const uint32_t foodKind = ownKindForFood ? r.category : kind;
        if (kind != 21000 && kind != 22000 && kind != 23000 && foodKind != 44000) {
            text += plat::Gbk("永久  ");
        }
    } else {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(o.days));
        text += number;
        text += plat::Gbk("天  ");
    }
    std::snprintf(number, sizeof number, "%d", static_cast<int>(price));
    text += number;
    if (index == -1) {
        text += plat::Gbk("点");
    } else {
        text += r.currency == 1 ? "M" : "G";
    }
    return text;
}

} // namespace

std::string ShopItemRecord::GetPriceText(int index, float multiplier) const {
    const PriceOption* o = OptionAt(index);
    if (o == nullptr) {
        return {};
    }
    // The current price's text tests pet food against the record's own kind.
    return PriceTextOf(*this, index, *o, true,
                       ShopTimesTenths(static_cast<int32_t>(o->price), multiplier));
}

std::string ShopItemRecord::GetListPriceText(int index) const {
    const PriceOption* o = OptionAt(index);
    if (o == nullptr) {
        return {};
    }
    return PriceTextOf(*this, index, *o, false, o->tagNumber);
}
