// The room's random song: drawn from the server configuration's lists and sent as 4000.
#include <cstdlib>
#include <vector>

#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "note/SubMode.h"
#include "platform/net/Netvio.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"

namespace {

constexpr const char* kRandomSongWho = "CRoomMgr::RequestRandomSong";
// Draws before giving up on the level filter and sending the first draw.
constexpr int kMaxDraws = 100;

enum class SongList { Normal, MoveUp, Drum };

// The bands overlap: level 7 passes filters 1 to 4 but neither 0 nor 5. Level 0 passes none of the
// six.
bool LevelFits(uint8_t filter, uint16_t level) {
    switch (filter) {
    case 0:
        return level >= 1 && level <= 5;
    case 1:
        return level >= 1 && level <= 9;
    case 2:
        return level >= 5 && level <= 9;
    case 3:
        return level >= 1;
    case 4:
        return level >= 5;
    case 5:
        return level >= 9;
    default:
        return true; // no filter: the first draw stands
    }
}

// Each list has its own song table, so the index means something only together with the list it
// was drawn from. Without a song manager the level is 0, which filters 0 to 5 refuse.
uint16_t SongLevel(SongList list, uint32_t songIndex, uint8_t difficulty, uint8_t deviceList) {
    if (!g_pSongMgr) {
        return 0;
    }
    SongRecord record{};
    const auto index = static_cast<int32_t>(songIndex);
    switch (list) {
    case SongList::MoveUp:
        g_pSongMgr->CopyMoveUpSong(index, &record);
        break;
    case SongList::Drum:
        g_pSongMgr->CopyDrumSong(index, &record);
        break;
    default:
        g_pSongMgr->CopySong(index, &record, deviceList == CSongMgr::kDeviceKeyboard ? 1 : 0);
        break;
    }
    return record.GetLevel(difficulty);
}

} // namespace

void CRoomMgr::RequestRandomSong(int roomType, int option, int kind) {
    if (!g_pClientConfig || currentServer >= CClientConfig::kModeCount) {
        ZOR_LOG(LOG_WARNING, kRandomSongWho, "no song lists for server %u",
                unsigned{currentServer});
        return;
    }
    RequestRandomSong(g_pClientConfig->GetModeLists(currentServer), roomType, option, kind);
}

void CRoomMgr::RequestRandomSong(const ServerModeLists& lists, int roomType, int option, int kind) {
    int players = 0;
    for (int i = 0; i < kPlayerPlaces; ++i) {
        players += places[i] ? 1 : 0;
    }
    // A percentage that grows with the room's settings and its seated players. Room type 1, option
    // 1, kind 2 and four players give 5 + 5 + 10 + 8 = 28, and the inclusive test below then
    // accepts 0 to 28, or 29 values of 100.
    const int chance = (roomType == 1 || roomType == 2 ? 5 : 0) + (option == 1 ? 5 : 0) +
                       (kind == 1   ? 5
                        : kind == 2 ? 10
                                    : 0) +
                       2 * players;
    // An empty b list rules out the preferred draw in every sub-mode, including move-up, which
    // would take its songs from f.
    const bool preferred = std::rand() % 100 <= chance && !lists.b.empty();
    const std::vector<uint32_t>* songs = &lists.a;
    SongList list = SongList::Normal;
    if (subMode == kSubModeMoveUp) {
        list = SongList::MoveUp;
        songs = preferred && !lists.f.empty() ? &lists.f : &lists.e;
    } else if (subMode == kSubModeDrum && !preferred) {
        // A preferred draw in a drum room skips this branch and takes an ordinary song from b,
        // with list left at Normal so that the level lookup matches.
        list = SongList::Drum;
        songs = &lists.g;
    } else if (preferred) {
        songs = &lists.b;
    }
    // The draw below takes a remainder by the list's size, which must not be zero.
    if (songs->empty()) {
        ZOR_LOG(LOG_WARNING, kRandomSongWho, "no song to draw from (sub-mode %u)",
                unsigned{subMode});
        return;
    }

    uint32_t firstSong = 0, song = 0;
    uint8_t firstDifficulty = 0, difficulty = 0;
    bool fits = false;
    for (int draw = 0; draw < kMaxDraws && !fits; ++draw) {
        song = (*songs)[static_cast<std::size_t>(std::rand()) % songs->size()];
        // Ordinary songs get a random difficulty from 0 to 2; move-up and drum songs use 0.
        difficulty = list == SongList::Normal ? static_cast<uint8_t>(std::rand() % 3) : 0;
        if (draw == 0) {
            firstSong = song;
            firstDifficulty = difficulty;
        }
        fits = LevelFits(levelFilter, SongLevel(list, song, difficulty, deviceList));
    }
    // Song and difficulty go back together, so the request carries a pair that was really drawn.
    if (!fits) {
        song = firstSong;
        difficulty = firstDifficulty;
    }

    INetHandler* net = g_pKernel ? g_pKernel->GetNetHandler() : nullptr;
    if (!net) {
        return;
    }
    CMsg msg;
    // The tag sits in the top byte, where SaveSongChoice looks for it, so the song index has to
    // stay within the lower 24 bits.
    msg.ID(4000) << (song + kRandomSongTag) << difficulty << roomKind << levelFilter;
    net->SendMsg(msg, 1, 0);
}
