/*
 * Enciphers a copy of the whole song first and splits it afterwards, so the cipher boundary at
 * kDesPartSize and the split at kHeadSize are independent. The first 512 enciphered bytes go only
 * into head, and the file alone therefore cannot be deciphered.
 */
#include "tools/vkmtool/Vkm.h"

#include <algorithm>
#include <cstring>

#include "system/Des.h"
#include "system/Settings.h"

namespace vkm {

bool SongKeysFromSettings(SongKeys* keys, std::string* error) {
    std::vector<uint8_t> key = zor::GetSettingBytes(zor::kSongShortKey);
    // The fallback 0x100 is just outside the byte range, so the check below rejects it.
    const uint32_t constant = zor::GetSettingU32(zor::kSongByteConstant, 0x100);
    const bool keyOk = key.size() == kKeySize;
    if (keyOk) {
        std::copy(key.begin(), key.end(), keys->shortKey.begin());
    }
    std::fill(key.begin(), key.end(), 0);
    if (!keyOk) {
        *error = "the setting " + std::string(zor::kSongShortKey) + " must be 16 hex digits";
        return false;
    }
    if (constant > 0xFF) {
        *error = "the setting " + std::string(zor::kSongByteConstant) +
                 " must be a number from 0 to 255";
        return false;
    }
    keys->byteConstant = static_cast<uint8_t>(constant);
    return true;
}

bool Encipher(const std::vector<uint8_t>& song, const Key& serverKey, const SongKeys& keys,
              EncipheredSong* out, const uint8_t* record) {
    if (song.size() < kMinSongSize) {
        return false;
    }
    // What the player will decipher: the head block followed by the body.
    std::vector<uint8_t> plain = song;
    // The short form uses shortKey throughout and never serverKey: 513 bytes are padded to 520.
    if (plain.size() <= kDesPartSize) {
        plain.resize((plain.size() + 7) / 8 * 8, 0);
        DesCryptBuffer(plain.data(), plain.data(), plain.size(), keys.shortKey.data(), kKeySize,
                       false);
    } else {
        DesCryptBuffer(plain.data(), plain.data(), kDesPartSize, serverKey.data(), kKeySize, false);
        // (C - b) mod 256 undoes itself.
        for (std::size_t i = kDesPartSize; i < plain.size(); ++i) {
            // With constant 0x10, byte 0x20 becomes 0xF0, and 0x10 - 0xF0 gives 0x20 again.
            plain[i] = static_cast<uint8_t>(keys.byteConstant - plain[i]);
        }
    }
    std::copy_n(plain.begin(), kHeadSize, out->head.begin());
    out->file.assign(kPrefixSize, 0);
    if (record != nullptr) {
        std::memcpy(out->file.data() + 1, record, kRecordSize);
        std::memcpy(out->file.data() + 1 + kRecordSize, record, kRecordSize);
    }
    // A 2000-byte song gives 1513 prefix bytes plus 1488, a file of 3001.
    out->file.insert(out->file.end(), plain.begin() + kHeadSize, plain.end());
    return true;
}

} // namespace vkm
