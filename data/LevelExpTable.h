// The score at which each level begins, level 1 first. The experience bar of level L runs
// from the entry of L to the entry of L + 1.
#pragma once

#include <cstdint>

constexpr int32_t kLevelCount = 181;

extern const int32_t LevelExpTable[kLevelCount];

// The entry of a level; levels outside 1 to kLevelCount clamp to the nearest end.
int32_t LevelExp(int32_t level);
