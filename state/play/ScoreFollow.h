// Another player's running score, 4015, and how that player's dancer follows the local
// dance. The normal layout (little-endian):
//   u8 place (0-5), u32 group, f32 length (seconds), u32 score, i32 life (ShowTime rooms:
//   the gauge), u32 counts A, B, C, u32 misses; then in ShowTime rooms outside MoveUp a
//   u32 bonus, in MoveUp (sub-mode 3) a u8 grade.
#pragma once

#include <cstdint>

#include "platform/net/Netvio.h"

namespace play {

constexpr uint16_t kMsgPlaceScore = 4015;

struct PlaceScore {
    uint8_t place = 0;
    uint32_t group = 0;
    float length = 0;
    uint32_t score = 0;
    int32_t life = 0;
    uint32_t counts[3] = {};
    uint32_t misses = 0;
    uint32_t bonus = 0;
    uint8_t grade = 0;
};

// Reads the whole message first; false (out untouched, one warning logged) when it is cut
// short, names a place of 6 or more or carries a length that is not finite.
bool ReadPlaceScore(CMsg& msg, bool showTime, uint8_t subMode, PlaceScore* out);
// The same message written (the loopback world and the tests build it).
CMsg PlaceScoreMsg(const PlaceScore& s, bool showTime, uint8_t subMode);

enum class Sync { None, InStep, Ahead, Behind };
// Where a reported group stands against the local step S: none past the dance set; in pet
// rooms a wrapped set counts from step 3.
Sync SyncOf(uint32_t group, uint32_t groupCount, uint32_t localStep, bool petRoom);

} // namespace play
