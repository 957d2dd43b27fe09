// The shop fixtures from a text source (UTF-8; GBK in the files). Lines, words after '#'
// a comment, values key=value, '_' in a text a blank, '-' alone an empty text:
//   version N                          the item-info version of the caches
//   item key= id= category= currency= price= name= style= tag= level= days= count= sex=
//        flags=hot,tagged,new,oneyuan,festive,first,second
//                                      one cache entry (sets: category 200, 201, 14000)
//   set id= rows=a,b,c,d,e,f counts=... names=n1,n2,...
//                                      one setinfo.dat entry
//   product id= text=                  one description text
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shopkit {

struct Entry {
    uint32_t key = 0, id = 0, category = 0, price = 0;
    uint8_t currency = 0, sex = 2;
    std::string name, style, tag; // GBK
    uint16_t level = 0, days = 0xFFFF, count = 0xFFFF;
    uint8_t flags[7] = {};
};

struct SetEntry {
    uint32_t id = 0;
    uint32_t rows[6] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                        0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint16_t counts[6] = {};
    std::string names[6]; // GBK
};

struct Product {
    uint32_t id = 0;
    std::string text; // GBK
};

struct Source {
    uint32_t version = 0;
    std::vector<Entry> entries;
    std::vector<SetEntry> sets;
    std::vector<Product> products;
};

bool Parse(const std::string& text, Source& out, std::string& error);

// Damage kinds of the caches: "" (none), "badcheck", "short" (the last entry cut),
// "hugecount", "unterminated" (every text field filled to its end).
bool IsDamage(const std::string& kind);
std::vector<uint8_t> ItemCache(const Source& s, const std::string& damage = "");
std::vector<uint8_t> SetCache(const Source& s, const std::string& damage = "");
std::vector<uint8_t> ProductIndex(const Source& s);
std::vector<uint8_t> ProductData(const Source& s);

// The fuzz target's input: three u32 sizes (item cache, set cache, index), then the four
// files back to back (the description data last).
std::vector<uint8_t> FuzzInput(const std::vector<uint8_t>& items, const std::vector<uint8_t>& sets,
                               const std::vector<uint8_t>& index, const std::vector<uint8_t>& data);

} // namespace shopkit
