// The television's entries from memory: the first byte is the length of a screenshot name
// (up to 63), then the name, then a replay file's first bytes (at most 188, as the
// television reads them). Dates are read within the bytes given; the entries sort.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "state/item/TvFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t nameLength = std::min<std::size_t>(data[0] % 64, size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    const uint8_t* head = data + 1 + nameLength;
    const std::size_t headSize = std::min<std::size_t>(size - 1 - nameLength, 188);
    // The reader gets its own copy, so a read past headSize is one past the allocation.
    const std::vector<uint8_t> bytes(head, head + headSize);
    std::vector<TvFileEntry> entries = {ReplayEntry(name, bytes.data(), bytes.size()),
                                        ScreenshotEntry(name), ScreenshotEntry("a.bmp")};
    if (entries[0].fileName != name || entries[1].fileName != name) {
        std::fprintf(stderr, "an entry lost its name\n");
        std::abort();
    }
    SortNewestFirst(entries);
    return 0;
}
