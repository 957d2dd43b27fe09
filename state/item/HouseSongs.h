// The songs the house's computer and music player list: the current server type's song
// list of the server configuration (zero-based song ids) and the records the room
// model's device selector picks.
#pragma once

#include <cstdint>
#include <vector>

#include "note/SongRecord.h"

namespace housesongs {

// The list of the room model's server type; empty without a configuration.
const std::vector<uint32_t>& ServerSongs();
// The song manager's record selector for the room model's device list (1 keyboard, 0 mat).
int DeviceWhich();
// The record of a song id for that selector; a zero record when there is none.
SongRecord Copy(int32_t songId);
// The song manager's presence flag of a song id for that selector.
bool Playable(int32_t songId);

} // namespace housesongs
