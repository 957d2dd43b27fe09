// The byte-level form of the shop caches and the description files, shared by the client
// and the tool that makes fixtures for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "system/Settings.h"

namespace shopcache {

constexpr std::size_t kItemHeader = 12; // format, version, N
constexpr std::size_t kItemEntry = 152;
constexpr std::size_t kSetHeader = 4;  // N
constexpr std::size_t kSetEntry = 364; // set id, six rows
constexpr std::size_t kSetRow = 60;    // item id, count, 52-byte name
constexpr std::size_t kProductText = 128;
constexpr uint32_t kFormat = 1;

// Item entry offsets.
constexpr std::size_t kAtKey = 0, kAtItemId = 4, kAtCategory = 8, kAtCurrency = 12, kAtPrice = 16,
                      kAtName = 20, kAtStyle = 70, kAtLevel = 120, kAtDays = 124, kAtCount = 128,
                      kAtFlags = 132, kAtSex = 139, kAtTag = 140;
constexpr std::size_t kNameField = 50, kStyleField = 50, kTagField = 12, kRowNameField = 52;

// The per-byte transform constant: a setting, so that it is never built into a file.
inline constexpr std::string_view kTransformSetting = zor::kShopCacheConstant;
constexpr uint32_t kTransformDefault = 0x5C;

inline uint8_t TransformConstant() {
    return static_cast<uint8_t>(zor::GetSettingU32(kTransformSetting, kTransformDefault));
}

// (K - b) modulo 256: its own inverse.
inline void Transform(uint8_t* bytes, std::size_t size, uint8_t k) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(k - bytes[i]);
    }
}

// The check byte: CRC-8, most significant bit first, no reflection.
constexpr uint8_t kCrcPolynomial = 0x07;
constexpr uint8_t kCrcInitial = 0x5A;
constexpr uint8_t kCrcFinal = 0xA5;

inline uint8_t CheckByte(const uint8_t* bytes, std::size_t size) {
    uint8_t reg = kCrcInitial;
    for (std::size_t i = 0; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool data = ((bytes[i] >> bit) & 1) != 0;
            const bool out = (reg & 0x80) != 0;
            reg = static_cast<uint8_t>(reg << 1);
            if (out != data) {
                reg ^= kCrcPolynomial;
            }
        }
    }
    return static_cast<uint8_t>(reg ^ kCrcFinal);
}

inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace shopcache
