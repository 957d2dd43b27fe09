// CRC-32 of charts and the seeded byte scrambling of archive indexes and charts.
#pragma once

#include <cstdint>

// The standard CRC-32 (reflected 0xEDB88320, as zlib computes it); 0 for no bytes.
uint32_t Crc32(const void* data, uint32_t length);

// The walk: a 32-bit state starts at the seed and is multiplied by the (odd) multiplier
// before each byte; bits 16..23 of the state are subtracted from the byte (unscrambling)
// or added to it (scrambling). Seed 0 leaves the bytes alone. In place on [begin, end).
void UnscrambleBytes(uint32_t seed, uint8_t* begin, uint8_t* end, uint32_t multiplier);
void ScrambleBytes(uint32_t seed, uint8_t* begin, uint8_t* end, uint32_t multiplier);
// The same with the process's multiplier.
void UnscrambleBytes(uint32_t seed, uint8_t* begin, uint8_t* end);

// The process's multiplier: the "scramble_multiplier" setting, read on first use unless
// set before (the archive start reads and checks it).
uint32_t GetScrambleMultiplier();
void SetScrambleMultiplier(uint32_t multiplier);

// An even multiplier loses bits on every step: data would not come back.
constexpr bool IsValidScrambleMultiplier(uint32_t multiplier) {
    return (multiplier & 1u) != 0;
}
