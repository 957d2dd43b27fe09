/*
 * Loads a rhythm-game chart into memory and checks it on the way. The playing loaders and the
 * tutorial loaders differ in where the 84-byte header comes from and in how they report
 * corruption, but both verify and descramble a copy of the payload and hand it to LoadPayload.
 * That copies the info block, sizes the measure tables, lets ReadRecords fill them through a
 * bounded Reader, then runs the passes for the play mode. A load starts by wiping the previous
 * chart, and m_loaded is set as the last step, so a refused chart does not count as loaded.
 */
#include "note/NoteFile.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "data/RoomMgr.h"
#include "platform/text/Gbk.h"
#include "system/Checksum.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/ZorException.h"

namespace {

constexpr const char* kLoaderName = "CNewNote::LoadNote";
// Length of the song record that stands before the payload in a newGn file; the playing loader
// skips it.
constexpr std::size_t kSongRecordSize = 756;

// Does not return, so callers need no return after it. The text goes in as an argument of "%s", so
// it is never parsed as a format.
[[noreturn]] void RaiseCorrupt(const char* utf8Text) {
    ZOR_RAISE(kLoaderName, "%s", plat::Gbk(utf8Text));
}

// The chart's path: the song path without its last two characters, then the suffix.
bool BuildChartPath(const char* songPath, const char* suffix, char (&out)[256]) {
    if (!songPath) {
        return false;
    }
    // The scan stops at 256 characters, so a path that long is refused and not cut short.
    const std::size_t length = strnlen(songPath, 256);
    if (length >= 256 || length < 2) {
        return false;
    }
    const std::size_t stem = length - 2;
    const std::size_t suffixLength = std::strlen(suffix);
    // One byte must stay free for the terminator. A 255-character path has a stem of 253: with
    // "gn" it makes 255 and fits, with "newGn" it makes 258 and is refused.
    if (stem + suffixLength >= sizeof(out)) {
        return false;
    }
    std::memcpy(out, songPath, stem);
    // The extra byte copies the suffix's terminating zero.
    std::memcpy(out + stem, suffix, suffixLength + 1);
    return true;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    CDiskFile file;
    if (!file.OpenRead(path)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    out.resize(size);
    // An empty file counts as read. The size test comes first because data() of an empty vector
    // may be null.
    const bool ok = size == 0 || file.Read(out.data(), size) == size;
    file.Close();
    return ok;
}

// The unsigned char casts keep tolower defined for bytes above 127. The third byte must be zero,
// so a longer tag that starts with "gn" fails.
bool TagIsGn(const ChartInfo& info) {
    return std::tolower(static_cast<unsigned char>(info.tag[0])) == 'g' &&
           std::tolower(static_cast<unsigned char>(info.tag[1])) == 'n' && info.tag[2] == '\0';
}

// These sub-modes play from the newGn file, which carries a song record before its payload.
bool IsNewGnMode(uint8_t subMode) {
    return subMode == 3 || subMode == 4;
}

} // namespace

// Bounded reading of the descrambled payload: any read past its end fails the load.
struct CNoteChart::Reader {
    // Borrowed from the payload vector, which must outlive the reader.
    const uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool Seek(std::size_t at) {
        // Seeking exactly to the end is allowed; the next read then fails. Refusing anything
        // beyond it keeps pos <= size, which Have depends on.
        if (at > size) {
            return false;
        }
        pos = at;
        return true;
    }
    // Written as a subtraction because pos + n could wrap for a huge n, while size - pos cannot go
    // below zero.
    bool Have(std::size_t n) const { return n <= size - pos; }
    bool U16(uint16_t& v) {
        if (!Have(2)) {
            return false;
        }
        // Low byte first: 0x34 0x12 reads as 0x1234.
        v = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Have(4)) {
            return false;
        }
        // memcpy, because pos need not be aligned for a 32-bit load.
        std::memcpy(&v, data + pos, 4);
        pos += 4;
        return true;
    }
};

ChartLoadParams ChartLoadParams::FromRoom(uint32_t difficulty) {
    ChartLoadParams p;
    p.difficulty = difficulty;
    // Without a room the defaults stay: sub-mode and room mode 0, which trigger none of
    // LoadPayload's extra passes.
    if (g_pRoomMgr) {
        p.subMode = g_pRoomMgr->subMode;
        p.roomMode = g_pRoomMgr->mode;
        p.markWindowCount = g_pRoomMgr->markWindowCount;
        p.petMarkCount = g_pRoomMgr->petMarkCount;
    }
    return p;
}

bool NoteRecord::Allocate() {
    if (stepCount == 0 || stepCount > chart::kMaxSteps) {
        return false;
    }
    words.assign(stepCount, 0);
    // Tracks 0 and 1 hold measure length and tempo, not notes, so they get no marks and MarkAt
    // reads 0 for them.
    if (track >= chart::kFirstLaneTrack) {
        marks.assign(stepCount, 0);
    } else {
        marks.clear();
    }
    return true;
}

bool NoteRecord::Init(uint32_t measureIndex, uint16_t trackNumber, uint16_t steps) {
    measure = measureIndex;
    track = trackNumber;
    stepCount = steps;
    // Allocate replaces just the vectors, so the fixed arrays are cleared here. This happens even
    // when Allocate then refuses the step count.
    serials.fill(0);
    values.fill(0);
    longFlags.fill(0);
    return Allocate();
}

// Returns the chart to its unloaded state. m_path, m_difficulty, m_highestLaneTrack and the
// milestones keep their values until a later load overwrites them.
void CNoteChart::ResetData() {
    m_loaded = false;
    m_info = ChartInfo{};
    m_highestTrack = 0;
    m_firstMeasure = -1;
    m_lastRecordMeasure = -1;
    m_serialCount = 0;
    m_table.clear();
    m_laneCopies.clear();
    // Zeroed in place and not cleared: NoteFlags checks serials against kMaxSerials, so the table
    // must keep its full size.
    for (auto& flags : m_noteFlags) {
        flags.fill(0);
    }
    m_tickMap.clear();
    m_picks.clear();
    m_candidates.clear();
    m_pickCount = 0;
    m_picksApplied = false;
    std::memset(laneFirstWord, 0, sizeof(laneFirstWord));
}

void CNoteChart::Unload() {
    ResetData();
}

bool CNoteChart::LoadPlaying(const char* songPath, NoteHeader* header,
                             const ChartLoadParams& params) {
    // Done before the path is built, so that a bad path or a missing file does not leave the
    // previous chart in place.
    ResetData();
    const bool newGn = IsNewGnMode(params.subMode);
    if (!BuildChartPath(songPath, newGn ? "newGn" : "gn", m_path)) {
        return false;
    }
    std::vector<uint8_t> file;
    if (!ReadWholeFile(m_path, file)) {
        ZOR_LOG(LOG_WARNING, kLoaderName, "chart %s not found", m_path);
        return false;
    }
    return LoadPlayingFromMemory(file.data(), file.size(), newGn, header, params);
}

bool CNoteChart::LoadPlayingFromMemory(const uint8_t* file, std::size_t size, bool newGn,
                                       NoteHeader* header, const ChartLoadParams& params) {
    ResetData();
    if (!header || (!file && size != 0)) {
        return false;
    }
    // Sizes in 64 bits: a wrapped sum must not pass the check.
    const uint64_t want =
        newGn ? (size >= kSongRecordSize ? uint64_t{size} - kSongRecordSize + 84 : ~uint64_t{0})
              : uint64_t{size} + 84;
    // The header's size counts itself plus the payload, without the song record: a newGn file of
    // 1756 bytes must state 1756 - 756 + 84 = 1084. A newGn file shorter than the record gets an
    // all-ones 64-bit value, which a 32-bit size can never equal.
    if (header->GetSize() != want || header->GetMagic() != NoteHeader::kMagic ||
        header->GetVersion() != NoteHeader::kVersion) {
        RaiseCorrupt("Note文件破损[0]!");
    }
    const std::size_t payloadOffset = newGn ? kSongRecordSize : 0;
    // Descrambling works on this copy, so the caller's file stays as it was. The size check above
    // has already ruled out an offset beyond the end.
    std::vector<uint8_t> payload(file + payloadOffset, file + size);

    uint8_t* block = header->bytes + NoteHeader::kBlockOffset;
    // The CRC is taken over the scrambled bytes, so it must come before UnscrambleBytes rewrites
    // them.
    if (Crc32(block, NoteHeader::kBlockCrcEnd - NoteHeader::kBlockOffset) !=
        header->GetHeaderCrc()) {
        RaiseCorrupt("Note文件破损[1]!");
    }
    UnscrambleBytes(header->GetHeaderSeed(), block, header->bytes + NoteHeader::kSize);
    // The payload's CRC and seed lie inside the header block and can be read only now that it is
    // descrambled. This CRC, too, covers scrambled bytes.
    if (Crc32(payload.data(), static_cast<uint32_t>(payload.size())) != header->GetPayloadCrc()) {
        RaiseCorrupt("Note文件破损[2]!");
    }
    UnscrambleBytes(header->GetPayloadSeed(), payload.data(), payload.data() + payload.size());
    return LoadPayload(payload, params, true);
}

bool CNoteChart::LoadTutorial(const char* songPath, const ChartLoadParams& params) {
    ResetData();
    // The tutorial uses the "gn" file whatever the sub-mode.
    if (!BuildChartPath(songPath, "gn", m_path)) {
        return false;
    }
    std::vector<uint8_t> file;
    if (!ReadWholeFile(m_path, file)) {
        return false;
    }
    return LoadTutorialFromMemory(file.data(), file.size(), params);
}

bool CNoteChart::LoadTutorialFromMemory(const uint8_t* file, std::size_t size,
                                        const ChartLoadParams& params) {
    ResetData();
    if (!file || size < NoteHeader::kSize) {
        return false;
    }
    NoteHeader header;
    // The header is descrambled in this local copy; the file buffer is const and stays unchanged.
    std::memcpy(header.bytes, file, NoteHeader::kSize);
    // The header is part of the file here, so its stated size is simply the file's size.
    if (header.GetSize() != size || header.GetMagic() != NoteHeader::kMagic ||
        header.GetVersion() != NoteHeader::kVersion) {
        return false;
    }
    std::vector<uint8_t> payload(file + NoteHeader::kSize, file + size);
    uint8_t* block = header.bytes + NoteHeader::kBlockOffset;
    if (Crc32(block, NoteHeader::kBlockCrcEnd - NoteHeader::kBlockOffset) !=
        header.GetHeaderCrc()) {
        return false;
    }
    UnscrambleBytes(header.GetHeaderSeed(), block, header.bytes + NoteHeader::kSize);
    if (Crc32(payload.data(), static_cast<uint32_t>(payload.size())) != header.GetPayloadCrc()) {
        return false;
    }
    UnscrambleBytes(header.GetPayloadSeed(), payload.data(), payload.data() + payload.size());
    return LoadPayload(payload, params, false);
}

// Shared end of both loaders, working on plain bytes. With playing false the room's item and pet
// marks are left out, while the passes chosen by sub-mode still run.
bool CNoteChart::LoadPayload(const std::vector<uint8_t>& payload, const ChartLoadParams& params,
                             bool playing) {
    Reader reader{payload.data(), payload.size()};
    if (!reader.Have(sizeof(ChartInfo))) {
        ZOR_LOG(LOG_WARNING, kLoaderName, "chart payload shorter than its info block");
        return false;
    }
    std::memcpy(&m_info, reader.data, sizeof(ChartInfo));
    if (!TagIsGn(m_info)) {
        // Cleared first because RaiseCorrupt does not come back.
        m_info = ChartInfo{};
        RaiseCorrupt("音乐文件读取错误!");
    }
    // The clock runs on the tempo: a chart must start with a usable one.
    if (!std::isfinite(m_info.tempo) || m_info.tempo <= 0.0f) {
        ZOR_LOG(LOG_WARNING, kLoaderName, "chart refused: no usable start tempo");
        m_info = ChartInfo{};
        return false;
    }
    // The difficulty is tested first because it indexes the three-entry arrays in the second test.
    // lastMeasure is inclusive, so a chart may have up to 501 measures.
    if (params.difficulty >= chart::kDifficultyCount ||
        m_info.lastMeasure[params.difficulty] > chart::kMaxLastMeasure) {
        return false;
    }
    m_difficulty = params.difficulty;
    m_highestLaneTrack = chart::HighestLaneTrackFor(params.subMode);
    // A last measure of 99 gives 100 measures, so 3400 track slots and 700 lane copies, all null
    // until a record arrives.
    const std::size_t measures = std::size_t{m_info.lastMeasure[m_difficulty]} + 1;
    m_table.resize(measures * chart::kTrackCount);
    m_laneCopies.resize(measures * chart::kLaneCount);

    // A bad record may turn up after others were stored, so the half-filled tables are thrown
    // away.
    if (!ReadRecords(reader, params, playing)) {
        const uint32_t difficulty = m_difficulty;
        ResetData();
        m_difficulty = difficulty;
        return false;
    }

    // The passes below wait until ReadRecords has stored the whole chart.
    if (params.subMode == 3) {
        MoveUpPass();
    }
    if (playing && params.roomMode == 5) {
        MarkWindows(params.markWindowCount);
    }
    if (playing && params.roomMode == 6) {
        MarkRandom(params.petMarkCount);
    }
    if (params.subMode == 2) {
        BuildTickMap(m_difficulty);
    }
    // Runs 50, 100 and so on up to 400 * 50 = 20000, which fits 16 bits.
    for (uint32_t i = 0; i < chart::kMilestoneCount; ++i) {
        milestones[i] = static_cast<uint16_t>((i + 1) * 50);
    }
    m_loaded = true;
    return true;
}

bool CNoteChart::ReadRecords(Reader& reader, const ChartLoadParams& params, bool playing) {
    const uint32_t d = m_difficulty;
    if (!reader.Seek(m_info.recordOffset[d])) {
        ZOR_LOG(LOG_WARNING, kLoaderName, "chart records start outside the payload");
        return false;
    }
    const uint32_t lastMeasure = m_info.lastMeasure[d];
    bool first = true;
    // A record is a 32-bit measure, a 16-bit track, a 16-bit step count and then one 32-bit word
    // per step.
    for (uint32_t i = 0; i < m_info.recordCount[d]; ++i) {
        uint32_t measure = 0;
        uint16_t track = 0;
        uint16_t steps = 0;
        if (!reader.U32(measure) || !reader.U16(track) || !reader.U16(steps)) {
            ZOR_LOG(LOG_WARNING, kLoaderName, "chart record %u outside the payload", i);
            return false;
        }
        // These limits keep the table indexes below in range and the steps within NoteRecord's
        // 192-entry arrays.
        if (steps > chart::kMaxSteps || measure > lastMeasure || track >= chart::kTrackCount) {
            ZOR_LOG(LOG_WARNING, kLoaderName,
                    "chart record %u refused: measure %u, track %u, %u steps", i, measure,
                    static_cast<unsigned>(track), static_cast<unsigned>(steps));
            return false;
        }
        // Checks the whole word block at once, so the U32 calls that fill the record cannot fail
        // and their results are not tested.
        if (!reader.Have(std::size_t{steps} * 4)) {
            ZOR_LOG(LOG_WARNING, kLoaderName, "chart record %u outside the payload", i);
            return false;
        }
        if (steps == 0) {
            // No words follow such a record, so the reader already stands at the next one. It does
            // not count towards the first or last measure.
            continue; // an empty track of a measure: nothing to play
        }
        auto record = std::make_unique<NoteRecord>();
        record->Init(measure, track, steps);
        for (uint32_t s = 0; s < steps; ++s) {
            reader.U32(record->words[s]);
        }
        // A second loop, so all words of the record are in place before PrepareWord gets the
        // first.
        for (uint32_t s = 0; s < steps; ++s) {
            PrepareWord(*record, s, params, playing);
        }

        // First in file order, which need not be the lowest measure; the last measure below is a
        // true maximum.
        if (first) {
            m_firstMeasure = static_cast<int32_t>(measure);
            first = false;
        }
        if (static_cast<int32_t>(measure) > m_lastRecordMeasure) {
            m_lastRecordMeasure = static_cast<int32_t>(measure);
        }
        if (track > m_highestTrack) {
            m_highestTrack = track;
        }
        if (track >= chart::kFirstLaneTrack && track < chart::kFirstLaneTrack + chart::kLaneCount) {
            const uint32_t lane = track - chart::kFirstLaneTrack;
            auto& copy = m_laneCopies[std::size_t{measure} * chart::kLaneCount + lane];
            // The copy has the record's step count but zeroed words, and its track field holds the
            // lane, 0-6. A repeated record for the same measure and lane keeps the existing copy.
            if (!copy) {
                copy = std::make_unique<NoteRecord>();
                copy->Init(measure, static_cast<uint16_t>(lane), steps);
            }
            // Zero means no word found yet, so a lane whose records were all zeros so far is
            // searched again. The words have already been through PrepareWord.
            if (laneFirstWord[lane] == 0) {
                for (uint32_t word : record->words) {
                    if (word != 0) {
                        laneFirstWord[lane] = word;
                        break;
                    }
                }
            }
        }
        // Must stay last, since the move empties record. Measure 3, track 5 goes to slot 3 * 34 +
        // 5 = 107; a later record for the same slot replaces the earlier one.
        m_table[std::size_t{measure} * chart::kTrackCount + track] = std::move(record);
    }
    return true;
}

const TickMapEntry* CNoteChart::FindTick(uint32_t tick) const {
    const auto it = m_tickMap.find(tick);
    return it == m_tickMap.end() ? nullptr : &it->second;
}

bool CNoteChart::IsMirrored(uint32_t measure, uint32_t tick, uint32_t track) const {
    // Track 8 reads v[16], the last of the entry's 17 values, so a higher track would run past it.
    if (track < chart::kFirstLaneTrack || track > 8) {
        return false;
    }
    // The map is keyed by absolute tick: measure 2, tick 48 is 2 * 192 + 48 = 432.
    const TickMapEntry* e = FindTick(measure * chart::kTicksPerMeasure + tick);
    return e && e->v[8 + track] == 16;
}
