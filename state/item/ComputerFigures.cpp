/*
 * Turns counts and experience into the percent texts, bar values, grades and history values. The
 * functions keep no state and can be called in any order; those that divide return early when the
 * divisor is zero or negative.
 */
#include "state/item/ComputerFigures.h"

#include <cstdio>

#include "data/LevelExpTable.h"

namespace computer {

std::string RateText(int64_t part, int64_t whole) {
    if (whole <= 0) {
        return "0.00%";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.2f%%",
                  static_cast<double>(part) * 100.0 / static_cast<double>(whole));
    return text;
}

int32_t BarValue(int64_t part, int64_t whole) {
    if (whole <= 0) {
        return 0;
    }
    // Integer division drops the fraction: 2 of 3 gives 66, and 5 of 5 gives 100, which is cut to
    // 99.
    const int64_t v = part * 100 / whole;
    return v < 0 ? 0 : (v > 99 ? 99 : static_cast<int32_t>(v));
}

int32_t ExpPercent(int32_t level, int64_t experience) {
    if (level < 1) {
        return 0;
    }
    if (level > 180) {
        return 100;
    }
    const int64_t base = LevelExp(level);
    // With 1000 for this level, 1500 for the next and 1200 experience, the result is 200 * 100 /
    // 500 = 40.
    const int64_t span = int64_t{LevelExp(level + 1)} - base;
    if (span <= 0) {
        return 0;
    }
    const int64_t v = (experience - base) * 100 / span;
    return v < 0 ? 0 : (v > 100 ? 100 : static_cast<int32_t>(v));
}

const char* GradeText(double r) {
    struct Step {
        double from;
        const char* text;
    };
    static constexpr Step kSteps[] = {
        {95, "A+"}, {92, "A"},  {90, "A-"}, {85, "B++"}, {80, "B+"}, {75, "B"},
        {70, "B-"}, {68, "C++"}, {65, "C+"}, {62, "C"},  {60, "C-"}, {58, "D++"},
        {55, "D+"}, {52, "D"},  {50, "D-"}, {40, "E++"}, {30, "E+"}, {20, "E"},
        {10, "E-"},
    };
    if (r == 100.0) {
        return "";
    }
    // The steps must stay in falling order, because the first one reached wins: 91.5 misses 95 and
    // 92 and gets A-.
    for (const Step& s : kSteps) {
        if (r >= s.from) {
            return s.text;
        }
    }
    return "F";
}

std::array<uint8_t, 10> HistorySeries(const std::array<uint8_t, 10>& wire) {
    std::array<uint8_t, 10> out{};
    std::size_t n = 0;
    // A wire of 5, 0, 0xFF, 2 and then zeros gives 2, 6, 5 and then zeros.
    for (std::size_t k = wire.size(); k-- > 0;) {
        const uint8_t v = wire[k] == 0xFF ? 6 : wire[k];
        if (v != 0) {
            out[n++] = v;
        }
    }
    return out;
}

} // namespace computer
