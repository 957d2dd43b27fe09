// The shop's records: one sale entry, one purchase choice, a set of six components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kNoShopId = 0xFFFFFFFFu;
// The category of an item id the dress table does not know: no list uses it, so only the
// keyword search finds the entry.
constexpr uint32_t kUnknownCategory = 0xFFFFFFFFu;

// One purchase choice of a shown item.
struct PriceOption {
    uint32_t key = 0;
    uint16_t days = 0;
    uint16_t count = 0;
    int32_t tagNumber = 0;
    uint32_t price = 0;
    uint32_t category = 0;
    uint8_t currency = 0;
};

// One sale entry.
struct ShopItemRecord {
    uint32_t key = kNoShopId;
    uint32_t itemId = kNoShopId;
    uint32_t category = 0;
    uint8_t currency = 0; // 0 and 1: the shop's currencies; 4: the separate list
    uint32_t price = 0;
    char name[50] = {};  // display name, GBK
    char style[50] = {}; // style words
    uint16_t levelLimit = 0;
    uint16_t days = 0;  // 0xFFFF: none
    uint16_t count = 0; // 0xFFFF: none
    uint8_t hot = 0;
    uint8_t tagged = 0;
    uint8_t isNew = 0;
    uint8_t oneYuan = 0;
    uint8_t festive = 0;
    uint8_t firstBrand = 0;
    uint8_t secondBrand = 0;
    uint8_t sex = 2; // 1 male, 0 female, 2 both
    char tag[10] = {};
    uint8_t extra = 100; // not kept in the cache
    PriceOption own;
    std::vector<PriceOption> options[2]; // by currency 0 and 1

    virtual ~ShopItemRecord() = default;

    // The own option from the record's fields.
    void FillOwnOption();
    // The own option onto the list of its currency (0 or 1; other currencies have none).
    void AddOwnOption();
    // The other record's own option into this record's list of that currency, before the
    // first option whose price is not lower: ascending prices, newer first among equals.
    void MergeOption(const ShopItemRecord& other);

    // The options a buy choice lists: the M list for an M record, else the G list.
    const std::vector<PriceOption>& Options() const { return options[currency == 1 ? 1 : 0]; }
    // Option index of Options(), or -1 for the own point price; null when out of range.
    const PriceOption* OptionAt(int index) const;
    // "[count个装  ][永久  |days天  ]price unit" (GBK) with the current price times the
    // multiplier in tenths; empty for an index out of range.
    std::string GetPriceText(int index, float multiplier) const;
    // The same with the list price.
    std::string GetListPriceText(int index) const;
};

// price x multiplier x 0.1 (single precision), clamped into the i32 range before
// truncation toward zero: a float beyond it has no defined int value.
int32_t ShopTimesTenths(int32_t price, float multiplier);

// A component of a set: only the item id, the count and the name are used.
struct ShopSetMember {
    uint32_t itemId = kNoShopId;
    uint16_t count = 0;
    char name[50] = {};
};

struct ShopSetRecord : ShopItemRecord {
    static constexpr std::size_t kRows = 6;
    ShopSetMember rows[kRows];

    // The six rows' item id, count and name from another set.
    void CopyRows(const ShopSetRecord& other);
};

// A text of at most srcSize bytes (ending at its terminator or the field's end) into a
// field of dstSize bytes, cut at a character start and terminated.
void CopyShopText(char* dst, std::size_t dstSize, const char* src, std::size_t srcSize);
