// The couple mode's rules without a screen: the couple slots, the seating of the couples,
// the hearts a perfect rate lights, the best couple, the lover test's pose and the result
// rows with the winners' bytes of 4042.
#pragma once

#include <cstdint>
#include <vector>

namespace play {

constexpr uint8_t kNoSeat = 255;

struct CoupleSlot {
    float seat[2][3];  // seat 0 (woman), seat 1 (man)
    float facing[2];   // degrees
    float heart[3];    // the big heart over the couple
};
const CoupleSlot& CoupleSlotOf(int slot); // 0-2

// The seating of the players in place order (teams 1-3, male flags), by the start player
// count: 2 players share couple slot 0; 4 or 6 sit by team; any other count seats nobody.
struct Seating {
    uint8_t couples[3][2] = {{kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}};
    uint8_t coupleOf[6] = {kNoSeat, kNoSeat, kNoSeat, kNoSeat, kNoSeat, kNoSeat}; // by slot
    uint8_t seatOf[6] = {kNoSeat, kNoSeat, kNoSeat, kNoSeat, kNoSeat, kNoSeat};
    uint8_t firstOfTeam[3] = {kNoSeat, kNoSeat, kNoSeat};
    bool failed = false;
};
// slots: the dancers in slot order, each {team, male}; players: the start player count.
struct SeatPlayer {
    uint8_t team = 0;
    uint8_t male = 0;
};
Seating SeatCouples(uint32_t players, const std::vector<SeatPlayer>& slots);

// Small hearts one half lights for a partner's perfect rate (0-20).
int32_t LitHearts(float rate);
// The perfect rate of a partner: perfect / notes, 0 without notes.
float PerfectRate(uint32_t perfect, uint32_t notes);
// The couple with the greatest sum (strictly above those before it and above 0), or -1.
int BestCouple(const float sums[3], uint32_t couples);

// The lover test's pose of a couple.
struct LoverPose {
    bool pose = false;       // the partners play a clip
    uint8_t category = 0;
    int32_t index = -1;      // -1: drawn at random
    bool photo = false;      // rate of at least 0.8
    bool fireworks = false;
    bool loverCamera = false;
    bool placed = false;     // the item's fixed places
    float x[2] = {};         // seat 0, seat 1
    float z = 0;
};
// item: the couple item of seat 0's team (0 none); tier 0-2 by the chart's notes; out: a
// partner is out of the game.
LoverPose ChooseLoverPose(float rate, uint32_t item, uint8_t tier, bool out);
// The x shift of a partner's show clip (seat 0 or 1) of a category and clip index.
float ShowShift(int seat, uint8_t category, uint32_t index);
// The chart's tier: 0 below 300 notes, 1 below 500, else 2.
uint8_t NoteTier(uint32_t notes);

// The couple scoreboard: ranks within two rank groups, one representative per team (1-3)
// from each couple, and the display row of every slot by the pairing setting.
struct CoupleBoardInput {
    uint32_t players = 0; // slots 0 to players - 1
    bool present[6] = {};
    int32_t scores[6] = {};
    uint8_t groups[6] = {}; // rank group 0 or 1; any other value is not ranked
    uint8_t teams[6] = {};  // 1-3
    uint8_t couples[3][2] = {{kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}};
    int32_t pairing = 0;
};
struct CoupleBoard {
    bool fallback = false; // pairing 3 with a representative missing: the normal board
    int32_t overall[6] = {-1, -1, -1, -1, -1, -1};
    uint8_t rows[6] = {kNoSeat, kNoSeat, kNoSeat, kNoSeat, kNoSeat, kNoSeat}; // by slot
    uint8_t reps[3] = {kNoSeat, kNoSeat, kNoSeat}; // slots, packed to the front
    uint32_t repCount = 0;
    uint8_t teamPosition[4] = {kNoSeat, kNoSeat, kNoSeat, kNoSeat}; // by team
};
CoupleBoard ComputeCoupleBoard(const CoupleBoardInput& in);

} // namespace play
