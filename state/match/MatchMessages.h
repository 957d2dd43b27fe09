// The match's own message forms and round arithmetic, read whole before anything applies:
//   2504  i32 result, u32 song, u8 difficulty, two 84-byte chart headers (lists 0 and 1),
//         in item-battle rooms u8 width, u8 height and width x height grid bytes
//   2506  six entries {u8 marker, u32 value, u8 value}
//   4015  u8 place, u32 step, f32 rate, u32 score, i32 HP (ShowTime rooms: the gauge),
//         u32 bonus, three u32, in ShowTime rooms a u32 ShowTime bonus
#pragma once

#include <cstdint>
#include <vector>

#include "note/NoteFile.h"
#include "platform/net/Netvio.h"

namespace match {

struct RoundData {
    int32_t result = 0;
    uint32_t song = 0;
    uint8_t difficulty = 0;
    NoteHeader headers[2];
    uint8_t gridWidth = 0;
    uint8_t gridHeight = 0;
    std::vector<uint8_t> grid;
};
// False (one warning) when the message is cut short or its grid runs past the body. A
// non-zero result reads the result alone.
bool ReadRoundData(CMsg& msg, bool itemBattle, RoundData* out);
// A song number whose top byte is 1 has it cleared.
uint32_t SongIndexOf(uint32_t song);

struct StartEntry {
    uint8_t marker = 0;
    uint32_t value = 0;
    uint8_t extra = 0;
};
// The first entry always, the others unless their marker is 255; false when short.
bool ReadStartEntries(CMsg& msg, std::vector<StartEntry>* out);

struct BoardScore {
    uint8_t place = 0;
    uint32_t step = 0;
    float rate = 0;
    uint32_t score = 0;
    int32_t hp = 0;
    uint32_t bonus = 0;
    uint32_t unused[3] = {};
    uint32_t showTimeBonus = 0;
};
// False (one warning) when short or the rate is not finite.
bool ReadBoardScore(CMsg& msg, bool showTime, BoardScore* out);
CMsg BoardScoreMsg(const BoardScore& s, bool showTime);

// The ShowTime gauge's first level, second level and full value of a round by its note
// count.
struct RoundThresholds {
    int32_t first, second, full;
};
RoundThresholds ThresholdsOfNotes(uint32_t notes);

// Server-clock milliseconds since a start, 0 while the start lies ahead (wrap-safe).
bool StartReached(uint32_t now, uint32_t start, uint32_t* elapsed);

} // namespace match
