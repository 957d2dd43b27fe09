/*
 * Turns a chart file into the board's list of notes for one difficulty, and turns that list into
 * entries of the held-note list. Load finds and reads the file; LoadFromMemory checks the bytes
 * against the header, unscrambles a copy and walks the records of the difficulty. Long notes are
 * paired there by lane, in file order, and AppendHeldNotes relies on the start serials this leaves
 * in the end notes. The functions share no state beyond the chart passed between them.
 */
#include "note/BoardChart.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/text/Gbk.h"
#include "system/Checksum.h"
#include "system/File.h"
#include "system/ZorException.h"

namespace {

constexpr const char* kBoardLoaderName = "Ctl2D::CCtlNotesShow::LoadNote";

[[noreturn]] void RaiseBoardCorrupt(const char* utf8Text) {
    ZOR_RAISE(kBoardLoaderName, "%s", plat::Gbk(utf8Text));
}

// Copies the bytes because a record may start at an offset that is not a multiple of four, where a
// direct uint32_t read would be undefined.
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

namespace boardchart {

bool Load(const char* songPath, const NoteHeader& header, uint32_t difficulty, float speed,
          BoardChart* out) {
    if (out == nullptr || songPath == nullptr) {
        return false;
    }
    const std::size_t length = strnlen(songPath, 256);
    if (length >= 256 || length < 2) {
        return false;
    }
    std::string path(songPath, length - 2);
    path += "gn";
    CDiskFile file;
    if (!file.OpenRead(path.c_str())) {
        return false;
    }
    const uint32_t size = file.GetSize();
    std::vector<uint8_t> bytes(size);
    // An empty file skips the read and is judged by the header check in LoadFromMemory.
    const bool read = size == 0 || file.Read(bytes.data(), size) == size;
    file.Close();
    if (!read) {
        return false;
    }
    return LoadFromMemory(bytes.data(), bytes.size(), header, difficulty, speed, out);
}

bool LoadFromMemory(const uint8_t* file, std::size_t size, const NoteHeader& header,
                    uint32_t difficulty, float speed, BoardChart* out) {
    if (out == nullptr || (file == nullptr && size != 0)) {
        return false;
    }
    *out = BoardChart{};
    if (header.GetSize() != uint64_t{size} + NoteHeader::kSize ||
        header.GetMagic() != NoteHeader::kMagic || header.GetVersion() != NoteHeader::kVersion) {
        RaiseBoardCorrupt("Note文件破损[0]!");
    }
    std::vector<uint8_t> payload(file, file + size);
    // The checksum covers the bytes as stored, so it has to be taken before they are unscrambled
    // in place.
    if (Crc32(payload.data(), static_cast<uint32_t>(payload.size())) != header.GetPayloadCrc()) {
        RaiseBoardCorrupt("Note文件破损[2]!");
    }
    UnscrambleBytes(header.GetPayloadSeed(), payload.data(), payload.data() + payload.size());
    if (payload.size() < sizeof(ChartInfo)) {
        return false;
    }
    ChartInfo info;
    std::memcpy(&info, payload.data(), sizeof(ChartInfo));
    if (std::tolower(static_cast<unsigned char>(info.tag[0])) != 'g' ||
        std::tolower(static_cast<unsigned char>(info.tag[1])) != 'n' || info.tag[2] != '\0') {
        RaiseBoardCorrupt("音乐文件读取错误!");
    }
    const uint32_t d = difficulty < chart::kDifficultyCount ? difficulty : 0;
    const uint32_t lastMeasure = info.lastMeasure[d];
    if (lastMeasure > kMaxLastMeasure) {
        return false;
    }

    // Records as the engine's reader bounds them.
    std::size_t pos = info.recordOffset[d];
    // Keeps pos within the payload, so that the unsigned payload.size() - pos below cannot wrap.
    if (pos > payload.size()) {
        return false;
    }
    std::vector<BoardNote> notes;
    int32_t serial = 0;
    // The open long note of each lane: index into notes, -1 none.
    int32_t open[4] = {-1, -1, -1, -1};
    for (uint32_t i = 0; i < info.recordCount[d]; ++i) {
        if (payload.size() - pos < 8) {
            return false;
        }
        const uint32_t measure = ReadU32(payload.data() + pos);
        const uint16_t track = static_cast<uint16_t>(payload[pos + 4] | payload[pos + 5] << 8);
        const uint16_t count = static_cast<uint16_t>(payload[pos + 6] | payload[pos + 7] << 8);
        pos += 8;
        // lastMeasure itself is a valid measure: 10 allows 0 to 10. A zero count must not get
        // through, as it divides the tick below.
        if (count == 0 || count > chart::kMaxSteps || measure > lastMeasure ||
            track >= chart::kTrackCount || (payload.size() - pos) / 4 < count) {
            return false;
        }
        const std::size_t words = pos;
        pos += std::size_t{count} * 4;
        // pos already stands at the next record, so a record of another track can simply be passed
        // over.
        if (track < chart::kFirstLaneTrack || track > 5) {
            continue;
        }
        const uint8_t lane = static_cast<uint8_t>(track - chart::kFirstLaneTrack);
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t word = ReadU32(payload.data() + words + 4 * j);
            if (word == 0) {
                continue;
            }
            BoardNote note;
            note.serial = serial++;
            note.word = word;
            note.lane = lane;
            note.measure = measure;
            note.tick = j * chart::kTicksPerMeasure / count;
            note.step = j;
            // Tick 24 gives 2, an eighth; 36 gives 3, a sixteenth; 48 gives 0, a quarter. Ticks in
            // between round down, so 20 counts as 1, a sixteenth.
            const uint32_t beat = (note.tick / 12) % 4;
            note.beat = beat == 0 ? 0 : beat == 2 ? 1 : 2;
            note.distance = speed * kUnitsPerTick * static_cast<float>(note.AbsoluteTick());
            if (note.Kind() == chart::kKindLongStart) {
                // The index this note gets when it is pushed below. A second start before an end
                // replaces the first, which then stays without an end.
                open[lane] = static_cast<int32_t>(notes.size());
            } else if (note.Kind() == chart::kKindLongEnd && open[lane] >= 0) {
                // The reference is used up before the push_back below, which may move the storage.
                // The open starts outlive a record, so a long note can end in a later measure.
                const BoardNote& start = notes[static_cast<std::size_t>(open[lane])];
                note.startSerial = start.serial;
                note.length = note.distance - start.distance;
                open[lane] = -1;
            }
            notes.push_back(note);
        }
    }
    out->info = info;
    out->notes = std::move(notes);
    return true;
}

void AppendHeldNotes(const BoardChart& chart, std::vector<HeldNote>* held) {
    if (held == nullptr) {
        return;
    }
    for (const BoardNote& note : chart.notes) {
        if (note.Kind() == chart::kKindLongStart) {
            // A second board over the same engine finds its long notes listed already.
            const bool listed =
                std::any_of(held->begin(), held->end(), [&](const HeldNote& entry) {
                    return entry.lane == static_cast<int8_t>(note.lane) &&
                           entry.startTick == note.AbsoluteTick();
                });
            if (listed) {
                continue;
            }
            HeldNote entry;
            entry.lane = static_cast<int8_t>(note.lane);
            entry.startWord = note.word;
            entry.measure = note.measure;
            entry.startTick = note.AbsoluteTick();
            // Stands until the matching end is met; a start without an end keeps a zero-length
            // entry.
            entry.endTick = note.AbsoluteTick();
            entry.state = HeldNote::WAITING;
            held->push_back(entry);
        } else if (note.Kind() == chart::kKindLongEnd && note.startSerial >= 0) {
            // The entry whose lane and start match this end's start gets its end tick.
            for (const BoardNote& start : chart.notes) {
                if (start.serial != note.startSerial) {
                    continue;
                }
                // The start came earlier in the chart than its end, so its entry is already in the
                // list by now.
                for (HeldNote& entry : *held) {
                    if (entry.lane == static_cast<int8_t>(note.lane) &&
                        entry.startTick == start.AbsoluteTick()) {
                        entry.endTick = note.AbsoluteTick();
                    }
                }
                break;
            }
        }
    }
}

} // namespace boardchart
