// Enciphered songs (".vkm") for tests and the sample data, in the form the house music
// player deciphers: one byte and two 756-byte song records, then the body. The server
// gives the player an 8-byte key block and the 512-byte head block that goes in front of
// the body when deciphering; the writer makes that head block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vkm {

constexpr std::size_t kRecordSize = 756;
constexpr std::size_t kPrefixSize = 1 + 2 * kRecordSize;
constexpr std::size_t kHeadSize = 512;
constexpr std::size_t kKeySize = 8;
constexpr std::size_t kDesPartSize = 1024;
// The shortest song: the head block and one body byte.
constexpr std::size_t kMinSongSize = kHeadSize + 1;

using Key = std::array<uint8_t, kKeySize>;

// The client's keys of its own: the DES key of short songs and the byte constant.
struct SongKeys {
    Key shortKey{};
    uint8_t byteConstant = 0;
};

// The keys of the settings "song_short_key" and "song_byte_constant"; false, with the
// reason, when one does not parse.
bool SongKeysFromSettings(SongKeys* keys, std::string* error);

struct EncipheredSong {
    std::vector<uint8_t> file; // the .vkm
    std::array<uint8_t, kHeadSize> head{};
};

// A song of at most 1024 bytes takes the short form, in whole 8-byte blocks: it is padded
// with zeros and deciphers to the padded bytes. record (kRecordSize bytes, or null for
// zeros) fills both record blocks. False for a song shorter than kMinSongSize.
bool Encipher(const std::vector<uint8_t>& song, const Key& serverKey, const SongKeys& keys,
              EncipheredSong* out, const uint8_t* record = nullptr);

} // namespace vkm
