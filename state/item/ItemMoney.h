// Local balances: a change the server made is shown before its record arrives. The sum is
// taken in 64 bits and clamped into the record's 32-bit field (a u32 price could wrap it).
#pragma once

#include <cstdint>

int32_t AddClamped(int32_t balance, int64_t change);
