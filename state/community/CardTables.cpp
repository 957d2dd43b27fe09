/*
 * Derives the card machine's layout tables from three fixed reel strips by trying stop positions
 * and keeping those whose visible cards fit a pattern. GridOf turns three stops into a 3 by 3
 * picture through Symbol, and Shows or ShowsNothing judges that picture. PrizeTable and
 * NoPrizeTable collect the accepted stops on first use and keep them for the rest of the program.
 * The strips, the line list and the search order together decide every entry, so a change to one
 * of them changes the tables.
 */
#include "state/community/CardTables.h"

#include <algorithm>

namespace cards {

namespace {

// One row per reel, read downwards from the stop position; the end of a strip continues at its
// start.
constexpr uint8_t kStrips[kReels][kStripLength] = {
    {1, 3, 6, 5, 8, 2, 7, 8, 7, 2, 1, 5, 6, 8, 3, 1, 4, 5, 3, 1, 2},
    {2, 3, 6, 6, 1, 2, 3, 4, 8, 2, 4, 1, 2, 3, 7, 8, 1, 8, 4, 5, 1},
    {8, 5, 6, 3, 2, 1, 4, 3, 8, 1, 5, 3, 2, 1, 7, 8, 4, 2, 1, 5, 2},
};

struct LinePattern {
    uint8_t pattern;
    std::array<uint8_t, kReels> rows;
};
// Each triple gives the row looked at on reels 0, 1 and 2: {0, 1, 2} is the diagonal falling from
// the top left, {0, 2, 0} goes top, bottom, top. Patterns 4, 7, 8 and 9 are missing because they
// are not lines.
constexpr LinePattern kLines[] = {
    {0, {1, 1, 1}}, {1, {0, 0, 0}}, {2, {2, 2, 2}},
    {3, {0, 2, 0}}, {5, {0, 1, 2}}, {6, {2, 1, 0}},
};

bool CardsLine(const Grid& g, const std::array<uint8_t, kReels>& rows) {
    const uint8_t a = g[0][rows[0]];
    // Three 6s are no line, since 6s count by number instead. Stops {0, 0, 0} show 1 3 6, 2 3 6
    // and 8 5 6 on the reels, so the bottom row is all 6s and still wins nothing.
    return a != 6 && a == g[1][rows[1]] && a == g[2][rows[2]];
}

int CardsCount(const Grid& g, uint8_t symbol) {
    int n = 0;
    for (const auto& reel : g) {
        n += static_cast<int>(std::count(reel.begin(), reel.end(), symbol));
    }
    return n;
}

// Per pattern, how many entries a kind takes and how many candidates it skips first.
struct Share {
    uint8_t pattern;
    int count;
    int skip;
};

// Walks the stops with reel 0 slowest and reel 2 fastest, and takes the first matches after the
// skipped ones. If the strips offer too few matches, the table simply comes out shorter than the
// shares add up to.
std::vector<Entry> CardsBuild(std::initializer_list<Share> shares) {
    std::vector<Entry> table;
    for (const Share& s : shares) {
        int seen = 0, taken = 0;
        for (int a = 0; a < kStripLength && taken < s.count; ++a) {
            for (int b = 0; b < kStripLength && taken < s.count; ++b) {
                for (int c = 0; c < kStripLength && taken < s.count; ++c) {
                    const std::array<uint8_t, kReels> stops = {static_cast<uint8_t>(a),
                                                               static_cast<uint8_t>(b),
                                                               static_cast<uint8_t>(c)};
                    // seen advances only for layouts that show the pattern, because the right side
                    // of && is not evaluated otherwise; skip therefore counts matches, not stops
                    // tried.
                    if (Shows(GridOf(stops), s.pattern) && seen++ >= s.skip) {
                        table.push_back({stops, s.pattern});
                        ++taken;
                    }
                }
            }
        }
    }
    return table;
}

} // namespace

uint8_t Symbol(int reel, int position) {
    if (reel < 0 || reel >= kReels) {
        return 0;
    }
    // The second addition keeps negative positions in range: -1 gives -1 + 21 = 20, the last card,
    // and 21 gives 0.
    const int p = ((position % kStripLength) + kStripLength) % kStripLength;
    return kStrips[reel][p];
}

Grid GridOf(const std::array<uint8_t, kReels>& stops) {
    Grid g{};
    for (int r = 0; r < kReels; ++r) {
        for (int k = 0; k < kRows; ++k) {
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
                Symbol(r, stops[static_cast<std::size_t>(r)] + k);
        }
    }
    return g;
}

// The pointer leads into the constant line list, so it stays valid and must not be freed.
const std::array<uint8_t, kReels>* LineCells(uint8_t pattern) {
    for (const LinePattern& l : kLines) {
        if (l.pattern == pattern) {
            return &l.rows;
        }
    }
    return nullptr;
}

bool ShowsNothing(const Grid& g) {
    for (const LinePattern& l : kLines) {
        if (CardsLine(g, l.rows)) {
            return false;
        }
    }
    return CardsCount(g, 6) < 4 && CardsCount(g, 7) < 4;
}

std::vector<uint8_t> BingoNumbers(const Grid& g) {
    std::vector<uint8_t> out;
    for (const auto& reel : g) {
        for (uint8_t s : reel) {
            // Stops {0, 0, 0} give 1, 3, 6, 2: the second 3 and 6 are repeats, the 8 is passed
            // over, and the 5 comes after the list is full.
            if (s != 8 && out.size() < 4 && std::find(out.begin(), out.end(), s) == out.end()) {
                out.push_back(s);
            }
        }
    }
    return out;
}

bool Shows(const Grid& g, uint8_t pattern) {
    // Line patterns are settled here, so the switch below sees only the counted patterns, the
    // bingos and unknown numbers.
    if (const auto* rows = LineCells(pattern)) {
        return CardsLine(g, *rows);
    }
    switch (pattern) {
    case 7: return CardsCount(g, 6) >= 4;
    case 8: return CardsCount(g, 7) >= 4;
    case 4:
    case 9: {
        std::vector<uint8_t> distinct;
        for (const auto& reel : g) {
            for (uint8_t s : reel) {
                if (s != 8 && std::find(distinct.begin(), distinct.end(), s) == distinct.end()) {
                    distinct.push_back(s);
                }
            }
        }
        // Four distinct numbers also satisfy the limit of three, so a layout that shows pattern 4
        // shows 9 as well. Stops {0, 0, 0} fit both and also stand in the no-prize table; the
        // entry's pattern, not the picture alone, tells them apart.
        return ShowsNothing(g) && distinct.size() >= (pattern == 4 ? 4u : 3u);
    }
    default: return false;
    }
}

// The first call builds all three prize tables, whichever kind is asked for. An unknown kind gets
// an empty table, so check the size before picking an entry.
const std::vector<Entry>& PrizeTable(uint8_t kind) {
    static const std::vector<Entry> kKind0 =
        CardsBuild({{0, 91, 0}, {1, 66, 0}, {2, 54, 0}, {3, 44, 0}, {4, 104, 0}});
    // Skipping 91 matches of pattern 0 starts right after the 91 that kind 0 takes, so the two
    // kinds share no middle-row entry. Change both numbers together.
    static const std::vector<Entry> kKind1 = CardsBuild({{0, 92, 91}, {5, 62, 0}, {6, 29, 0}});
    static const std::vector<Entry> kKind2 = CardsBuild({{7, 12, 0}, {8, 9, 0}, {9, 14, 0}});
    static const std::vector<Entry> kNone;
    switch (kind) {
    case 0: return kKind0;
    case 1: return kKind1;
    case 2: return kKind2;
    default: return kNone;
    }
}

const std::vector<Entry>& NoPrizeTable() {
    static const std::vector<Entry> kTable = [] {
        std::vector<Entry> t;
        for (int a = 0; a < kStripLength; ++a) {
            for (int b = 0; b < kStripLength; ++b) {
                for (int c = 0; c < kStripLength; ++c) {
                    const std::array<uint8_t, kReels> stops = {static_cast<uint8_t>(a),
                                                               static_cast<uint8_t>(b),
                                                               static_cast<uint8_t>(c)};
                    if (ShowsNothing(GridOf(stops))) {
                        t.push_back({stops, kNoPattern});
                    }
                }
            }
        }
        // fewer layouts show nothing than the table holds: its start repeats
        const std::size_t found = t.size();
        // found is fixed before the table grows, so the copies cycle through the original layouts
        // only. It must not be 0 for the modulo; stops {0, 0, 0} already show nothing, so the
        // strips guarantee that.
        for (std::size_t i = 0; t.size() < static_cast<std::size_t>(kNoPrizeEntries); ++i) {
            t.push_back(t[i % found]);
        }
        return t;
    }();
    return kTable;
}

} // namespace cards
