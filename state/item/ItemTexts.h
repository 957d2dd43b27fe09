// The fixed texts of use and take-off results (GBK and UTF-8 sources as noted).
#pragma once

#include <cstdint>
#include <string>

// The bag's notice for a failed 7003 result (UTF-8); "" for a code without a text.
const char* EquipFailureText(int32_t result);
// The wardrobe's notice for a failed 7003 result -8 to -2 (UTF-8); "" for the others.
const char* WardrobeEquipFailureText(int32_t result);
// The notice after a successful use of item (GBK), "" when the item has none; wardrobe is
// the new wardrobe size of item 100866.
std::string UseNoticeText(int64_t item, uint32_t wardrobe);
