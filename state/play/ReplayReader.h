// The reader of replay files (versions 1 to 4 and files without the magic), as the replay
// state loads them. It trusts nothing: a round count above 5, a place above 5, a count or
// a player block that does not fit the bytes left, or an early end refuse the whole file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/play/Replay.h"

class CPlayerInfo;

struct ReplayFileData {
    ReplayFileData();
    ~ReplayFileData();
    ReplayFileData(ReplayFileData&&) noexcept;
    ReplayFileData& operator=(ReplayFileData&&) noexcept;

    // The magic and a zero byte; all zero for a file without magic.
    char version[13] = {};
    int versionNumber = 0; // 1-4, 0 without magic
    std::array<uint8_t, kReplayHeaderSize> header{};
    uint32_t roundCount = 0;
    // Index place + 6 x round.
    std::vector<ReplayPlayerRecord> records[CReplay::kPlaces * CReplay::kRounds];
    std::vector<ReplayEvent> events;
    std::unique_ptr<CPlayerInfo> players[CReplay::kPlaces];
    uint8_t petDance = 0;
};

// The date yymmdd at characters 7-12 of a "record\yymmddhhmmss.rec" path (0 when there
// are no six digits there).
uint32_t ReplayNameDate(const std::string& path);
// true = cannot read; out is left as it was. A pet room's file that says mode 4 (ShowTime,
// as they were written at first) comes back with mode 6.
bool ReadReplayBytes(const uint8_t* data, std::size_t size, uint32_t nameDate,
                     ReplayFileData* out);
// The file at path (GBK, resolved like the client's other files); true = cannot read.
bool ReadReplayFile(const char* path, ReplayFileData* out);
