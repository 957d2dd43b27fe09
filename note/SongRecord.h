// The 756-byte song record: one entry of music\Songlist.dat and the head of every newGn
// chart. Bytes other than the named ones are carried unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct SongRecord {
    static constexpr std::size_t kSize = 756;
    static constexpr std::size_t kFileNameOffset = 0;
    static constexpr std::size_t kListFlagsOffset = 196; // lists A, B, C
    static constexpr std::size_t kDeviceOffset = 452;
    static constexpr std::size_t kSongIdOffset = 456;
    static constexpr std::size_t kLevelOffset = 476;       // u16[3]
    static constexpr std::size_t kLevelValueOffset = 496;  // u32[3]
    static constexpr std::size_t kSecondValueOffset = 508; // u32[3]
    static constexpr std::size_t kThirdValueOffset = 728;  // u32[3]
    // The file name field ends where the list flags begin.
    static constexpr std::size_t kFileNameSize = kListFlagsOffset;
    static constexpr uint32_t kDeviceKeyboard = 1;

    uint8_t bytes[kSize] = {};

    // A record stands for a song that is present when its file name is not empty.
    bool IsAvailable() const { return bytes[0] != 0; }

    // The song file's name (zero-terminated; a name filling the whole field is cut).
    const char* GetFileName() const { return reinterpret_cast<const char*>(bytes); }
    std::size_t GetFileNameLength() const { return strnlen(GetFileName(), kFileNameSize); }
    // Stores name, cut to fit, zero-terminated.
    void SetFileName(const char* name) {
        std::memset(bytes, 0, kFileNameSize);
        const std::size_t n = strnlen(name, kFileNameSize - 1);
        std::memcpy(bytes, name, n);
    }

    uint8_t GetListFlag(int list) const { return bytes[kListFlagsOffset + list]; }
    void SetListFlag(int list, uint8_t value) { bytes[kListFlagsOffset + list] = value; }
    uint32_t GetDevice() const { return ReadU32(kDeviceOffset); }
    void SetDevice(uint32_t device) { WriteU32(kDeviceOffset, device); }
    bool IsKeyboard() const { return GetDevice() == kDeviceKeyboard; }
    uint32_t GetSongId() const { return ReadU32(kSongIdOffset); }
    void SetSongId(uint32_t id) { WriteU32(kSongIdOffset, id); }
    uint32_t GetSongNumber() const { return GetSongId() % 10000; }

    // Per difficulty 0 (easy), 1 (normal), 2 (hard); the caller keeps it below 3.
    uint16_t GetLevel(int difficulty) const { return ReadU16(kLevelOffset + 2 * difficulty); }
    void SetLevel(int difficulty, uint16_t v) { WriteU16(kLevelOffset + 2 * difficulty, v); }
    uint32_t GetLevelValue(int difficulty) const {
        return ReadU32(kLevelValueOffset + 4 * difficulty);
    }
    void SetLevelValue(int difficulty, uint32_t v) {
        WriteU32(kLevelValueOffset + 4 * difficulty, v);
    }
    uint32_t GetSecondValue(int difficulty) const {
        return ReadU32(kSecondValueOffset + 4 * difficulty);
    }
    void SetSecondValue(int difficulty, uint32_t v) {
        WriteU32(kSecondValueOffset + 4 * difficulty, v);
    }
    uint32_t GetThirdValue(int difficulty) const {
        return ReadU32(kThirdValueOffset + 4 * difficulty);
    }
    void SetThirdValue(int difficulty, uint32_t v) {
        WriteU32(kThirdValueOffset + 4 * difficulty, v);
    }

private:
    uint16_t ReadU16(std::size_t offset) const {
        return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    }
    void WriteU16(std::size_t offset, uint16_t v) {
        bytes[offset] = static_cast<uint8_t>(v);
        bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    uint32_t ReadU32(std::size_t offset) const {
        return static_cast<uint32_t>(bytes[offset]) |
               static_cast<uint32_t>(bytes[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes[offset + 2]) << 16 |
               static_cast<uint32_t>(bytes[offset + 3]) << 24;
    }
    void WriteU32(std::size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
};
static_assert(sizeof(SongRecord) == SongRecord::kSize);
