// Dress tables: the first byte picks the file (0 dress.txt, 1 petdress.txt, else
// petheadear.txt), the rest is its text; then every entry is read back and the head-ear
// keys of its ids are formed.
#include <cstddef>
#include <cstdint>

#include "character/DressTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    std::size_t sum = 0;
    int32_t key = 0;
    if (data[0] == 0) {
        CDressTable table;
        ParseDressTable(text, length, &table);
        for (const auto& [id, entry] : table.Snapshot()) {
            sum += entry.modelName.size() + entry.displayModelName.size() + entry.partKind;
            sum += HeadEarKey(id, id, &key) ? 1 : 0;
        }
    } else if (data[0] == 1) {
        CPetDressTable table;
        ParsePetDress(text, length, &table);
        for (const auto& [id, entry] : table.Snapshot()) {
            sum += entry.displayModelName.size() + entry.petKind + entry.petPartKind;
            sum += HeadEarKey(id, id, &key) ? 1 : 0;
        }
    } else {
        CHeadEarTable table;
        ParsePetHeadEar(text, length, &table);
        for (const auto& [id, r] : table.Snapshot()) {
            sum += static_cast<std::size_t>(r.modelItem) + (r.angle[0] > 0 ? 1 : 0);
        }
    }
    volatile std::size_t sink = sum;
    (void)sink;
    return 0;
}
