// The match road's play messages, one builder each (ids in the comments), and the rules by
// which the world plays a match:
// - Round r (0-4) plays the sample song at difficulty kMatchLevels[r]; in an item-battle room
//   its 2504 carries a 4 x 6 grid of item bytes (MatchGridByte).
// - A client's 4014 adds ScoreOf(perfect, cool, bad) (WorldPlay.h) to its place's score and
//   goes to the room as 4015 with that total; the bonus field is the step's perfect count,
//   the three further fields the cool, bad and miss counts, the ShowTime bonus 0.
// - The scripted players dance by their skills (WorldDance.h), ClockStepNotes a step, and
//   report step k of round r kMatchStepMs (playtimes step=) x (k + 1) after the song start
//   (the round start of 4028 or 4022, plus 6200 ms in ShowTime and 5000 ms in item-battle
//   rooms), with their life (a gauge of 40 per step in ShowTime rooms), until the round
//   ends; life runs on from round to round by each round's level, and one whose life runs
//   out reports HP -150 and no more in the match.
// - 4018 ranks the places by score (equal scores share a rank); 2507 gives a player its
//   rank as the medal, prize group 0 and index rank - 1, a spectator no medal.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

constexpr uint8_t kMatchRounds = 5;
constexpr uint8_t kMatchLevels[kMatchRounds] = {0, 1, 2, 0, 1};
constexpr uint32_t kMatchSongWord = 0x01000000; // the sample song, index 0
constexpr uint8_t kMatchGridWidth = 4;
constexpr uint8_t kMatchGridHeight = 6;
// The default timings (World.h's PlayTimes): 4028 and 4022 give now + kMatchStartDelay; the
// scripted players' step; the stage room's start push after its 2500.
constexpr uint32_t kMatchStartDelay = 3000;
constexpr uint32_t kMatchStepMs = 2000;
constexpr uint32_t kStageStartAfter = 3000;
constexpr uint32_t kMatchScriptedSteps = 60; // a scripted round never reports beyond
constexpr int32_t kMatchDeadHp = -150;

// Cell k of round r's item grid: an attack on the player ahead or behind, or a self item.
uint8_t MatchGridByte(uint8_t round, uint32_t cell);
// The song start after a round start: the intro of the room mode.
uint32_t MatchSongLead(uint8_t roomMode);

struct MatchRound {
    int32_t result = 0;
    uint32_t song = kMatchSongWord;
    uint8_t level = 0;
    std::vector<uint8_t> headerA, headerB; // 84 bytes each, zeros past the end
    uint8_t gridWidth = 0, gridHeight = 0; // written only in item-battle rooms
    std::vector<uint8_t> grid;
};
// 2504: the grid bytes only when itemBattle.
CMsg MatchRoundData(const MatchRound& r, bool itemBattle, Break brk = {});

struct MatchStartEntry {
    uint8_t marker = 255; // 255: empty
    uint32_t value = 0;
    uint8_t byte = 0;
};
// 2506: six entries (the match's rounds: round index, song word, difficulty; the sixth
// empty).
CMsg MatchStart(const MatchStartEntry (&entries)[6], Break brk = {});

struct MatchScoreRow {
    uint8_t place = 0;
    uint32_t step = 0;
    float rate = 0;
    uint32_t score = 0;
    int32_t hp = 0; // the gauge in ShowTime rooms
    uint32_t bonus = 0;
    uint32_t extra[3] = {};
    uint32_t showTimeBonus = 0; // written only in ShowTime rooms
};
CMsg MatchScore(const MatchScoreRow& r, bool showTime, Break brk = {}); // 4015, match form

struct MatchResultRow {
    uint8_t place = 0;
    uint32_t counts[4] = {}; // grades 4, 3, 2, misses
    uint32_t maxCombo = 0, score = 0;
    uint8_t rank = 255;
    uint32_t experience = 0, money = 0;
    uint32_t playMinutes = 0;
};
// 4018 in the match form: the ShowTime fields and the item-battle u16 when the room has
// them.
CMsg MatchResults(const std::vector<MatchResultRow>& rows, bool showTime, bool itemBattle,
                  Break brk = {});
CMsg MatchPrize(int32_t result, uint8_t medal, uint8_t group, uint8_t index,
                Break brk = {}); // 2507

} // namespace world
