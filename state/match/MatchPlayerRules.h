// The match's cast rules that need no screen: where the dancers stand (free layout by the
// player count, team rows by the room's team layout), ranks split by input device, and the
// match replay's 176-byte game block.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "state/play/Replay.h"

namespace match {

constexpr uint8_t kNoRow = 255;

// Point (x, y, z) of the free layout for 1-6 players: point 0 is the room master's, 1 to
// players - 1 the others' in place order. False outside the row.
bool FreeLayoutPoint(uint32_t players, uint32_t point, float out[3]);

// Where each dancer (by index, in place order) of a team layout 1-3 stands: a team keeps
// the row it took first, else takes the first free one of three; its members take the
// row's points front first and its first member leads. No team (0), a fourth team or a
// used-up row: row kNoRow, at (0, 0, 0), leading nothing.
struct TeamSpot {
    uint8_t row = kNoRow;
    bool leads = false;
    float at[3] = {};
};
std::array<TeamSpot, 6> TeamSpots(uint8_t layout, uint32_t dancers, const uint8_t teams[6]);
// The front point of a row in a team layout (false: none).
bool TeamFrontPoint(uint8_t layout, uint8_t row, float out[3]);

// Ranks of dancers 0 to n - 1: among the same input device (0 dance mat, else keyboard),
// those with a higher score plus those with an equal score and a lower index; combined,
// keyboard players after every dance-mat player.
struct DeviceRanks {
    int32_t mat[6];
    int32_t keyboard[6];
    int32_t combined[6];
};
DeviceRanks RankByDevice(uint32_t n, const int32_t scores[6], const uint8_t devices[6]);

// The rows of the results list's entries, by entry: with a dance-mat player in the room, a
// dancer's scoreboard row (boardRow, -1 none) and the next free rows after the highest
// handed out for the others; else in room modes 0 and 5 in the playing state's results
// order (OrderResults); else in list order, room mode 1 sorted by rank then score.
struct ResultEntry {
    uint8_t team = 0;
    uint8_t rank = 255;
    uint32_t score = 0;
    int32_t boardRow = -1;
};
std::vector<int> ResultRows(const std::vector<ResultEntry>& entries, int32_t roomMode,
                            bool deviceZeroPlayers);

// The measure a replay player record takes from a play position in ticks: the lead-in
// before the song (a negative position) and a position that is not a number give 0.
uint32_t RecordedMeasure(float position);

struct ReplayBlockInput {
    uint32_t random = 0;
    uint32_t scene = 0;
    uint32_t players = 0;
    uint32_t song = 0;
    uint8_t ownPlace = 0;
    uint32_t levelLength = 0;
    uint32_t recordValue = 0;
    uint8_t difficulty = 0;
    uint8_t songList = 0;
    uint8_t teamLayout = 0;
    std::string roomName;
    uint8_t speed = 0;
    std::tm when{};
    uint32_t stepUnitMs = 0;
};
// The game block, bytes not named zero; the room name cut to its 63 bytes and terminator,
// the date and time taken from the clock's fields (two-digit year).
ReplayGameBlock MatchReplayBlock(const ReplayBlockInput& in);

} // namespace match
