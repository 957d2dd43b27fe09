// The results of all players, 4018 (little-endian): u32 n, then per entry:
//   u8 place, u32 perfect, cool, bad, miss, u32 max combo, u32 result score, u8 rank
//   (1 first, 255 none); not pet dance: u32 experience, pet dance: u32 pet value;
//   u32 shown value; not pet: u8 level gained, pet: u8 pet byte; not pet: u32 privity,
//   pet: u32, u32; u8 result byte; ShowTime rooms: 5 x u8 results, u32 bonus; item battle:
//   i16 value; u8 online-time mode, u32 online minutes; not pet: u32 value; MoveUp
//   (sub-mode 3): 5 x u32 counts.
#pragma once

#include <cstdint>
#include <vector>

#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"

class CRoomMgr;

constexpr uint16_t kMsgResults = 4018;

// One row of the results: the player's record completed with the song's results.
struct ResultRow {
    CPlayerInfo record;
    uint8_t place = 0;
    uint32_t counts[4] = {}; // perfect, cool, bad, miss
    uint32_t maxCombo = 0;
    uint32_t resultScore = 0;
    uint8_t rank = 255;
    uint32_t experience = 0;
    uint32_t petValue = 0;
    uint32_t shownValue = 0;
    uint8_t levelGained = 0;
    uint8_t petByte = 0;
    uint32_t petValues[2] = {};
    uint8_t resultByte = 0;
    uint8_t showTimeResults[5] = {255, 255, 255, 255, 255};
    uint32_t showTimeBonus = 0;
    int16_t itemValue = 0;
    uint8_t onlineTimeMode = 0;
    uint32_t onlineMinutes = 0;
    uint32_t tailValue = 0;
    uint32_t moveUpCounts[5] = {};
    float hitRate = 0; // written by the results dialog
};

struct ResultsLayout {
    bool petDance = false;
    bool showTime = false;
    bool itemBattle = false;
    bool moveUp = false;
};

// Reads every entry before anything is used; false (one warning) when the message is cut
// short or its count cannot fit.
bool ReadResults(CMsg& msg, const ResultsLayout& layout, std::vector<ResultRow>* out);
// The same message written (the loopback world builds it).
CMsg ResultsMsg(const std::vector<ResultRow>& rows, const ResultsLayout& layout);

// A row of a player place (below 6) completed from the room: the player's record as the
// room holds it with the place's team and device bytes and name, the song's counts and
// experience; the level gained is added to the room's record.
void CompleteResultRow(ResultRow& row, CRoomMgr& room);

// The shown order of rows sorted into their team vectors (team bytes 0-3), each team by
// rank, then by result score, highest first: players without a team first, then teams 1-3
// in order; with no such player, the teams whose best rank is 1, then 2 (in team order),
// then the rest of teams 1-3.
std::vector<const ResultRow*> OrderResults(std::vector<ResultRow> (&teams)[4]);
// The same for teams 1-3 alone (rows without a team are not shown).
std::vector<const ResultRow*> OrderTeamResults(std::vector<ResultRow> (&teams)[4]);
