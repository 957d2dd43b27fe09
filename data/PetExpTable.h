// The experience a pet needs at each level, 0 to 49 (level 0 needs nothing).
#pragma once

#include <cstdint>

constexpr int32_t kPetLevelCount = 50;

extern const int32_t PetExpTable[kPetLevelCount];

// Experience per hundred of what the level needs, truncated; 0 outside levels 1 to 49.
int32_t PetExpPercent(uint32_t experience, int32_t level);
