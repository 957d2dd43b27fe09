/*
 * Reads, writes, completes and orders the result rows of a song. One field visitor, steered by the
 * layout flags, serves both the reader and the writer, so the two agree on order and widths. Rows
 * are then completed from the room and, sorted by team, listed as pointers. Those pointers lead
 * into the caller's team vectors, which must outlive the list and stay unchanged while it is used.
 */
#include "state/play/Results.h"

#include <algorithm>
#include <cstdio>

#include "data/MsgReader.h"
#include "data/RoomMgr.h"

namespace {

// The fewest bytes an entry takes (the common fields).
constexpr std::size_t kMinResultEntry = 1 + 16 + 4 + 4 + 1 + 4 + 4 + 1 + 4 + 1 + 1 + 4;

// The field order is fixed here alone. f gets each field by reference and the field's type sets
// its width in the message, so a changed member type changes the format.
template <class F> void EachField(ResultRow& r, const ResultsLayout& l, F&& f) {
    f(r.place);
    for (uint32_t& c : r.counts) {
        f(c);
    }
    f(r.maxCombo);
    f(r.resultScore);
    f(r.rank);
    f(l.petDance ? r.petValue : r.experience);
    f(r.shownValue);
    f(l.petDance ? r.petByte : r.levelGained);
    if (l.petDance) {
        f(r.petValues[0]);
        f(r.petValues[1]);
    } else {
        // Privity passes through a local int32_t, so f sees a 32-bit field whatever type the
        // record keeps. The write back matters to the reader; the writer works on a copy of the
        // row.
        int32_t privity = r.record.privity;
        f(privity);
        r.record.privity = privity;
    }
    f(r.resultByte);
    if (l.showTime) {
        for (uint8_t& b : r.showTimeResults) {
            f(b);
        }
        f(r.showTimeBonus);
    }
    if (l.itemBattle) {
        f(r.itemValue);
    }
    f(r.onlineTimeMode);
    f(r.onlineMinutes);
    if (!l.petDance) {
        f(r.tailValue);
    }
    if (l.moveUp) {
        for (uint32_t& c : r.moveUpCounts) {
            f(c);
        }
    }
}

// Each team by rank, equal ranks by result score, highest first.
void SortTeams(std::vector<ResultRow> (&teams)[4]) {
    for (auto& team : teams) {
        // Stable, so rows equal in rank and score keep the order they came in; rank 255 sorts
        // last.
        std::stable_sort(team.begin(), team.end(), [](const ResultRow& a, const ResultRow& b) {
            if (a.rank != b.rank) {
                return a.rank < b.rank;
            }
            return a.resultScore > b.resultScore;
        });
    }
}

} // namespace

bool ReadResults(CMsg& msg, const ResultsLayout& layout, std::vector<ResultRow>* out) {
    CMsgReader r(msg);
    const uint32_t n = r.Get<uint32_t>();
    // The count is checked against 45 bytes an entry before the rows are allocated, so a false
    // count cannot ask for a huge vector.
    if (r.Ok() && !r.Count(n, kMinResultEntry)) {
        return r.Drop("CStateGameplay::OnResultsAck");
    }
    std::vector<ResultRow> rows(n);
    for (ResultRow& row : rows) {
        EachField(row, layout, [&](auto& field) { r >> field; });
    }
    if (!r.Ok()) {
        return r.Drop("CStateGameplay::OnResultsAck");
    }
    *out = std::move(rows);
    return true;
}

CMsg ResultsMsg(const std::vector<ResultRow>& rows, const ResultsLayout& layout) {
    CMsg msg;
    msg.ID(kMsgResults) << static_cast<uint32_t>(rows.size());
    for (ResultRow row : rows) {
        EachField(row, layout, [&](auto& field) { msg << field; });
    }
    return msg;
}

void CompleteResultRow(ResultRow& row, CRoomMgr& room) {
    // The whole record is replaced first; the place's own fields and the song's counts must be
    // written after it.
    if (const CPlayerInfo* player = room.places[row.place]) {
        row.record = *player;
    }
    row.record.team = room.placeBytesA[row.place];
    row.record.isListed = room.placeBytesB[row.place];
    // The gain goes to the room's record after the row has copied it, so call this once a row.
    if (CPlayerInfo* player = room.places[row.place]) {
        player->level += row.levelGained;
    }
    std::snprintf(row.record.name, sizeof row.record.name, "%s",
                  room.placeNames[row.place].c_str());
    row.record.perfectCount = static_cast<int32_t>(row.counts[0]);
    row.record.coolCount = static_cast<int32_t>(row.counts[1]);
    row.record.badCount = static_cast<int32_t>(row.counts[2]);
    row.record.missCount = static_cast<int32_t>(row.counts[3]);
    row.record.experience = static_cast<int32_t>(row.experience);
}

std::vector<const ResultRow*> OrderResults(std::vector<ResultRow> (&teams)[4]) {
    if (teams[0].empty()) {
        return OrderTeamResults(teams);
    }
    SortTeams(teams);
    std::vector<const ResultRow*> order;
    for (const auto& team : teams) {
        for (const ResultRow& row : team) {
            order.push_back(&row);
        }
    }
    return order;
}

std::vector<const ResultRow*> OrderTeamResults(std::vector<ResultRow> (&teams)[4]) {
    SortTeams(teams);
    std::vector<const ResultRow*> order;
    bool taken[4] = {};
    for (uint8_t best : {uint8_t{1}, uint8_t{2}}) {
        for (int t = 1; t <= 3; ++t) {
            // With best ranks 2, none and 1 for teams 1, 2 and 3, the order is team 3, team 1,
            // then team 2.
            if (!taken[t] && !teams[t].empty() && teams[t].front().rank == best) {
                taken[t] = true;
                for (const ResultRow& row : teams[t]) {
                    order.push_back(&row);
                }
            }
        }
    }
    for (int t = 1; t <= 3; ++t) {
        if (!taken[t]) {
            for (const ResultRow& row : teams[t]) {
                order.push_back(&row);
            }
        }
    }
    return order;
}
