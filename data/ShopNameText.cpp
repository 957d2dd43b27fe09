// Classifying a sale entry: its category, its sex and the prefixes of its name text.
#include <cstring>
#include <string>
#include <string_view>

#include "character/DressTable.h"
#include "data/ShopData.h"
#include "platform/text/Gbk.h"

namespace {

// The first occurrence of a one-byte marker at a character start; npos when none.
std::size_t FindMarker(const std::string& text, char marker) {
    // The second byte of a GBK pair can be 0x40 or 0x5E, the codes of '@' and '^', so stepping
    // byte by byte could find a marker inside a character.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == marker) {
            return i;
        }
        const bool pair =
            plat::IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        i += pair ? 2 : 1;
    }
    return std::string::npos;
}

bool Is(const std::string& s, const char* utf8) {
    return s == plat::Gbk(utf8);
}

} // namespace

uint32_t CShopData::GetCategory(const ShopItemRecord& record) {
    return GetCategory(record.itemId);
}

// The ranges do not overlap, so their order does not matter: 1045000 gives 43000. An id between
// them, such as 1015000, goes on to the dress table.
uint32_t CShopData::GetCategory(uint32_t id) {
    static const struct {
        uint32_t first, last, category;
    } kRanges[] = {
        {1000000, 1009999, 41000}, {1030000, 1039999, 42000}, {1040000, 1049999, 43000},
        {1050000, 1059999, 45000}, {1090000, 1099999, 44000}, {100000, 199999, 21000},
        {200000, 299999, 24000},   {300000, 549999, 201},     {550000, 599999, 200},
        {600000, 999999, 14000},
    };
    for (const auto& r : kRanges) {
        if (id >= r.first && id <= r.last) {
            return r.category;
        }
    }
    DressEntry entry;
    // The bound comes first because a larger id would turn negative in the cast, and entry is read
    // only after Find has succeeded.
    if (id > 0x7FFFFFFFu || !GetDressTable().Find(static_cast<int32_t>(id), &entry) ||
        entry.partKind == kNoPartKind) {
        return kUnknownCategory;
    }
    return entry.partKind;
}

// 201 has to be picked out before the 100 to 200 test is passed. kUnknownCategory falls through to
// 2, both sexes.
uint8_t CShopData::SexOf(uint32_t category) {
    if (category < 100 || category == 201) {
        return 1;
    }
    if (category <= 200) {
        return 0;
    }
    return 2;
}

bool CShopData::IsSetCategory(uint32_t category) {
    return category == 200 || category == 201 || category == 14000;
}

// Matches start at character starts, so a needle equal to a pair's second byte is not found there.
// An empty needle matches even an empty text.
bool CShopData::ContainsText(const char* text, const char* needle) {
    if (text == nullptr || needle == nullptr) {
        return false;
    }
    const std::size_t n = std::strlen(needle);
    const std::size_t size = std::strlen(text);
    for (std::size_t i = 0; i + n <= size;) {
        if (std::memcmp(text + i, needle, n) == 0) {
            return true;
        }
        const bool pair = plat::IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < size;
        i += pair ? 2 : 1;
    }
    return false;
}

// Each prefix is cut off before the next marker is sought, so the order #, ^, &, %, @ is part of
// the format. "12#热销%红@裙" gives tag "12", hot 1, style "红" and name "裙". Flags are set here but
// not cleared, so a reused record keeps its old ones.
void CShopData::ParseNameText(const std::string& text, ShopItemRecord* r) {
    std::string rest = text;
    // Takes the prefix before the marker off the text; false when the marker is absent.
    auto take = [&rest](char marker, bool needsLead, std::string* prefix) {
        if (rest.empty()) {
            return false;
        }
        const std::size_t at = FindMarker(rest, marker);
        // With needsLead a marker at position 0 stays in the text; otherwise it gives an empty
        // prefix and is removed.
        if (at == std::string::npos || (needsLead && at == 0)) {
            return false;
        }
        *prefix = rest.substr(0, at);
        rest.erase(0, at + 1);
        return true;
    };
    std::string prefix;
    if (take('#', false, &prefix)) {
        CopyShopText(r->tag, sizeof r->tag, prefix.c_str(), prefix.size());
        r->tagged = 1;
    }
    if (take('^', false, &prefix)) {
        if (Is(prefix, "匡威")) {
            r->firstBrand = 1;
        } else if (Is(prefix, "美年达")) {
            r->secondBrand = 1;
        }
    }
    // take runs before the word is compared, so an unknown word is still removed from the name.
    if (take('&', false, &prefix) && Is(prefix, "喜庆")) {
        r->festive = 1;
    }
    if (take('%', true, &prefix)) {
        if (Is(prefix, "热销")) {
            r->hot = 1;
        } else if (Is(prefix, "一元")) {
            r->oneYuan = 1;
        } else if (Is(prefix, "最新")) {
            r->isNew = 1;
        }
    }
    if (take('@', false, &prefix)) {
        CopyShopText(r->style, sizeof r->style, prefix.c_str(), prefix.size());
    } else {
        std::memset(r->style, 0, sizeof r->style);
    }
    CopyShopText(r->name, sizeof r->name, rest.c_str(), rest.size());
}
