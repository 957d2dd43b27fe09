// A replay file from memory: the first byte picks the date the reader takes from the file
// name (for version 3's body size), the rest is the file. Loaded or refused, never a read
// past the end; whatever is loaded is walked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/PlayerInfo.h"
#include "state/play/ReplayReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint32_t date = data[0] < 128 ? 80319 : 80320;
    ReplayFileData file;
    if (ReadReplayBytes(data + 1, size - 1, date, &file)) {
        return 0;
    }
    std::size_t records = 0;
    for (const auto& list : file.records) {
        records += list.size();
    }
    for (const auto& player : file.players) {
        if (player != nullptr && strnlen(player->name, sizeof player->name) == sizeof player->name) {
            std::fprintf(stderr, "a name without its terminator\n");
            std::abort();
        }
    }
    if (file.roundCount > 5 || records > size / 56) {
        std::fprintf(stderr, "more read than the file holds\n");
        std::abort();
    }
    return 0;
}
