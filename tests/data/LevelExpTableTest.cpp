// The level table: the known entries, its rise, and the clamp outside 1 to 181.
#include <gtest/gtest.h>

#include "data/LevelExpTable.h"

namespace {

TEST(LevelExpTable, KnownEntriesRiseAndOutsideLevelsClamp) {
    // Levels 0 and -5 give the score of level 1, which is 0, and 182 gives that of level 181,
    // 33940600.
    const struct {
        int32_t level;
        int32_t score;
    } cases[] = {{1, 0},         {2, 200},       {3, 600},        {4, 1200},    {5, 2000},
                 {6, 3000},      {7, 4200},      {8, 5600},       {9, 7200},    {10, 9000},
                 {11, 11000},    {12, 19800},    {13, 23400},     {22, 126300}, {32, 372400},
                 {99, 3801200},  {100, 3960400}, {181, 33940600}, {0, 0},       {-5, 0},
                 {182, 33940600}};
    for (const auto& c : cases) {
        EXPECT_EQ(LevelExp(c.level), c.score) << "level " << c.level;
    }
    // Starts at 2 because each level is compared with the one below. A strict rise also catches
    // swapped or repeated entries between the known ones.
    for (int32_t level = 2; level <= kLevelCount; ++level) {
        EXPECT_LT(LevelExp(level - 1), LevelExp(level)) << "level " << level;
    }
}

} // namespace
