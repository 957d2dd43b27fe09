// The stage run's arithmetic: the own stage score, the opponent's progress towards the
// stage's target, the tug-of-war bar between them, where dancers stand and where they go
// out, and who won a stage.
#pragma once

#include <cstdint>
#include <vector>

namespace stage {

constexpr int kMaxDancers = 6;
constexpr int kOutSpots = 5;
// The most one note can add: a perfect grade and one step of maximum combo.
constexpr int32_t kBestNoteScore = 68;

// Slot 0 is the room master's, the others follow in place order. False outside the table
// (dancer count 1-6, slot below the count).
bool StagePosition(int dancerCount, int slot, float out[3]);
bool OutSpotPosition(uint32_t spot, float out[3]);
// The spots handed to dancers going out, taken from the back: count - 2 down to 0, one
// fewer than the dancers; none under two dancers.
std::vector<uint32_t> FreeOutSpots(uint32_t dancers);

// 18 x max combo + 50 x grade 4 + 40 x grade 3 + 20 x grade 2 - 10 x misses, at least 0.
int32_t StageScore(uint32_t maxCombo, uint32_t grade4, uint32_t grade3, uint32_t grade2,
                   uint32_t misses);
// The target's share for the notes judged; 0 without notes.
int32_t OpponentProgress(int32_t target, uint32_t judged, uint32_t noteCount);

struct TugOfWar {
    bool opponentBar = false; // else the own bar
    int32_t rangeMax = 1;     // the bar's range is 0 to rangeMax
    int32_t position = 0;     // within the range
    int32_t percent = 0;      // the marker along the own bar, 0-100
};
TugOfWar StageTug(int32_t target, int32_t score, int32_t progress, uint32_t noteCount,
                  bool ownDead);
// The marker's x: left - marker width / 2 + percent x width / 100.
int32_t MarkerX(int32_t left, int32_t width, int32_t markerWidth, int32_t percent);

// Dancer i >= 1 wins with a score of at least the target; the opponent (dancer 0) only
// when nobody else does.
std::vector<bool> StageWinners(const std::vector<uint32_t>& scores, uint32_t target);

} // namespace stage
