// The card machine's reels and the four layout tables it stops them by: each table is made
// once from the strips (never typed in), so every entry shows its pattern's picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace cards {

constexpr int kReels = 3;
constexpr int kStripLength = 21;
constexpr int kRows = 3;
constexpr uint8_t kNoPattern = 255;
constexpr int kNoPrizeEntries = 8684;

// The card number (1 to 8) at a strip position (taken modulo the strip's length).
uint8_t Symbol(int reel, int position);

// The visible grid of stop positions: [reel][row from the top].
using Grid = std::array<std::array<uint8_t, kRows>, kReels>;
Grid GridOf(const std::array<uint8_t, kReels>& stops);

// The row of each reel's winning card of a line pattern (0-3, 5, 6); null for others.
const std::array<uint8_t, kReels>* LineCells(uint8_t pattern);
// The pattern's picture: a line of three equal cards other than 6, four or more 6s (7) or
// 7s (8); a bingo (4, 9) shows no line, fewer than four 6s and four 7s, and at least four
// (4) or three (9) distinct numbers other than 8.
bool Shows(const Grid& grid, uint8_t pattern);
// No line, fewer than four 6s and fewer than four 7s.
bool ShowsNothing(const Grid& grid);
// The distinct numbers other than 8, reel by reel from the top, at most four.
std::vector<uint8_t> BingoNumbers(const Grid& grid);

struct Entry {
    std::array<uint8_t, kReels> stops;
    uint8_t pattern;
};

// The tables of the prize kinds 0, 1 and 2 (359, 183 and 35 entries) and of no prize
// (8684 entries, pattern 255).
const std::vector<Entry>& PrizeTable(uint8_t kind);
const std::vector<Entry>& NoPrizeTable();

} // namespace cards
