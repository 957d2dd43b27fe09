/*
 * Turns plain match data into stage points, ranks, result rows and a replay header, without
 * touching a dancer or control. The functions share no changing state: each reads its arguments
 * and at most the two constant tables, so the order of calls does not matter. Refused layouts and
 * points show up as false, kNoRow or -1 in the result, and the caller has to test for them. Stage
 * points go out as three floats, which a refused request leaves unwritten.
 */
#include "state/match/MatchPlayerRules.h"

#include <algorithm>
#include <cstring>

#include "platform/text/Gbk.h"
#include "state/play/PlayRules.h"
#include "state/play/Results.h"

namespace {

struct MatchPoint {
    float x, y, z;
};

// Indexed by player count minus one, then by point. Entries past a row's player count are
// zero-filled, and FreeLayoutPoint refuses to read them.
constexpr MatchPoint kFreeLayout[6][6] = {
    {{-25, 0, 0}},
    {{-25, 0, 0}, {-50, 0, 50}},
    {{-25, 0, 0}, {-50, 0, 50}, {50, 0, 50}},
    {{-25, 0, 0}, {-50, 0, 50}, {50, 0, 50}, {0, 0, 50}},
    {{0, 0, 0}, {-100, 0, 50}, {100, 0, 50}, {-50, 0, 50}, {50, 0, 50}},
    {{-25, 0, 0}, {-100, 0, 50}, {100, 0, 50}, {-50, 0, 50}, {50, 0, 50}, {0, 0, 50}}};

struct MatchTeamRow {
    uint32_t count;
    MatchPoint points[3];
};

// Indexed by layout minus one, then by row; points[0] is the front. Layouts 1 and 2 define points
// for two rows only, yet their third row still has a count, so a third team gets row 2 with its
// members at the origin.
constexpr MatchTeamRow kMatchTeamRows[3][3] = {
    {{2, {{-25, 0, 0}, {-75, 0, 50}}}, {2, {{25, 0, 0}, {75, 0, 50}}}, {2, {}}},
    {{3, {{-60, 0, 0}, {-90, 0, 50}, {-30, 0, 50}}},
     {3, {{60, 0, 0}, {30, 0, 50}, {90, 0, 50}}},
     {3, {}}},
    {{2, {{-60, 0, 0}, {-100, 0, 50}}},
     {2, {{20, 0, 0}, {-20, 0, 50}}},
     {2, {{100, 0, 0}, {60, 0, 50}}}}};

void CopyMatchPoint(const MatchPoint& p, float out[3]) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Callers name T so that the width written is fixed by the block's layout and not by the
// argument's own type.
template <class T> void PutMatchBlock(ReplayGameBlock& b, std::size_t at, T v) {
    std::memcpy(&b[at], &v, sizeof v);
}

} // namespace

namespace match {

// With 3 players, point 2 reads kFreeLayout[2][2], which is (50, 0, 50). On false, out keeps what
// the caller had in it.
bool FreeLayoutPoint(uint32_t players, uint32_t point, float out[3]) {
    if (players < 1 || players > 6 || point >= players) {
        return false;
    }
    CopyMatchPoint(kFreeLayout[players - 1][point], out);
    return true;
}

bool TeamFrontPoint(uint8_t layout, uint8_t row, float out[3]) {
    if (layout < 1 || layout > 3 || row > 2) {
        return false;
    }
    CopyMatchPoint(kMatchTeamRows[layout - 1][row].points[0], out);
    return true;
}

// For layout 1 and teams {2, 1, 2}, dancer 0 leads row 0 at (-25, 0, 0), dancer 1 leads row 1 at
// (25, 0, 0), and dancer 2 joins row 0 at (-75, 0, 50).
std::array<TeamSpot, 6> TeamSpots(uint8_t layout, uint32_t dancers, const uint8_t teams[6]) {
    std::array<TeamSpot, 6> spots{};
    if (layout < 1 || layout > 3) {
        return spots;
    }
    uint8_t rowOfTeam[3] = {kNoRow, kNoRow, kNoRow};
    uint8_t rowTaken[3] = {};
    uint32_t used[3] = {};
    for (uint32_t i = 0; i < dancers && i < 6; ++i) {
        const uint8_t team = teams[i];
        if (team < 1 || team > 3) {
            continue;
        }
        uint8_t& row = rowOfTeam[team - 1];
        if (row == kNoRow) {
            // Three teams share three rows and a team claims one at most, so a team without a row
            // finds a free one here.
            for (uint8_t r = 0; r < 3; ++r) {
                if (rowTaken[r] == 0) {
                    rowTaken[r] = 1;
                    row = r;
                    break;
                }
            }
        }
        const MatchTeamRow& points = kMatchTeamRows[layout - 1][row];
        if (row == kNoRow || used[row] >= points.count) {
            continue;
        }
        spots[i].row = row;
        spots[i].leads = used[row] == 0;
        CopyMatchPoint(points.points[used[row]++], spots[i].at);
    }
    return spots;
}

// Scores {500, 700, 700} with devices {0, 1, 1} give mat[0] = 0, keyboard[1] = 0, keyboard[2] = 1
// and combined {0, 1, 2}: the mat player comes first in spite of the lower score.
DeviceRanks RankByDevice(uint32_t n, const int32_t scores[6], const uint8_t devices[6]) {
    DeviceRanks r{};
    uint32_t matCount = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        // Slots past n, and a dancer's slot in the other device's list, stay -1.
        r.mat[i] = r.keyboard[i] = r.combined[i] = -1;
        matCount += i < n && devices[i] == 0 ? 1 : 0;
    }
    for (uint32_t i = 0; i < n && i < 6; ++i) {
        const bool mat = devices[i] == 0;
        int32_t rank = 0;
        for (uint32_t j = 0; j < n && j < 6; ++j) {
            if ((devices[j] == 0) != mat) {
                continue;
            }
            rank += scores[j] > scores[i] || (j < i && scores[j] == scores[i]) ? 1 : 0;
        }
        (mat ? r.mat : r.keyboard)[i] = rank;
        r.combined[i] = mat ? rank : rank + static_cast<int32_t>(matCount);
    }
    return r;
}

std::vector<int> ResultRows(const std::vector<ResultEntry>& entries, int32_t roomMode,
                            bool deviceZeroPlayers) {
    std::vector<int> rows(entries.size(), -1);
    if (deviceZeroPlayers) {
        int next = 0;
        // Board rows {2, -1, 0, -1} start next at 3 and give {2, 3, 0, 4}.
        for (const ResultEntry& e : entries) {
            next = std::max(next, e.boardRow + 1);
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            rows[i] = entries[i].boardRow >= 0 ? entries[i].boardRow : next++;
        }
        return rows;
    }
    if (roomMode == 0 || roomMode == 5) {
        std::vector<ResultRow> teams[4];
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ResultRow r;
            r.place = static_cast<uint8_t>(i); // the entry's index while ordering
            r.rank = entries[i].rank;
            r.resultScore = entries[i].score;
            teams[entries[i].team & 3].push_back(r);
        }
        int index = 0;
        // place carries the entry's index through the ordering, so each returned row can be traced
        // back to its entry.
        for (const ResultRow* r : OrderResults(teams)) {
            rows[r->place] = index++;
        }
        return rows;
    }
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The sort is stable, so entries equal in rank and score keep their list order.
    if (roomMode == 1) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return entries[a].rank != entries[b].rank ? entries[a].rank < entries[b].rank
                                                      : entries[a].score > entries[b].score;
        });
    }
    // Inverts the order: {2, 0, 1} becomes rows {1, 2, 0}.
    for (std::size_t k = 0; k < order.size(); ++k) {
        rows[order[k]] = static_cast<int>(k);
    }
    return rows;
}

ReplayGameBlock MatchReplayBlock(const ReplayBlockInput& in) {
    // Zero-filling also supplies the room name's terminator, since at most bytes 44 to 106 are
    // copied over.
    ReplayGameBlock b{};
    PutMatchBlock<uint32_t>(b, 0, 176);
    PutMatchBlock<uint32_t>(b, 12, in.random);
    PutMatchBlock<uint32_t>(b, 16, in.scene);
    PutMatchBlock<uint32_t>(b, 20, in.players);
    PutMatchBlock<uint32_t>(b, 24, in.song);
    b[28] = in.ownPlace;
    PutMatchBlock<uint32_t>(b, 32, in.levelLength);
    PutMatchBlock<uint32_t>(b, 36, in.recordValue);
    b[40] = in.difficulty;
    b[41] = in.songList;
    b[42] = 3;
    b[43] = in.teamLayout;
    // 64 bytes from offset 44 with the terminator, cut on a character boundary.
    std::memcpy(&b[44], in.roomName.data(), plat::GbkPrefixLength(in.roomName, 63));
    b[108] = in.speed;
    // tm_year counts from 1900 and tm_mon from 0: a tm_year of 124 is stored as 24, and January as
    // 1.
    const int32_t fields[6] = {in.when.tm_year % 100, in.when.tm_mon + 1, in.when.tm_mday,
                               in.when.tm_hour,       in.when.tm_min,     in.when.tm_sec};
    for (std::size_t i = 0; i < 6; ++i) {
        PutMatchBlock<int32_t>(b, 112 + 4 * i, fields[i]);
    }
    PutMatchBlock<uint32_t>(b, 140, in.stepUnitMs);
    return b;
}

// Integer division keeps whole measures only: ticks 192 to 383 give 1.
uint32_t RecordedMeasure(float position) {
    return play::PlayTicks(position) / 192;
}

} // namespace match
