/*
 * Holds the rules of team matches for four or six players: stage spots, pairings, scores, ranks
 * and the order of the results. Slots are split in half, the first half being team 1 and the
 * second team 2. The functions keep no state; ComputeTeamTotals picks the winner through
 * RoundWinner, and the mvp slot it yields has the form ResultSpotOf takes. TeamResultOrder works
 * on a table of two fixed halves of three cells, filled through TeamResultEntry.
 */
#include "state/play/TeamRules.h"

#include <algorithm>

#include "platform/text/Gbk.h"

namespace play {

namespace {

// Rows 0-5 for six players, 6-9 for four: (x, y, z, facing, final-show facing).
constexpr float kTeamSpots[10][5] = {
    {-30, 0, -20, 270, 0}, {-50, 0, 60, 305, 305}, {-90, 0, 20, 330, 330},
    {30, 0, -20, 90, 0},   {50, 0, 60, 30, 30},    {90, 0, 20, 55, 55},
    {-30, 0, -20, 270, 0}, {-50, 0, 60, 305, 305}, {30, 0, -20, 90, 0},
    {50, 0, 60, 30, 30}};

// Two runs of ten: entries 0 to 9 serve male 0, entries 10 to 19 any other value. CheerText
// depends on this split.
constexpr const char* kCheers[20] = {
    "我是爱的枪手", "Wow！帅呆了", "Hi！hello", "等的好累啊～什么时候轮到我？", "要加油哦！",
    "你真是我的偶像", "呜～～爱上你了～", "要专心一点哦～", "让我来和你们较量较量！",
    "先休息休息～", "呜～～快点回去吧～", "来点掌声！！！", "不服你就给我过来～", "Hi！Man！",
    "我们赢定了", "Fighting！！Fighting", "你们死定了", "Yeah！", "太菜了！快点换人",
    "Yo！ Yo！"};

} // namespace

// Returns false and leaves out untouched for other player counts or a slot outside the match. With
// four players the rows start at 6, so slot 2 reads row 8.
bool TeamSpotOf(uint32_t players, int32_t slot, TeamSpot* out) {
    if ((players != 4 && players != 6) || slot < 0 || slot >= static_cast<int32_t>(players)) {
        return false;
    }
    const float* row = kTeamSpots[players == 6 ? slot : 6 + slot];
    *out = TeamSpot{row[0], row[1], row[2], row[3], row[4]};
    return true;
}

// Pairs the same position of both halves: round 1 gives slots 1 and 4 with six players, 1 and 3
// with four. The round isn't range-checked.
void RoundFighters(uint32_t players, int32_t round, int32_t* a, int32_t* b) {
    const auto half = static_cast<int32_t>(players / 2);
    *a = round;
    *b = half + round;
}

// Only the first players entries are examined; with four players, entries 4 and 5 don't matter.
bool TeamRoomUsable(uint32_t players, const bool occupied[6]) {
    if (players != 4 && players != 6) {
        return false;
    }
    for (uint32_t p = 0; p < players; ++p) {
        if (!occupied[p]) {
            return false;
        }
    }
    return true;
}

// A life of exactly -150 already scores 0; -149 still earns the team score.
uint32_t FighterScore(bool present, int32_t life, uint32_t teamScore) {
    return present && life > -150 ? teamScore : 0;
}

int RoundWinner(uint32_t a, uint32_t b) {
    return a > b ? 1 : (a < b ? 2 : 0);
}

// For a length of 10, accuracy 1.0 keeps 10, 0.95 gives 9 and 0.85 gives 0.
float TeamStepLength(float accuracy, float length) {
    if (accuracy == 1.0f) {
        return length;
    }
    return accuracy >= 0.9f ? length * 0.9f : 0.0f;
}

// Each rank is the number of present players ahead. Equal scores go to the lower slot, so no two
// present players share a rank: 500, 700, 500 become 1, 0, 2.
void TeamBoardRanks(const uint32_t scores[6], const bool present[6], uint8_t ranks[6]) {
    for (int i = 0; i < 6; ++i) {
        if (!present[i]) {
            ranks[i] = kNoSlot;
            continue;
        }
        int rank = 0;
        for (int j = 0; j < 6; ++j) {
            if (j != i && present[j] && (scores[j] > scores[i] || (scores[j] == scores[i] && j < i))) {
                ++rank;
            }
        }
        ranks[i] = static_cast<uint8_t>(rank);
    }
}

TeamTotals ComputeTeamTotals(uint32_t players, const uint32_t scores[6], const bool present[6]) {
    TeamTotals t;
    const uint32_t h = players / 2;
    for (int team = 0; team < 2; ++team) {
        // Starting below zero lets a score of 0 still count as the team's best; the strict
        // comparison below keeps the lower slot on a tie.
        int64_t best = -1;
        for (uint32_t s = team * h; s < (team + 1) * h && s < 6; ++s) {
            if (!present[s]) {
                continue;
            }
            t.total[team] += scores[s];
            if (static_cast<int64_t>(static_cast<int32_t>(scores[s])) > best) {
                best = static_cast<int32_t>(scores[s]);
                t.best[team] = static_cast<uint8_t>(s);
            }
        }
    }
    t.winner = RoundWinner(t.total[0], t.total[1]);
    // On a draw no best player is picked and mvp keeps its initial value.
    if (t.winner != 0) {
        t.mvp = t.best[t.winner - 1];
    }
    return t;
}

// Swaps the mvp with the first slot of the same team and leaves everyone else in place. With six
// players and mvp 4, slot 4 goes to spot 3 and slot 3 to spot 4.
int32_t ResultSpotOf(uint32_t players, int32_t slot, uint8_t mvp) {
    const auto h = static_cast<int32_t>(players / 2);
    if (mvp == kNoSlot) {
        return slot;
    }
    const int32_t centre = mvp < h ? 0 : h;
    if (slot == mvp) {
        return centre;
    }
    if (slot == centre) {
        return mvp;
    }
    return slot;
}

// Team 2 starts at entry 3 whatever the team size. With a count of 4, places 0 to 3 map to entries
// 0, 1, 3 and 4, and place 4 gives kNoSlot.
uint8_t TeamResultEntry(uint32_t count, uint8_t place) {
    const uint32_t h = count / 2;
    if (place < h) {
        return place;
    }
    const uint32_t entry = 3 + place - h;
    // Team 2's half holds entries 3 to 3 + h - 1 only.
    return place < 6 && entry < 3 + h && entry < 6 ? static_cast<uint8_t>(entry) : kNoSlot;
}

// Returns indices into keys, the better team first and each team sorted by rank, then score. Empty
// cells are left out, so the result can be shorter than count.
std::vector<int> TeamResultOrder(uint32_t count, const std::vector<TeamResultKey>& keys,
                                 bool* draw) {
    // The cap of 3 keeps each team inside its own half of the table.
    const uint32_t h = std::min<uint32_t>(count / 2, 3);
    int table[6] = {-1, -1, -1, -1, -1, -1};
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint8_t e = TeamResultEntry(count, keys[i].place);
        if (e != kNoSlot) {
            // If two records map to the same entry, the later one replaces the earlier.
            table[e] = static_cast<int>(i);
        }
    }
    // An empty cell counts as rank 255 with score 0, which moves it behind records of lower rank.
    const auto rankOf = [&](int k) { return k < 0 ? 255 : keys[static_cast<size_t>(k)].rank; };
    const auto scoreOf = [&](int k) { return k < 0 ? 0 : keys[static_cast<size_t>(k)].score; };
    for (uint32_t team = 0; team < 2; ++team) {
        int* part = table + 3 * team;
        // Bubble sort swapping only on a strict difference: equal records keep their order.
        for (uint32_t pass = 0; pass + 1 < h; ++pass) {
            for (uint32_t j = 0; j + 1 < h - pass; ++j) {
                const int a = part[j], b = part[j + 1];
                // A lower rank is better; at equal rank the higher score goes first.
                const bool swap = rankOf(a) > rankOf(b) ||
                                  (rankOf(a) == rankOf(b) && scoreOf(a) < scoreOf(b));
                if (swap) {
                    std::swap(part[j], part[j + 1]);
                }
            }
        }
    }
    // After sorting, the first cell of each half holds that team's best rank. Equal ranks make a
    // draw, as do two empty teams, both reading 255.
    const int first1 = rankOf(table[0]);
    const int first2 = rankOf(table[3]);
    if (draw != nullptr) {
        *draw = first1 == first2;
    }
    std::vector<int> order;
    // Team 2 leads only with a strictly lower rank, so team 1 comes first on a draw.
    const uint32_t starts[2] = {first1 > first2 ? 3u : 0u, first1 > first2 ? 0u : 3u};
    for (uint32_t start : starts) {
        for (uint32_t j = 0; j < h; ++j) {
            if (table[start + j] >= 0) {
                order.push_back(table[start + j]);
            }
        }
    }
    return order;
}

// Keys above 9 return null, which callers must expect. Key 3 picks entry 3 for male 0 and entry 13
// otherwise.
const char* CheerText(uint8_t male, uint8_t key) {
    if (key > 9) {
        return nullptr;
    }
    return plat::Gbk(kCheers[(male != 0 ? 10 : 0) + key]);
}

} // namespace play
