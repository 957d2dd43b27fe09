// The stage road's play messages, one builder each (ids in the comments), and the rules by
// which the world plays a stage run in a room whose place 0 holds the costume opponent:
// - Stage s (0-4) plays the sample song at difficulty kMatchLevels[s] (WorldMatchPlay.h);
//   2511 is answered with 2512 and then 2506, whose events fire kind s in stage s (0-3)
//   when kStageEventAt seconds of the song remain.
// - A stage score is the sum of ScoreOf (WorldPlay.h) over the stage's reports; a place
//   passes a stage when it reaches kStagePlayTargets[s]. The scripted players (every player
//   place but the opponent's and the clients') dance and report each kMatchStepMs from the
//   stage start as in the match, their life running on through the run; the first stops
//   after the first stage, and one whose life runs out is out of the run.
// - When the last client in play has ended a stage (4021; in the fifth its dialog's 4016, a
//   spectator's fifth when the scripted players have danced as long as in the fourth) the
//   room gets the verdicts 4060 and, before the fifth, the next start 4022
//   (now + kStageBreakMs); once every client player still in has chosen (4056), 4057
//   carries all choices and the next stage begins. After the fifth stage, or when nobody
//   goes on, 4063 ranks the places by stages passed (equal counts share a rank; the
//   opponent unranked) with the minutes since the run's start, and 2507 gives each client
//   player its passed count as the medal.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

// The first costume's name: the opponent in place 0 of a stage room.
constexpr const char* kStagePlayOpponent = "Queen";
constexpr uint32_t kStagePlayTargets[5] = {1200, 1500, 1800, 2100, 2400};
constexpr uint32_t kStageBreakMs = 15000;
constexpr uint32_t kStageEventAt = 10;

CMsg StageReady(Break brk = {}); // 2512, no fields
// 4015 in the stage form.
CMsg StageScore(uint8_t place, uint32_t step, float rate, uint32_t score, int32_t hp,
                uint32_t bonus, Break brk = {});

struct StageVerdict {
    uint8_t place = 0;
    uint32_t counts[4] = {};
    uint32_t score = 0;
    uint8_t verdict = 0; // 1 passed
};
CMsg StageVerdicts(const std::vector<StageVerdict>& entries, Break brk = {}); // 4060

struct StageChoice {
    uint8_t place = 0;
    uint8_t choice = 0; // 1 goes on
};
CMsg StageChoices(const std::vector<StageChoice>& entries, Break brk = {}); // 4057

struct StageRank {
    uint8_t place = 0;
    uint8_t passed = 0;
    uint8_t rank = 255; // 1-based, 255 unranked
    uint8_t extra = 0;
    uint8_t warning = 0;
    int32_t minutes = 0;
};
CMsg StageRanking(const std::vector<StageRank>& entries, Break brk = {}); // 4063

} // namespace world
