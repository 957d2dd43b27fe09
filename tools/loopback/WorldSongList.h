// The player's own song list in the loopback world: 3019 asks for it (3020), 3015 adds a
// song (3016) and 3017 removes one (3018). Each builder can break its message (Break).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loopback/World.h"

namespace world {

CMsg OwnSongList(const std::vector<uint32_t>& songIds, Break brk = {}); // 3020
CMsg SongListResult(uint16_t id, int32_t result, Break brk = {});       // 3016, 3018

// Applies 3015 (add) or 3017 (remove) to the list; the answer's result: 0 when the list
// changed, 1 when the song was there already or missing.
int32_t EditOwnSongs(std::vector<uint32_t>& songIds, uint16_t request, uint32_t songId);

} // namespace world
