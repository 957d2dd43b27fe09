// Chart files: the 84-byte chart header, the ChartInfo block, note records and the loaded
// chart with its per-measure track table, lane copies, note serials, marks and the mirror
// mode's tick map. The note engine owns one CNoteChart and plays from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace chart {

constexpr uint32_t kTicksPerMeasure = 192;
constexpr uint32_t kTrackCount = 34; // table slots per measure; tracks 0-33
constexpr uint32_t kLaneCount = 7;   // lanes 0-6 = tracks 2-8
constexpr uint32_t kFirstLaneTrack = 2;
constexpr uint32_t kMaxSteps = 192;
constexpr uint32_t kMaxLastMeasure = 500;
constexpr uint32_t kMaxSerials = 3000; // per-note flag table entries
constexpr uint32_t kMaxMirrorPicks = 60;
constexpr uint32_t kMilestoneCount = 400;
constexpr uint32_t kDifficultyCount = 3;

constexpr uint32_t kTrackMeasureLength = 0;
constexpr uint32_t kTrackTempo = 1;

// Highest lane track by play sub-mode (3 = MoveUp has seven lanes).
constexpr uint8_t HighestLaneTrackFor(uint8_t subMode) {
    return subMode == 3 ? 8 : 5;
}

// Note words of lane and key-sound tracks.
constexpr uint32_t kValueReady = 1000;
constexpr uint32_t kValueMarker = 998;
enum NoteKind : uint32_t { kKindTap = 0, kKindTap1 = 1, kKindLongStart = 2, kKindLongEnd = 3 };
constexpr uint32_t WordValue(uint32_t word) {
    return word & 0xFFF;
}
constexpr uint32_t WordParamA(uint32_t word) {
    return (word >> 16) & 0xF;
}
constexpr uint32_t WordParamB(uint32_t word) {
    return (word >> 20) & 0xF;
}
constexpr uint32_t WordKind(uint32_t word) {
    return (word >> 24) & 3;
}
constexpr bool WordIsEvent(uint32_t word) {
    return (word >> 26) & 1;
}

// Per-note flag bytes (indexed by note serial).
enum NoteFlagByte : int { kFlagMasked = 1, kFlagMaskedUsed = 2, kFlagMarked = 3 };

} // namespace chart

// The 84-byte chart header. The server sends it with the song choice (the room model keeps
// it); the tutorial's chart carries it at its head. Bytes 32-83 are scrambled until the
// loader descrambles them in place.
struct NoteHeader {
    static constexpr std::size_t kSize = 84;
    static constexpr uint32_t kMagic = 0x6D726F7A; // "zorm" read as a little-endian u32
    static constexpr uint32_t kVersion = 1;
    static constexpr std::size_t kMagicOffset = 0;
    static constexpr std::size_t kVersionOffset = 4;
    static constexpr std::size_t kSizeOffset = 8;
    static constexpr std::size_t kHeaderSeedOffset = 12;
    static constexpr std::size_t kHeaderCrcOffset = 16;
    static constexpr std::size_t kBlockOffset = 32; // scrambled block, to the end
    static constexpr std::size_t kBlockCrcEnd = 64; // the header CRC covers 32-63
    static constexpr std::size_t kPayloadSeedOffset = 36;
    static constexpr std::size_t kPayloadCrcOffset = 40;

    uint8_t bytes[kSize] = {};

    uint32_t GetMagic() const { return Get(kMagicOffset); }
    uint32_t GetVersion() const { return Get(kVersionOffset); }
    uint32_t GetSize() const { return Get(kSizeOffset); }
    uint32_t GetHeaderSeed() const { return Get(kHeaderSeedOffset); }
    uint32_t GetHeaderCrc() const { return Get(kHeaderCrcOffset); }
    // Plain only after the block was descrambled.
    uint32_t GetPayloadSeed() const { return Get(kPayloadSeedOffset); }
    uint32_t GetPayloadCrc() const { return Get(kPayloadCrcOffset); }

    uint32_t Get(std::size_t offset) const {
        uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    void Set(std::size_t offset, uint32_t v) { std::memcpy(bytes + offset, &v, 4); }
};
static_assert(sizeof(NoteHeader) == NoteHeader::kSize);

// The 300-byte block at the start of a chart payload.
struct ChartInfo {
    uint32_t unknown0;
    char tag[4]; // "gn", zero-terminated, any case
    float unused8;
    uint32_t unknown12;
    float tempo; // beats per minute at the start
    uint8_t unknown20[20];
    uint32_t noteCount[chart::kDifficultyCount];
    uint32_t lastMeasure[chart::kDifficultyCount];
    uint32_t recordCount[chart::kDifficultyCount];
    uint8_t unknown76[196];
    uint32_t levelLength[chart::kDifficultyCount];
    uint32_t recordOffset[chart::kDifficultyCount]; // from the start of the payload
    uint32_t unknown296;
};
static_assert(sizeof(ChartInfo) == 300);

// One track of one measure. The measure's 192 ticks are divided into stepCount steps of
// 192 / stepCount ticks; word i stands at tick i * (192 / stepCount).
struct NoteRecord {
    uint32_t measure = 0;
    uint16_t track = 0;
    uint16_t stepCount = 0;
    std::array<int32_t, chart::kMaxSteps> serials{};   // note serial per step
    std::vector<int32_t> marks;                        // per step, tracks 2 and above only
    std::array<int32_t, chart::kMaxSteps> values{};    // drum value per step
    std::array<int32_t, chart::kMaxSteps> longFlags{}; // drum long-start flag per step
    std::vector<uint32_t> words;                       // stepCount words

    // Allocates stepCount zeroed words (and marks for tracks 2 and above), replacing
    // earlier arrays. Fails, allocating nothing, when stepCount is 0 or above 192.
    bool Allocate();
    // Stores the three values, clears the per-step arrays, then Allocate.
    bool Init(uint32_t measure, uint16_t track, uint16_t stepCount);

    uint32_t TicksPerStep() const { return stepCount ? chart::kTicksPerMeasure / stepCount : 0; }
    uint32_t TickOfStep(uint32_t step) const { return step * TicksPerStep(); }
    // The step standing at tick s of the measure, or -1 when no step does.
    int StepAt(uint32_t s) const {
        const uint32_t per = TicksPerStep();
        if (per == 0 || words.empty() || s % per != 0 || s / per >= words.size()) {
            return -1;
        }
        return static_cast<int>(s / per);
    }
    // The word at tick s, 0 when no step stands there.
    uint32_t WordAt(uint32_t s) const {
        const int step = StepAt(s);
        return step < 0 ? 0 : words[step];
    }
    // The mark at a step, 0 when the record has none.
    int32_t MarkAt(int step) const {
        return step >= 0 && static_cast<std::size_t>(step) < marks.size() ? marks[step] : 0;
    }
};

// Mirror mode (sub-mode 2): one entry per absolute tick that holds a lane note.
// [0] measure, [1] tick in measure, [2] chord value, [1 + t] for lane track t: the serial,
// 800 long start, 900 long end; [8 + t] for lane track t: 16 when mirrored.
struct TickMapEntry {
    std::array<int32_t, 17> v{};
};

// A note that may be moved to the mirrored lane.
struct MirrorCandidate {
    int32_t serial = 0;
    uint32_t measure = 0;
    uint32_t tick = 0; // in measure
    uint32_t track = 0;
};

// What the loader reads from the room and the engine. FromRoom fills the room's values.
struct ChartLoadParams {
    uint32_t difficulty = 0; // 0-2
    uint8_t subMode = 0;     // 2 mirror, 3 MoveUp, 4 drum
    uint8_t roomMode = 0;    // 5 item battle, 6 pet
    uint32_t markWindowCount = 0;
    int32_t petMarkCount = 0;

    static ChartLoadParams FromRoom(uint32_t difficulty);
};

// A loaded chart. Tables are bounds-checked: a chart that failed to load, or a slot outside
// the chart, reads as "no record".
class CNoteChart {
public:
    CNoteChart() = default;
    ~CNoteChart() = default;
    CNoteChart(const CNoteChart&) = delete;
    CNoteChart& operator=(const CNoteChart&) = delete;

    // Playing loader: songPath is the song's path (its last two characters are replaced by
    // "gn", or by "newGn" in sub-modes 3 and 4). header is descrambled in place.
    // False for a missing file, a path of 256 characters or more, or bad records; raises
    // "Note文件破损[0]!" .. "[2]!" and "音乐文件读取错误!" for corrupt files.
    bool LoadPlaying(const char* songPath, NoteHeader* header, const ChartLoadParams& params);
    // The same on a file already in memory (newGn: a song record before the payload).
    bool LoadPlayingFromMemory(const uint8_t* file, std::size_t size, bool newGn,
                               NoteHeader* header, const ChartLoadParams& params);
    // Tutorial loader: the header is the chart file's first 84 bytes; failures return false
    // without a message, except a bad tag, which raises "音乐文件读取错误!".
    bool LoadTutorial(const char* songPath, const ChartLoadParams& params);
    bool LoadTutorialFromMemory(const uint8_t* file, std::size_t size,
                                const ChartLoadParams& params);

    // Destroys every record and lane copy and forgets the chart.
    void Unload();
    bool IsLoaded() const { return m_loaded; }

    // Table access.
    std::size_t SlotCount() const { return m_table.size(); }
    uint32_t MeasureCount() const {
        return static_cast<uint32_t>(m_table.size() / chart::kTrackCount);
    }
    NoteRecord* RecordAt(std::size_t slot) const {
        return slot < m_table.size() ? m_table[slot].get() : nullptr;
    }
    NoteRecord* Record(uint32_t measure, uint32_t track) const {
        return track < chart::kTrackCount
                   ? RecordAt(static_cast<std::size_t>(measure) * chart::kTrackCount + track)
                   : nullptr;
    }
    // The record whose words receive the grades given to a lane's notes (drawing).
    NoteRecord* LaneCopy(uint32_t measure, uint32_t lane) const {
        const std::size_t i = static_cast<std::size_t>(measure) * chart::kLaneCount + lane;
        return lane < chart::kLaneCount && i < m_laneCopies.size() ? m_laneCopies[i].get()
                                                                   : nullptr;
    }
    // The word at absolute tick T on a track, 0 when none.
    uint32_t WordAtTick(uint32_t tick, uint32_t track) const {
        const NoteRecord* r = Record(tick / chart::kTicksPerMeasure, track);
        return r ? r->WordAt(tick % chart::kTicksPerMeasure) : 0;
    }

    const ChartInfo& Info() const { return m_info; }
    uint32_t GetDifficulty() const { return m_difficulty; }
    uint32_t GetNoteCount() const { return m_info.noteCount[m_difficulty]; }
    uint32_t GetLastMeasure() const { return m_info.lastMeasure[m_difficulty]; }
    uint32_t GetLevelLength() const { return m_info.levelLength[m_difficulty]; }
    float GetStartTempo() const { return m_info.tempo; }
    // (last measure + 1) x 192 of a loaded chart, 0 otherwise.
    uint32_t GetEndTick() const { return m_loaded ? MeasureCount() * chart::kTicksPerMeasure : 0; }
    uint32_t GetHighestTrack() const { return m_highestTrack; }
    uint8_t GetHighestLaneTrack() const { return m_highestLaneTrack; }
    int32_t GetFirstMeasure() const { return m_firstMeasure; }
    int32_t GetLastRecordMeasure() const { return m_lastRecordMeasure; }
    uint32_t GetSerialCount() const { return m_serialCount; }
    const char* GetPath() const { return m_path; }

    // The first note word of each lane (the engine then keeps the last queued word here).
    uint32_t laneFirstWord[chart::kLaneCount] = {};
    // (i + 1) x 50, filled by every successful load.
    uint16_t milestones[chart::kMilestoneCount] = {};

    // The four flag bytes of a note serial; null for serials outside the table.
    uint8_t* NoteFlags(int32_t serial) {
        return serial >= 0 && static_cast<uint32_t>(serial) < chart::kMaxSerials
                   ? m_noteFlags[serial].data()
                   : nullptr;
    }
    bool IsMarked(int32_t serial) const {
        return serial >= 0 && static_cast<uint32_t>(serial) < chart::kMaxSerials &&
               m_noteFlags[serial][chart::kFlagMarked] != 0;
    }

    // Mirror mode.
    const std::unordered_map<uint32_t, TickMapEntry>& TickMap() const { return m_tickMap; }
    // The entry at an absolute tick, null when none.
    const TickMapEntry* FindTick(uint32_t tick) const;
    const std::vector<MirrorCandidate>& MirrorPicks() const { return m_picks; }
    uint32_t GetPickCount() const { return m_pickCount; }
    // The picks as the tick map exchange carries them: kMaxMirrorPicks serials, 0xFFFF
    // after the last.
    std::array<uint16_t, chart::kMaxMirrorPicks> MirrorPickWords() const;
    // The picks another player's chart drew: each serial naming a candidate becomes a pick
    // (others are skipped); nothing once the picks are applied.
    void SetMirrorPickWords(const std::array<uint16_t, chart::kMaxMirrorPicks>& words);
    // Marks the picked notes mirrored; once per load (the engine's first update).
    void ApplyMirrorPicks();
    bool MirrorPicksApplied() const { return m_picksApplied; }
    // True when the note at (measure, tick in measure, lane track) goes to the mirrored lane.
    bool IsMirrored(uint32_t measure, uint32_t tick, uint32_t track) const;
    // Lanes 0 and 3 swap, 1 and 2 swap; 4-6 stay.
    static uint32_t MirroredLane(uint32_t lane) { return lane < 4 ? 3 - lane : lane; }

private:
    struct Reader;
    bool LoadPayload(const std::vector<uint8_t>& payload, const ChartLoadParams& params,
                     bool playing);
    bool ReadRecords(Reader& reader, const ChartLoadParams& params, bool playing);
    void PrepareWord(NoteRecord& record, uint32_t step, const ChartLoadParams& params,
                     bool playing);
    int32_t NextSerial() { return static_cast<int32_t>(m_serialCount++); }
    void MoveUpPass();
    void MarkWindows(uint32_t windowCount);
    void MarkRandom(int32_t markCount);
    void BuildTickMap(uint32_t difficulty);
    void ResetData();

    bool m_loaded = false;
    char m_path[256] = {};
    ChartInfo m_info{};
    uint32_t m_difficulty = 0;
    uint8_t m_highestLaneTrack = 5;
    uint32_t m_highestTrack = 0;
    int32_t m_firstMeasure = -1;
    int32_t m_lastRecordMeasure = -1;
    uint32_t m_serialCount = 0;
    std::vector<std::unique_ptr<NoteRecord>> m_table;      // measure x 34 + track
    std::vector<std::unique_ptr<NoteRecord>> m_laneCopies; // measure x 7 + lane
    std::vector<std::array<uint8_t, 4>> m_noteFlags =
        std::vector<std::array<uint8_t, 4>>(chart::kMaxSerials);
    std::unordered_map<uint32_t, TickMapEntry> m_tickMap;
    std::vector<MirrorCandidate> m_picks;
    std::vector<MirrorCandidate> m_candidates; // every note the picks may name
    uint32_t m_pickCount = 0;
    bool m_picksApplied = false;
};
