// The game rules of a played song that do not depend on a screen: life per grade, gauge
// thresholds, step values, combo and miss milestones, camera lists, stage points, the
// scoreboard's rows, the level missions and the order of the results. The playing states
// of single songs and of matches share them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace play {

constexpr uint16_t kNoCode = 0xFFFF;
constexpr uint8_t kNoIndex = 255;

// Life change for grade 4, 3, 2 and miss of a difficulty 0-2; false (out untouched) for
// another difficulty.
bool HpTableOf(int difficulty, int32_t out[4]);

// The gauge factor of the local player's pet: below 1 only for pets 1000002 and 1000008.
float PetGaugeFactor(int32_t petValue, int32_t petLevel);
// The percent chance of the local pet to block an incoming item: pets 1000004 and 1000005
// up to level 54 (5, 7, ... 25), -1 for none.
int32_t BlockChance(int32_t petValue, uint32_t petLevel);
struct GaugeThresholds {
    int32_t level1, level2, max;
};
// From the song's level value L for the difficulty (signed) and the pet factor; MoveUp
// (sub-mode 3) has fixed thresholds.
GaugeThresholds GaugeThresholdsOf(int32_t levelValue, float factor, uint8_t subMode);

// A play position in ticks as score records carry it: the lead-in before the song (a
// negative position) and a position that is not a number give 0, a huge one saturates.
uint32_t PlayTicks(float position);

// The streamed song of a song record's file name: "music\" + the name without its last
// four characters + ".ogg".
std::string SongOggPath(std::string_view fileName);

// Milliseconds per measure of the dance; 0 when the chart gives no beats or measures.
uint32_t MeasureMs(uint32_t levelLength, uint32_t beatsPerMeasure, uint32_t lastMeasure);
// A voice time above bound drawn as (next >> 17) mod length; 0 when the song is too short
// for one (the draw would never end).
uint32_t DrawVoiceSecond(uint32_t levelLength, uint32_t bound, uint32_t (*next)(void*),
                         void* generator);

// Hit rate of a step: perfect and cool over all judged, 1.0 when nothing was judged.
float StepRate(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t miss);
// The full length at rate 1, 90 % from 0.9 on, else 0.
float StepValue(float rate, float length);
// MoveUp: at least four of five, compared with the single-precision 0.8 as it stands.
bool MeasureHit(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t miss);

// The 4035 code of a good grade with the engine's combo as it stood: 0-4, or kNoCode.
uint16_t ComboCode(uint32_t lastCombo);
// The 4044 code of a good grade: 4-8 at combos 50, 150, 350, 550, 800, or kNoCode.
uint16_t ComboMilestone(uint32_t lastCombo);
// "PlayingExp\..." of a milestone code 0-8; null for another code.
const char* MilestoneAnimation(uint16_t code);

// The camera list of a scene number and the players at the start.
uint32_t CameraListOf(uint32_t scene, uint32_t players);

// A front point (x, z) of a placement table: option word 0-2 (others read 0), players 1-6
// and point 0 to players - 1. False outside the row.
bool PlacementPoint(uint32_t optionWord, uint32_t players, uint32_t point, float* x, float* z);
// Point k of team slot s in a team layout 1-3; false where the table has none.
bool TeamSlotPoint(int32_t layout, uint32_t slot, uint32_t point, float* x, float* z);
// The slots a team layout offers (3, or 2 in layout 2).
uint32_t TeamSlotCount(int32_t layout);

// The places holding the three front spots (-1: none), packed to the front with -1 after.
void CompactSpots(const int32_t holders[3], int32_t out[3]);

// Scoreboard rows of the dancers by display index.
struct BoardInput {
    uint32_t players = 0;                              // dancers 0 to players - 1
    uint32_t scores[6] = {};                           // by display index
    uint8_t teams[6] = {};                             // the dancer's ring level
    uint8_t spots[3] = {kNoIndex, kNoIndex, kNoIndex}; // display index of each front spot
    uint8_t teamRoom = 0;                              // 0 none, 1-3 team layouts
};
struct BoardRows {
    int32_t scoreRank[6];
    int32_t shownRank[6];
    uint8_t rows[6];     // kNoIndex: no row
    int32_t standing[3]; // per spot entry, -1 none
    uint8_t teamRoom;    // 3 falls back to 1 when a spot is empty
};
BoardRows ComputeBoard(const BoardInput& in);

// The level mission of the local player's level.
struct MissionInput {
    int32_t level = 0;
    uint32_t songLevel = 0; // the song record's level for the difficulty played
    uint8_t speed = 0;      // the room's note speed index
    float rate = 0;         // perfect and cool per hundred
    float perfectRate = 0;
    uint32_t maxCombo = 0;
    uint32_t missCount = 0;
    uint32_t gameMode = 0;
    int32_t teamLayout = 0;
    uint8_t subMode = 0;
    uint32_t friendCount = 0;
    uint32_t bagCount = 0;
};
bool LevelMissionDone(const MissionInput& in);

// The grade picture of a hit rate (per hundred): 0 at 100 down to 20 below 10.
int GradePicture(float rate);
// Whether the own row won: rank within the better half of the players (or teams).
bool RowWon(uint8_t rank, uint32_t players, uint32_t teams, bool byTeams);

// The tilt view's ShowTime dial for gauge value v and thresholds t1 < t2 < t3: its angle
// (0-180 degrees, 0 past t3) and which of its sixteen pictures shows. A range of no width
// counts as already crossed.
struct LeanDial {
    int32_t angle;
    int picture;
};
LeanDial LeanDialAt(int32_t v, int32_t t1, int32_t t2, int32_t t3);

} // namespace play
