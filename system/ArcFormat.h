// The archive's layout on disk, shared by the reader and the packing tool.
//
// <name>.sai: a 16-byte header (u32 magic "ZSAI", u32 entry count, u32 name-table size,
// u32 data size), the entry table (16 bytes an entry: hash, size, offset, name offset) and
// the name table, both scrambled with the archive seed. <name>.sac: the entries' bytes.
// All numbers little-endian. The reader relies only on the count and the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline constexpr uint32_t kArcMagic = 0x4941535A; // "ZSAI"
inline constexpr std::size_t kArcHeaderSize = 16;
inline constexpr std::size_t kArcEntrySize = 16;
inline constexpr uint32_t kArcHashModulus = 65521;
// Paths are cut to kArcPathSize - 1 bytes before a look-up.
inline constexpr std::size_t kArcPathSize = 260;
// Names are stored relative to this folder; a look-up drops it from the front.
inline constexpr const char kArcRootPrefix[] = "DATAS\\";

// The name hash that orders the entry table.
uint32_t ArcHashName(const char* text);

// The same hash taken a byte at a time, so a name is hashed while it is built; the sum
// wraps at 32 bits as ArcHashName's does.
struct ArcHasher {
    uint32_t sum = 0;
    uint32_t shift = 0;

    void Add(unsigned char c) {
        sum += uint32_t{static_cast<uint8_t>(c - 32)} << shift;
        shift = shift == 20 ? 0 : shift + 5;
    }
    uint32_t Finish() const { return sum % kArcHashModulus; }
};

// The stored form of a name: upper case (single-byte letters only), '\' separators.
// Cut to fit out[kArcPathSize] without splitting a character. Returns the length, and in
// folderLength the length of the folder part (up to the last separator). A hasher given
// takes every stored byte.
std::size_t ArcStoredName(const char* path, char* out, std::size_t* folderLength = nullptr,
                          ArcHasher* hasher = nullptr);

// A stored name ready for a look-up: its length, its hash, and zero bytes after it, so
// the look-up compares the name's head as whole words, with no test on its length. The
// room is twice a path's, so a name can be built in place after a prefix.
struct ArcKey {
    static constexpr std::size_t kPadding = 48;

    std::size_t length = 0;
    uint32_t hash = 0;
    alignas(8) char text[2 * kArcPathSize + kPadding];

    // From a name already in stored form.
    void Set(const char* stored);
    void Pad() { std::memset(text + length, 0, kPadding); }
};

inline uint32_t ArcLoadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void ArcStoreU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The scrambling keys of the archive index, from the settings.
struct ArcKeys {
    uint32_t seed = 0;
    uint32_t multiplier = 0;
};

// Reads the archive seed and the multiplier. False, with the reason in error, when one
// does not parse or the multiplier is even.
bool ReadArcKeys(ArcKeys& keys, std::string& error);
