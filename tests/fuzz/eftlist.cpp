// The effects' model and texture lists: any bytes give at most 256 rows, a cut only past
// them, and names no longer than a word may be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/EftFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    bool cut = false;
    const std::vector<std::string> rows =
        ParseEftList(reinterpret_cast<const char*>(data), size, &cut);
    if (rows.size() > static_cast<std::size_t>(kEftTableRows) ||
        (cut && rows.size() != static_cast<std::size_t>(kEftTableRows))) {
        std::abort();
    }
    for (const std::string& row : rows) {
        if (row.size() > 259 || row.size() > size) {
            std::abort();
        }
    }
    return 0;
}
