// The rules of the male-against-female team mode that do not depend on a screen: the
// stage spots, the fighters of a round, the round's outcome, the scoreboard ranks, the
// result show's totals and best dancers, the result rows of 4018 and the cheer texts.
#pragma once

#include <cstdint>
#include <vector>

namespace play {

constexpr uint8_t kNoSlot = 255;

struct TeamSpot {
    float x = 0, y = 0, z = 0;
    float facing = 0;      // degrees while waiting or fighting
    float finalFacing = 0; // degrees in the result show's line-up
};
// The home spot of a slot for 4 or 6 players; false outside the seats.
bool TeamSpotOf(uint32_t players, int32_t slot, TeamSpot* out);
// The fighters' slots of a round: team 1 slot r, team 2 slot R + r (R = players / 2).
void RoundFighters(uint32_t players, int32_t round, int32_t* a, int32_t* b);
// The room is playable: 4 or 6 players filling places 0 to n - 1.
bool TeamRoomUsable(uint32_t players, const bool occupied[6]);

// A fighter's score in a round's comparison: 0 when missing or out (life -150 or below).
uint32_t FighterScore(bool present, int32_t life, uint32_t teamScore);
// 1: A wins, 2: B wins, 0: both lose (equal scores, compared unsigned).
int RoundWinner(uint32_t a, uint32_t b);

// The step length reported for an accuracy: whole at exactly 1, 90 % from 0.9, else 0.
float TeamStepLength(float accuracy, float length);

// Scoreboard rank of each dancer: higher team scores first, ties by the lower slot.
// present[i] false: no rank (kNoSlot).
void TeamBoardRanks(const uint32_t scores[6], const bool present[6], uint8_t ranks[6]);

// The result show's totals: per team the sum of its present dancers' team scores, its best
// dancer (signed comparison from -1, the first of equal scores stays) and the MVP (the
// winning team's best; kNoSlot on a draw).
struct TeamTotals {
    uint32_t total[2] = {};
    uint8_t best[2] = {kNoSlot, kNoSlot};
    uint8_t mvp = kNoSlot;
    int winner = 0; // 1, 2 or 0 for a draw
};
TeamTotals ComputeTeamTotals(uint32_t players, const uint32_t scores[6], const bool present[6]);
// The line-up spot of a slot: the MVP and its team's centre dancer exchange spots.
int32_t ResultSpotOf(uint32_t players, int32_t slot, uint8_t mvp);

// The 4018 rows of the team mode: a record's table entry (place below h = count / 2, else
// 3 + place - h), kNoSlot when that entry falls outside its team's half.
uint8_t TeamResultEntry(uint32_t count, uint8_t place);
struct TeamResultKey {
    uint8_t place = 0;
    uint8_t rank = 255;
    int32_t score = 0;
};
// The rows in dialog order (indexes into the given keys) and whether the teams' first
// entries share a rank (a draw). The keys are grouped by TeamResultEntry.
std::vector<int> TeamResultOrder(uint32_t count, const std::vector<TeamResultKey>& keys,
                                 bool* draw);

// The GBK cheer chat line of a key 0-9 for the local dancer's sex; null outside.
const char* CheerText(uint8_t male, uint8_t key);

} // namespace play
