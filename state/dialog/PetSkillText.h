// The skill text of a pet: its kind's family with the value of its level's band, as the
// pet dialog, the profile, the room information and the house show it.
#pragma once

#include <cstdint>
#include <string>

struct CPetEntry;

// GBK; empty for a kind outside 1000000-1000009 or a level above 50.
std::string GetPetSkillText(int32_t petKind, int level);
// The entry's kind and level.
std::string GetPetSkillText(const CPetEntry& pet);
