// The chart loaders. The first input byte picks the form of the rest:
//   bit 7 set: a plain payload, scrambled and given a matching header here, so that
//              mutations reach the records;
//   bit 7 clear: the raw form: an 84-byte header and the chart file (playing loaders), or
//              the chart file alone (tutorial).
// Bits 0-1 the loader (0 "gn", 1 MoveUp, 2 drum, 3 tutorial), bits 2-3 the play sub-mode of
// a "gn" chart (0, 1 normal, 2 mirror), bits 4-5 the room mode (5 or 6 mark notes), bit 6
// difficulty 1 instead of 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "note/NoteFile.h"
#include "system/Checksum.h"
#include "system/Random.h"
#include "system/ZorException.h"

namespace {

constexpr std::size_t kSongRecordSize = 756;

// Header and file around a plain payload, as the chart tools write them.
void Wrap(std::vector<uint8_t>& payload, bool newGn, bool tutorial, NoteHeader& header,
          std::vector<uint8_t>& file) {
    const uint32_t multiplier = GetScrambleMultiplier();
    const uint32_t headerSeed = 0x1234567u;
    const uint32_t payloadSeed = 0x7654321u;
    ScrambleBytes(payloadSeed, payload.data(), payload.data() + payload.size(), multiplier);
    header = NoteHeader();
    header.Set(NoteHeader::kMagicOffset, NoteHeader::kMagic);
    header.Set(NoteHeader::kVersionOffset, NoteHeader::kVersion);
    header.Set(NoteHeader::kSizeOffset, static_cast<uint32_t>(payload.size() + 84));
    header.Set(NoteHeader::kHeaderSeedOffset, headerSeed);
    header.Set(NoteHeader::kPayloadSeedOffset, payloadSeed);
    header.Set(NoteHeader::kPayloadCrcOffset,
               Crc32(payload.data(), static_cast<uint32_t>(payload.size())));
    uint8_t* block = header.bytes + NoteHeader::kBlockOffset;
    ScrambleBytes(headerSeed, block, header.bytes + NoteHeader::kSize, multiplier);
    header.Set(NoteHeader::kHeaderCrcOffset, Crc32(block, 32));
    file.clear();
    if (newGn) {
        file.resize(kSongRecordSize, 0);
    }
    if (tutorial) {
        file.assign(header.bytes, header.bytes + NoteHeader::kSize);
    }
    file.insert(file.end(), payload.begin(), payload.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t options = data[0];
    const int loader = options & 3;
    const bool tutorial = loader == 3;
    const bool newGn = loader == 1 || loader == 2;
    ChartLoadParams params;
    params.subMode = loader == 1 ? 3 : loader == 2 ? 4 : static_cast<uint8_t>((options >> 2) & 3);
    static constexpr uint8_t kRoomModes[4] = {0, 5, 6, 1};
    params.roomMode = kRoomModes[(options >> 4) & 3];
    params.markWindowCount = 3;
    params.petMarkCount = 4;
    params.difficulty = (options >> 6) & 1;

    NoteHeader header;
    std::vector<uint8_t> file;
    if (options & 0x80) {
        std::vector<uint8_t> payload(data + 1, data + size);
        Wrap(payload, newGn, tutorial, header, file);
    } else if (tutorial) {
        file.assign(data + 1, data + size);
    } else {
        if (size < 1 + NoteHeader::kSize) {
            return 0;
        }
        std::memcpy(header.bytes, data + 1, NoteHeader::kSize);
        file.assign(data + 1 + NoteHeader::kSize, data + size);
    }

    GameRandom() = NewGameRandom();
    CNoteChart chart;
    try {
        const bool loaded =
            tutorial
                ? chart.LoadTutorialFromMemory(file.data(), file.size(), params)
                : chart.LoadPlayingFromMemory(file.data(), file.size(), newGn, &header, params);
        if (loaded) {
            // Read every stored step back by its tick, as the engine looks notes up.
            uint32_t sum = chart.GetEndTick();
            for (std::size_t slot = 0; slot < chart.SlotCount(); ++slot) {
                const NoteRecord* r = chart.RecordAt(slot);
                for (uint32_t step = 0; r && step < r->stepCount; ++step) {
                    const uint32_t tick =
                        r->measure * chart::kTicksPerMeasure + r->TickOfStep(step);
                    sum += chart.WordAtTick(tick, r->track) + r->MarkAt(static_cast<int>(step));
                }
            }
            chart.ApplyMirrorPicks();
            for (const MirrorCandidate& pick : chart.MirrorPicks()) {
                sum += chart.IsMirrored(pick.measure, pick.tick, pick.track) ? 1 : 0;
            }
            volatile uint32_t sink = sum;
            (void)sink;
        }
    } catch (const CZorException&) {
    }
    return 0;
}
