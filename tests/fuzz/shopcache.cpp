// The shop's files from memory: the input is three u32 sizes (iteminfo.dat, setinfo.dat,
// proifo.idx), then those files and proifo.dat back to back. Whatever is read is then
// listed, merged and searched.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "data/ShopData.h"

namespace {

std::vector<uint8_t> Take(const uint8_t*& data, std::size_t& size, uint32_t want) {
    const std::size_t n = want < size ? want : size;
    std::vector<uint8_t> out(data, data + n);
    data += n;
    size -= n;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint32_t sizes[3] = {};
    if (size < sizeof sizes) {
        return 0;
    }
    std::memcpy(sizes, data, sizeof sizes);
    data += sizeof sizes;
    size -= sizeof sizes;
    const std::vector<uint8_t> items = Take(data, size, sizes[0]);
    const std::vector<uint8_t> sets = Take(data, size, sizes[1]);
    const std::vector<uint8_t> index = Take(data, size, sizes[2]);
    const std::vector<uint8_t> text(data, data + size);

    uint32_t version = 0;
    std::vector<std::unique_ptr<ShopItemRecord>> readItems;
    std::vector<std::unique_ptr<ShopSetRecord>> readSets;
    CShopData::ParseItemCache(items, &version, &readItems, &readSets);
    std::vector<ShopSetRecord> rows;
    CShopData::ParseSetCache(sets, &rows);
    std::map<uint32_t, std::string> texts;
    CShopData::ParseProductInfo(index, text, &texts);

    CShopData shop;
    // Every text read must end inside its field.
    const auto terminated = [](const char* field, std::size_t size) {
        if (strnlen(field, size) == size) {
            std::fprintf(stderr, "a text without its terminator\n");
            std::abort();
        }
    };
    for (const auto& r : readItems) {
        terminated(r->name, sizeof r->name);
        terminated(r->style, sizeof r->style);
        terminated(r->tag, sizeof r->tag);
    }
    for (const ShopSetRecord& s : rows) {
        for (const ShopSetMember& m : s.rows) {
            terminated(m.name, sizeof m.name);
        }
    }
    shop.BuildLists();
    shop.SearchByKeyword("a", 1, 0);
    return 0;
}
