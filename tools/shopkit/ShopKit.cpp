/*
 * Parses the text source into a Source and builds the binary fixtures from it, each as a byte
 * vector the caller writes out. Both cache builders follow one path: a header, then records
 * assembled in a zeroed buffer, transformed one by one and appended, then an optional cut, and
 * last a check byte over everything before it. The damage kinds hook into separate steps of that
 * path, so each spoils one property of the file and leaves the other steps as they are. The
 * product files carry neither a transform nor a check byte.
 */
#include "tools/shopkit/ShopKit.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "data/ShopCacheFormat.h"
#include "platform/text/Gbk.h"
#include "tools/common/SourceText.h"

namespace shopkit {

namespace {

using namespace shopcache;

// Blanks are put in before the conversion because the second byte of a GBK character can have the
// same value as '_'; in UTF-8 that byte only ever stands for the character itself.
std::string Text(const std::string& v) {
    if (v == "-") {
        return {};
    }
    std::string t = v;
    std::replace(t.begin(), t.end(), '_', ' ');
    return plat::Utf8ToGbk(t);
}

// Empty parts in the middle are kept, so "a,,b" gives three parts. A trailing comma adds none, and
// an empty value gives an empty list.
std::vector<std::string> Split(const std::string& v) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(v);
    while (std::getline(in, part, ',')) {
        out.push_back(part);
    }
    return out;
}

// Writes no terminator itself: the field must already be zeroed, and copying at most size - 1
// bytes leaves its last byte zero. Longer text is cut. With fill, all size bytes become 'a' and
// the field has no terminator.
void PutText(uint8_t* field, std::size_t size, const std::string& text, bool fill) {
    if (fill) {
        std::memset(field, 'a', size);
        return;
    }
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Must be the last step, since the check byte covers all bytes present when it is computed. XOR
// with a nonzero value changes the byte whatever it was, so "badcheck" can never match by chance.
void Seal(std::vector<uint8_t>& file, const std::string& damage) {
    file.push_back(CheckByte(file.data(), file.size()));
    if (damage == "badcheck") {
        file.back() ^= 0x5A;
    }
}

} // namespace

// The builders compare damage against the names they know and ignore others, so a misspelt kind
// would quietly yield an intact file. Callers therefore check it here first.
bool IsDamage(const std::string& kind) {
    return kind.empty() || kind == "badcheck" || kind == "short" || kind == "hugecount" ||
           kind == "unterminated";
}

// Appends to out without clearing it, so pass a fresh Source. On failure the entries of earlier
// lines remain in out, and error names the line.
bool Parse(const std::string& text, Source& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> words = tools::SourceWords(line);
        if (words.empty()) {
            continue;
        }
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (words[0] == "version") {
            if (words.size() != 2 || !tools::ParseU32(words[1], out.version)) {
                return fail("version needs one number");
            }
            continue;
        }
        // Fresh objects for each line, so keys that are left out keep the defaults of the structs,
        // such as days 0xFFFF or sex 2, and nothing leaks from the line before.
        Entry e;
        SetEntry s;
        Product p;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::size_t eq = words[i].find('=');
            if (eq == std::string::npos) {
                return fail("expected key=value: " + words[i]);
            }
            const std::string key = words[i].substr(0, eq);
            const std::string value = words[i].substr(eq + 1);
            uint32_t n = 0;
            // Tried for every value, but a failure matters only to the keys that need a number, so
            // name=abc passes. This bool hides the line counter of the outer loop; fail was
            // defined before it and still reports the line.
            const bool number = tools::ParseU32(value, n);
            if (words[0] == "item") {
                if (key == "name")
                    e.name = Text(value);
                else if (key == "style")
                    e.style = Text(value);
                else if (key == "tag")
                    e.tag = Text(value);
                else if (key == "flags") {
                    // The position in this table is the index into Entry::flags, so the order is
                    // part of the file layout: "hot,first" sets flags[0] and flags[5]. The table
                    // must not grow beyond the seven elements of that array.
                    static const char* const kFlags[] = {"hot",     "tagged", "new",   "oneyuan",
                                                         "festive", "first",  "second"};
                    for (const std::string& f : Split(value)) {
                        const auto at = std::find(std::begin(kFlags), std::end(kFlags), f);
                        if (at == std::end(kFlags)) {
                            return fail("unknown flag " + f);
                        }
                        e.flags[at - std::begin(kFlags)] = 1;
                    }
                } else if (!number)
                    return fail("bad number " + words[i]);
                else if (key == "key")
                    e.key = n;
                else if (key == "id")
                    e.id = n;
                else if (key == "category")
                    e.category = n;
                else if (key == "currency")
                    e.currency = static_cast<uint8_t>(n);
                else if (key == "price")
                    e.price = n;
                else if (key == "level")
                    e.level = static_cast<uint16_t>(n);
                else if (key == "days")
                    e.days = static_cast<uint16_t>(n);
                else if (key == "count")
                    e.count = static_cast<uint16_t>(n);
                else if (key == "sex")
                    e.sex = static_cast<uint8_t>(n);
                else
                    return fail("unknown key " + key);
            } else if (words[0] == "set") {
                if (key == "id" && number)
                    s.id = n;
                else if (key == "rows" || key == "counts") {
                    const auto parts = Split(value);
                    // Parts after the sixth are ignored without being parsed. Fewer parts leave
                    // the remaining rows at their defaults: rows=5,6 leaves rows 2 to 5 at
                    // 0xFFFFFFFF.
                    for (std::size_t r = 0; r < parts.size() && r < 6; ++r) {
                        uint32_t v = 0;
                        if (!tools::ParseU32(parts[r], v)) {
                            return fail("bad row " + parts[r]);
                        }
                        if (key == "rows")
                            s.rows[r] = v;
                        else
                            s.counts[r] = static_cast<uint16_t>(v);
                    }
                } else if (key == "names") {
                    const auto parts = Split(value);
                    for (std::size_t r = 0; r < parts.size() && r < 6; ++r) {
                        s.names[r] = Text(parts[r]);
                    }
                } else
                    return fail("bad set word " + words[i]);
            } else if (words[0] == "product") {
                if (key == "id" && number)
                    p.id = n;
                else if (key == "text")
                    p.text = Text(value);
                else
                    return fail("bad product word " + words[i]);
            } else {
                return fail("unknown line " + words[0]);
            }
        }
        if (words[0] == "item")
            out.entries.push_back(e);
        else if (words[0] == "set")
            out.sets.push_back(s);
        else
            out.products.push_back(p);
    }
    return true;
}

std::vector<uint8_t> ItemCache(const Source& s, const std::string& damage) {
    std::vector<uint8_t> file;
    tools::PutU32(file, kFormat);
    tools::PutU32(file, s.version);
    // "hugecount" changes only this number; the records that follow are still those of the source.
    tools::PutU32(file,
                  damage == "hugecount" ? 0x7FFFFFFFu : static_cast<uint32_t>(s.entries.size()));
    const uint8_t k = TransformConstant();
    const bool fill = damage == "unterminated";
    for (const Entry& e : s.entries) {
        // Zeroed for each entry, which supplies the text terminators and clears bytes no field
        // covers. The unqualified PutU32 writes at a position in this buffer, while tools::PutU32
        // appends to the vector.
        uint8_t b[kItemEntry] = {};
        PutU32(b + kAtKey, e.key);
        PutU32(b + kAtItemId, e.id);
        PutU32(b + kAtCategory, e.category);
        b[kAtCurrency] = e.currency;
        PutU32(b + kAtPrice, e.price);
        PutText(b + kAtName, kNameField, e.name, fill);
        PutText(b + kAtStyle, kStyleField, e.style, fill);
        PutU32(b + kAtLevel, e.level);
        // Days and count are 16-bit values widened with their sign: 0xFFFF becomes 0xFFFFFFFF,
        // which is -1, while 30 stays 30. Level above is widened without a sign.
        PutU32(b + kAtDays,
               static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(e.days))));
        PutU32(b + kAtCount,
               static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(e.count))));
        std::memcpy(b + kAtFlags, e.flags, sizeof e.flags);
        b[kAtSex] = e.sex;
        PutText(b + kAtTag, kTagField, e.tag, fill);
        Transform(b, kItemEntry, k);
        file.insert(file.end(), b, b + kItemEntry);
    }
    // Cuts half of the last record before sealing, so the check byte fits the shortened file and
    // only the length disagrees with the count. Without entries there is nothing to cut.
    if (damage == "short" && !s.entries.empty()) {
        file.resize(file.size() - kItemEntry / 2);
    }
    Seal(file, damage);
    return file;
}

// Works like ItemCache, but the header is the count alone, with no format or version number.
std::vector<uint8_t> SetCache(const Source& s, const std::string& damage) {
    std::vector<uint8_t> file;
    tools::PutU32(file, damage == "hugecount" ? 0x7FFFFFFFu : static_cast<uint32_t>(s.sets.size()));
    const uint8_t k = TransformConstant();
    for (const SetEntry& e : s.sets) {
        uint8_t b[kSetEntry] = {};
        PutU32(b, e.id);
        for (std::size_t r = 0; r < 6; ++r) {
            // The set id takes the first 4 bytes, so row r starts at 4 + r * kSetRow. Within a
            // row, the value is at 0, the sign-extended count at 4 and the name at 8.
            uint8_t* at = b + 4 + r * kSetRow;
            PutU32(at, e.rows[r]);
            PutU32(at + 4,
                   static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(e.counts[r]))));
            PutText(at + 8, kRowNameField, e.names[r], damage == "unterminated");
        }
        Transform(b, kSetEntry, k);
        file.insert(file.end(), b, b + kSetEntry);
    }
    if (damage == "short" && !s.sets.empty()) {
        file.resize(file.size() - kSetEntry / 2);
    }
    Seal(file, damage);
    return file;
}

// Ids stand in source order, the same order ProductData uses, so the id at position i belongs to
// the text at byte i * kProductText there. Changing the order in one function requires the same
// change in the other.
std::vector<uint8_t> ProductIndex(const Source& s) {
    std::vector<uint8_t> file;
    tools::PutU32(file, static_cast<uint32_t>(s.products.size()));
    for (const Product& p : s.products) {
        tools::PutU32(file, p.id);
    }
    return file;
}

// Fixed-size records without a header. Text is cut to kProductText - 1 bytes, so each record ends
// in at least one zero byte.
std::vector<uint8_t> ProductData(const Source& s) {
    std::vector<uint8_t> file;
    for (const Product& p : s.products) {
        uint8_t b[kProductText] = {};
        std::memcpy(b, p.text.data(), std::min(p.text.size(), kProductText - 1));
        file.insert(file.end(), b, b + kProductText);
    }
    return file;
}

// The last file has no size of its own: it is whatever follows the first three. The sizes take 12
// bytes, so items start at offset 12 and sets at 12 + items.size().
std::vector<uint8_t> FuzzInput(const std::vector<uint8_t>& items, const std::vector<uint8_t>& sets,
                               const std::vector<uint8_t>& index,
                               const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    tools::PutU32(out, static_cast<uint32_t>(items.size()));
    tools::PutU32(out, static_cast<uint32_t>(sets.size()));
    tools::PutU32(out, static_cast<uint32_t>(index.size()));
    for (const auto* f : {&items, &sets, &index, &data}) {
        out.insert(out.end(), f->begin(), f->end());
    }
    return out;
}

} // namespace shopkit
