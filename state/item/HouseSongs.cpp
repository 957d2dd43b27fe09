/*
 * Looks up the current server's songs and their records in the global managers, with one device
 * rule for all callers. Copy and Playable both go through DeviceWhich. A missing manager gives an
 * empty list, selector 0, a record left as constructed, or false.
 */
#include "state/item/HouseSongs.h"

#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "system/ClientConfig.h"

namespace housesongs {

const std::vector<uint32_t>& ServerSongs() {
    // Static, because the empty case is returned by reference too.
    static const std::vector<uint32_t> kNone;
    if (g_pClientConfig == nullptr) {
        return kNone;
    }
    return g_pClientConfig->GetModeLists(g_pRoomMgr != nullptr ? g_pRoomMgr->currentServer : 0).a;
}

int DeviceWhich() {
    return g_pRoomMgr != nullptr && g_pRoomMgr->deviceList == SongRecord::kDeviceKeyboard ? 1 : 0;
}

SongRecord Copy(int32_t songId) {
    SongRecord record;
    if (g_pSongMgr != nullptr) {
        g_pSongMgr->CopySong(songId, &record, DeviceWhich());
    }
    return record;
}

bool Playable(int32_t songId) {
    // The presence table counts keyboard as 0 and dance mat as 1.
    return g_pSongMgr != nullptr &&
           g_pSongMgr->GetSongValue(songId, DeviceWhich() == 1 ? 0 : 1) != 0;
}

} // namespace housesongs
