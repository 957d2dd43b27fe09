// The 756-byte song record: one entry of music\Songlist.dat and the head of every newGn
// chart. The song list, the room model and the dialogs copy it whole.
//
// Layout (little-endian). A text is GBK, zero-terminated unless it fills its field, and
// its field runs up to the next named one; bytes not listed are carried unchanged.
//
//   offset  size  field              meaning
//      0     32   file name          the song file's name with its 4-character extension
//                                    ("vktm0001.vkm"); the chart loader derives the chart
//                                    from it, the song list and the music path drop the
//                                    extension
//     32     32   dance file name    the dance routine (.dps) in Datas\Dance.bin
//     64     32   icon file name     a picture in the UI archive's Music\Icons\ (small
//                                    ones in Music\IconsS\)
//     96     64   label file name    a picture in the UI archive's Music\Labels\ folder
//    160     36   preview file name  a sound under music\exper\, looped by the song dialog
//    196    3x1   list flags         u8 each, non-zero = member: list A (new), B (hot),
//                                    C (recommended); the server configuration sets them
//    452      4   device             u32: 1 keyboard lists, anything else dance-mat lists
//    456      4   song id            u32; id % 10000 is the song number
//    472      4   tempo              f32 beats per minute
//    476    3x2   level              u16 per difficulty (0 easy, 1 normal, 2 hard)
//    496    3x4   note count         u32 per difficulty
//    508    3x4   last measure       u32 per difficulty; the replay header carries it
//    564     64   song name          the title every song panel and list shows
//    628    100   producer           the song dialog's producer, the house player's
//                                    artist and the jukebox's singer
//    728    3x4   song length        u32 seconds per difficulty
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "system/Gbk936.h"

struct SongRecord {
    static constexpr std::size_t kSize = 756;
    static constexpr int kDifficultyCount = 3;
    static constexpr int kListCount = 3;

    // A text field's place; see the layout above.
    struct TextField {
        std::size_t offset;
        std::size_t size;
        constexpr std::size_t End() const { return offset + size; }
    };
    static constexpr TextField kFileName{0, 32};
    static constexpr TextField kDanceFileName{32, 32};
    static constexpr TextField kIconFileName{64, 32};
    static constexpr TextField kLabelFileName{96, 64};
    static constexpr TextField kPreviewFileName{160, 36};
    static constexpr TextField kSongName{564, 64};
    static constexpr TextField kProducer{628, 100};

    static constexpr std::size_t kListFlagsOffset = 196;   // u8[3]
    static constexpr std::size_t kDeviceOffset = 452;      // u32
    static constexpr std::size_t kSongIdOffset = 456;      // u32
    static constexpr std::size_t kTempoOffset = 472;       // f32
    static constexpr std::size_t kLevelOffset = 476;       // u16[3]
    static constexpr std::size_t kNoteCountOffset = 496;   // u32[3]
    static constexpr std::size_t kLastMeasureOffset = 508; // u32[3]
    static constexpr std::size_t kSongLengthOffset = 728;  // u32[3], seconds

    static constexpr uint32_t kDeviceKeyboard = 1;

    uint8_t bytes[kSize] = {};

    // A record stands for a song that is present when its file name is not empty.
    bool IsAvailable() const { return bytes[0] != 0; }

    // Texts, read within their field; the setters cut to fit without splitting a double-byte
    // character, clear the rest of the field, and return false when they had to cut.
    std::string_view GetText(TextField field) const {
        const char* text = reinterpret_cast<const char*>(bytes + field.offset);
        const void* end = std::memchr(text, 0, field.size);
        return {text,
                end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : field.size};
    }
    bool SetText(TextField field, std::string_view text) {
        std::size_t n = 0;
        bool cut = false;
        while (n < text.size() && text[n] != '\0') {
            const bool pair = MbsIsLead(static_cast<unsigned char>(text[n])) &&
                              n + 1 < text.size() && text[n + 1] != '\0';
            const std::size_t step = pair ? 2 : 1;
            if (n + step > field.size - 1) {
                cut = true;
                break;
            }
            n += step;
        }
        std::memset(bytes + field.offset, 0, field.size);
        std::memcpy(bytes + field.offset, text.data(), n);
        return !cut;
    }

    std::string_view GetFileName() const { return GetText(kFileName); }
    bool SetFileName(std::string_view name) { return SetText(kFileName, name); }
    std::string_view GetDanceFileName() const { return GetText(kDanceFileName); }
    bool SetDanceFileName(std::string_view name) { return SetText(kDanceFileName, name); }
    std::string_view GetIconFileName() const { return GetText(kIconFileName); }
    bool SetIconFileName(std::string_view name) { return SetText(kIconFileName, name); }
    std::string_view GetLabelFileName() const { return GetText(kLabelFileName); }
    bool SetLabelFileName(std::string_view name) { return SetText(kLabelFileName, name); }
    std::string_view GetPreviewFileName() const { return GetText(kPreviewFileName); }
    bool SetPreviewFileName(std::string_view name) { return SetText(kPreviewFileName, name); }
    std::string_view GetSongName() const { return GetText(kSongName); }
    bool SetSongName(std::string_view name) { return SetText(kSongName, name); }
    std::string_view GetProducer() const { return GetText(kProducer); }
    bool SetProducer(std::string_view name) { return SetText(kProducer, name); }

    // List 0, 1, 2 (A, B, C); another list reads 0 and is not written.
    uint8_t GetListFlag(int list) const {
        return IsList(list) ? bytes[kListFlagsOffset + list] : 0;
    }
    void SetListFlag(int list, uint8_t value) {
        if (IsList(list)) {
            bytes[kListFlagsOffset + list] = value;
        }
    }
    uint32_t GetDevice() const { return ReadU32(kDeviceOffset); }
    void SetDevice(uint32_t device) { WriteU32(kDeviceOffset, device); }
    bool IsKeyboard() const { return GetDevice() == kDeviceKeyboard; }
    uint32_t GetSongId() const { return ReadU32(kSongIdOffset); }
    void SetSongId(uint32_t id) { WriteU32(kSongIdOffset, id); }
    uint32_t GetSongNumber() const { return GetSongId() % 10000; }
    float GetTempo() const {
        const uint32_t bits = ReadU32(kTempoOffset);
        float tempo = 0.0f;
        std::memcpy(&tempo, &bits, sizeof tempo);
        return tempo;
    }
    void SetTempo(float tempo) {
        uint32_t bits = 0;
        std::memcpy(&bits, &tempo, sizeof bits);
        WriteU32(kTempoOffset, bits);
    }

    // Per difficulty 0 (easy), 1 (normal), 2 (hard). The difficulty often comes from the
    // server, so another value reads 0 and is not written.
    uint16_t GetLevel(int difficulty) const {
        return IsDifficulty(difficulty) ? ReadU16(kLevelOffset + 2 * difficulty) : 0;
    }
    void SetLevel(int difficulty, uint16_t v) {
        if (IsDifficulty(difficulty)) {
            WriteU16(kLevelOffset + 2 * difficulty, v);
        }
    }
    uint32_t GetNoteCount(int difficulty) const { return ReadPer(kNoteCountOffset, difficulty); }
    void SetNoteCount(int difficulty, uint32_t v) { WritePer(kNoteCountOffset, difficulty, v); }
    uint32_t GetLastMeasure(int difficulty) const {
        return ReadPer(kLastMeasureOffset, difficulty);
    }
    void SetLastMeasure(int difficulty, uint32_t v) { WritePer(kLastMeasureOffset, difficulty, v); }
    // In seconds.
    uint32_t GetSongLength(int difficulty) const { return ReadPer(kSongLengthOffset, difficulty); }
    void SetSongLength(int difficulty, uint32_t seconds) {
        WritePer(kSongLengthOffset, difficulty, seconds);
    }

    static constexpr bool IsDifficulty(int difficulty) {
        return difficulty >= 0 && difficulty < kDifficultyCount;
    }
    static constexpr bool IsList(int list) { return list >= 0 && list < kListCount; }

private:
    uint32_t ReadPer(std::size_t offset, int difficulty) const {
        return IsDifficulty(difficulty) ? ReadU32(offset + 4 * difficulty) : 0;
    }
    void WritePer(std::size_t offset, int difficulty, uint32_t v) {
        if (IsDifficulty(difficulty)) {
            WriteU32(offset + 4 * difficulty, v);
        }
    }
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

// Each text runs up to the next named field.
static_assert(SongRecord::kFileName.End() == SongRecord::kDanceFileName.offset);
static_assert(SongRecord::kDanceFileName.End() == SongRecord::kIconFileName.offset);
static_assert(SongRecord::kIconFileName.End() == SongRecord::kLabelFileName.offset);
static_assert(SongRecord::kLabelFileName.End() == SongRecord::kPreviewFileName.offset);
static_assert(SongRecord::kPreviewFileName.End() == SongRecord::kListFlagsOffset);
static_assert(SongRecord::kSongName.End() == SongRecord::kProducer.offset);
static_assert(SongRecord::kProducer.End() == SongRecord::kSongLengthOffset);
