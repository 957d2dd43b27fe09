/*
 * Computes CRC-32 values and scrambles or unscrambles byte ranges in place. Both directions run
 * one shared loop over the same generated byte sequence, so a range comes back when seed and
 * multiplier match. The multiplier is passed in or taken from a process-wide atomic, which is
 * filled from the settings on first use.
 */
#include "system/Checksum.h"

#include <atomic>

#include "system/Settings.h"

namespace {

// 0: not read yet (0 is never a valid multiplier).
std::atomic<uint32_t> g_multiplier{0};

template <bool kAdd> void Walk(uint32_t seed, uint8_t* begin, uint8_t* end, uint32_t multiplier) {
    if (seed == 0) {
        return;
    }
    uint32_t state = seed;
    for (uint8_t* p = begin; p < end; ++p) {
        // Seed 0x10000 with multiplier 3 gives state 0x30000, so the first byte changes by 3.
        state *= multiplier;
        const auto k = static_cast<uint8_t>(state >> 16);
        *p = static_cast<uint8_t>(kAdd ? *p + k : *p - k);
    }
}

} // namespace

uint32_t Crc32(const void* data, uint32_t length) {
    // Built per call on purpose: no shared state, so any thread may call it.
    uint32_t table[256];
    // Each entry is the effect of eight single-bit steps on one low byte.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    uint32_t crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i) {
        crc = table[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void UnscrambleBytes(uint32_t seed, uint8_t* begin, uint8_t* end, uint32_t multiplier) {
    Walk<false>(seed, begin, end, multiplier);
}

void ScrambleBytes(uint32_t seed, uint8_t* begin, uint8_t* end, uint32_t multiplier) {
    Walk<true>(seed, begin, end, multiplier);
}

void UnscrambleBytes(uint32_t seed, uint8_t* begin, uint8_t* end) {
    Walk<false>(seed, begin, end, GetScrambleMultiplier());
}

uint32_t GetScrambleMultiplier() {
    uint32_t m = g_multiplier.load(std::memory_order_acquire);
    if (m == 0) {
        // A result of 0 leaves the cache marked unread, so the next call asks again.
        m = zor::GetSettingU32(zor::kScrambleMultiplier, 0);
        g_multiplier.store(m, std::memory_order_release);
    }
    return m;
}

void SetScrambleMultiplier(uint32_t multiplier) {
    g_multiplier.store(multiplier, std::memory_order_release);
}
