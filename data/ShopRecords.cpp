#include "data/ShopRecords.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/text/Gbk.h"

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
    own.tagNumber = static_cast<int32_t>(std::strtol(tag, nullptr, 10));
    own.price = price;
    own.category = category;
    own.currency = currency;
}

void ShopItemRecord::AddOwnOption() {
    if (own.currency <= 1) {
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
