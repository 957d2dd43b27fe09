// The song-list reader: the input is an image of music\Songlist.dat. After the load the
// lists are rebuilt from flags taken from the records and every copy runs. Song numbers
// are folded below 100 first: the catalogue grows with the highest number, and large ones
// only make each run slower.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "note/SongMgr.h"
#include "system/ZorException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> image(data, data + size);
    for (std::size_t at = 2 + SongRecord::kSongIdOffset; at + 4 <= image.size();
         at += SongRecord::kSize) {
        uint32_t id = 0;
        std::memcpy(&id, image.data() + at, 4);
        id %= 100;
        std::memcpy(image.data() + at, &id, 4);
    }
    CSongMgr songs;
    try {
        songs.LoadSongListFromMemory(image.data(), image.size());
        for (SongRecord& r : songs.AllRecords()) {
            for (int list = 0; list < CSongMgr::kListCount; ++list) {
                r.SetListFlag(list, r.bytes[1 + list] & 1);
            }
        }
        songs.RebuildLists();
        SongRecord out;
        for (uint32_t device : {0u, 1u, 2u}) {
            for (uint32_t i = 0; i < songs.GetCountA(device); ++i) {
                songs.CopySongA(i, &out, device);
            }
            for (uint32_t i = 0; i < songs.GetCountB(device); ++i) {
                songs.CopySongB(i, &out, device);
            }
            for (uint32_t i = 0; i < songs.GetCountC(device); ++i) {
                songs.CopySongC(i, &out, device);
            }
        }
        const int32_t n = songs.GetHighestSongNumber();
        for (int32_t i = -1; i <= 2 * n; ++i) {
            songs.GetSongValue(i, i & 3);
        }
    } catch (const CZorException&) {
    }
    return 0;
}
