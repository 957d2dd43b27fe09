/*
 * Builds the song list's messages and edits the list itself. EditOwnSongs changes the caller's
 * vector in place, and SongListResult can carry its return value under either answer's id.
 */
#include "tools/loopback/WorldSongList.h"

#include <algorithm>

#include "tools/loopback/WorldWire.h"

namespace world {

CMsg OwnSongList(const std::vector<uint32_t>& songIds, Break brk) {
    Wire w(3020, brk);
    w.Count(static_cast<uint32_t>(songIds.size()));
    for (uint32_t id : songIds) {
        w.U32(id);
    }
    return w.Done();
}

CMsg SongListResult(uint16_t id, int32_t result, Break brk) {
    Wire w(id, brk);
    w.I32(result);
    return w.Done();
}

// Any request other than 3015 is treated as a removal. Added songs go to the end.
int32_t EditOwnSongs(std::vector<uint32_t>& songIds, uint16_t request, uint32_t songId) {
    const auto it = std::find(songIds.begin(), songIds.end(), songId);
    if (request == 3015) {
        if (it != songIds.end()) {
            return 1;
        }
        songIds.push_back(songId);
        return 0;
    }
    if (it == songIds.end()) {
        return 1;
    }
    songIds.erase(it);
    return 0;
}

} // namespace world
