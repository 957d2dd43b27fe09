// The server messages of a song played in a room, one builder each (ids in the comments),
// and the world's score rule: a report of p perfect, c cool and b bad adds
// 100 p + 50 c + 10 b to the player's score. How the world plays a song in a room:
// - A client's report (4014) goes to the room as its place's running score (4015).
// - The scripted players dance by their skills (WorldDance.h) and report with the room's
//   first client in play: a step of the notes that client's step held, under the same
//   group; when no client is left in play (a death report, which names the dance set's
//   group count), the world's clock (playtimes step=) takes them through the groups left.
// - In the team mode (game mode 1) only the round's fighters dance: the scripted ones on
//   the world's clock from the round's start (4028, then each 4022), ClockStepNotes a
//   step, until a client ends the round (4021) or, once a client's report has named it,
//   for as many steps as the dance set has groups; one whose life runs out is out (4020).
// - 4016 answers the whole room with the results (4018) of what each player reported:
//   ranked by score, in the team and couple modes by the teams' totals, a tie shared.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

struct World;

uint32_t ScoreOf(uint32_t perfect, uint32_t cool, uint32_t bad);

// 4011: result 0 with the two 84-byte chart headers (header B left out in sub-modes 3 and
// 4), an empty item grid in room mode 5, zero pet values in room mode 6; any other result
// alone.
CMsg StartReply(int32_t result, const std::vector<uint8_t>& headerA,
                const std::vector<uint8_t>& headerB, uint8_t mode, uint8_t subMode, Break brk = {});
// The same with a room's item grid (rows padded to the longest, room mode 5) and pet-dance
// index (room mode 6).
struct StartExtras {
    std::vector<std::vector<uint8_t>> grid;
    uint8_t petDance = 0;
};
CMsg StartReply(int32_t result, const std::vector<uint8_t>& headerA,
                const std::vector<uint8_t>& headerB, uint8_t mode, uint8_t subMode,
                const StartExtras& extras, Break brk = {});
CMsg StartAt(uint32_t serverMs, Break brk = {}); // 4028

// The fields a room's scores (4015) and results (4018) carry besides the normal ones, by the
// room's kind: pet dance (room mode 6), ShowTime (4), item battle (5), MoveUp (sub-mode 3).
struct PlayLayout {
    bool petDance = false;
    bool showTime = false;
    bool itemBattle = false;
    bool moveUp = false;
};
PlayLayout PlayLayoutOf(uint8_t roomMode, uint8_t subMode);

struct PlaceReport {
    uint8_t place = 0;
    uint32_t group = 0;
    float length = 0;
    uint32_t score = 0;
    int32_t life = 0;
    uint32_t counts[3] = {};
    uint32_t misses = 0;
    uint8_t grade = 0;  // MoveUp: the measure's grade
    uint32_t bonus = 0; // ShowTime
};
CMsg PlaceScore(const PlaceReport& r, Break brk = {}); // 4015, normal layout
CMsg PlaceScoreIn(const PlayLayout& l, const PlaceReport& r, Break brk = {});

struct ResultEntry {
    uint8_t place = 0;
    uint32_t counts[4] = {};
    uint32_t maxCombo = 0;
    uint32_t score = 0;
    uint8_t rank = 255;
    uint32_t experience = 0;
};
// 4018 in the normal layout (no pet dance, ShowTime, item battle or MoveUp fields), or in
// a room's layout (its further fields empty).
CMsg Results(const std::vector<ResultEntry>& entries, Break brk = {});
CMsg ResultsIn(const PlayLayout& l, const std::vector<ResultEntry>& entries, Break brk = {});
CMsg ComboMilestone(uint8_t place, uint16_t code, Break brk = {}); // 4036
CMsg Milestone(uint8_t place, uint16_t code, Break brk = {});      // 4045
CMsg ReviveReply(uint8_t result, uint32_t left, Break brk = {});   // 4075

// A song of the sample room in messages, for the sample visit: the start reply, the start
// time, a step's reports of six players, the results, milestones and a revive answer.
void AppendSamplePlay(const World& w, std::vector<CMsg>& out);

} // namespace world
