#include "data/PetExpTable.h"

const int32_t PetExpTable[kPetLevelCount] = {
    0,    30,   48,   66,   84,   102,  120,  138,  156,  174,  204,  234,  264,
    294,  324,  354,  384,  414,  444,  474,  522,  570,  618,  666,  720,  780,
    840,  900,  960,  1020, 1080, 1140, 1200, 1260, 1320, 1380, 1440, 1500, 1560,
    1620, 1680, 1740, 1800, 1860, 1920, 1980, 2040, 2100, 2160, 2220};

int32_t PetExpPercent(uint32_t experience, int32_t level) {
    // Level 0 needs nothing and a level past the table has no entry: nothing to divide by.
    if (level < 1 || level >= kPetLevelCount) {
        return 0;
    }
    const float percent =
        static_cast<float>(experience) / static_cast<float>(PetExpTable[level]) * 100.0f;
    return static_cast<int32_t>(percent);
}
