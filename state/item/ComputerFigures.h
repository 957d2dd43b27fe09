// The house computer's figures from a player's record and the song records: rates as the
// labels show them, bar values, grades and the history series. 64-bit sums throughout:
// won x 100 and the rate sums leave 32 bits for large counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace computer {

// part * 100 / whole as "%.2f%%"; "0.00%" when whole is 0 or less.
std::string RateText(int64_t part, int64_t whole);
// part * 100 / whole truncated and clamped to 0..99; 0 when whole is 0 or less.
int32_t BarValue(int64_t part, int64_t whole);
// The experience bar: below level 1 empty (0), above 180 full (100), a span of 0 or less
// 0; else (exp - E[level]) * 100 / (E[level + 1] - E[level]) clamped to 0..100.
int32_t ExpPercent(int32_t level, int64_t experience);
// The grade text of a hit rate in percent; "" for exactly 100 (a picture instead).
const char* GradeText(double rate);
// History bytes as 7007 carries them (value 10 first): reversed, 0xFF read as 6, zeros
// dropped, packed from the first place.
std::array<uint8_t, 10> HistorySeries(const std::array<uint8_t, 10>& wire);

} // namespace computer
