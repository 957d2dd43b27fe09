// The time line of one game on the stage: recorded while the song runs (stage events and
// one dance-step record per player report) and played back behind the results once the
// clock runs. The replay file (version 4, little-endian, no padding):
//   "REPLAY000004" (12 bytes); the 364-byte header; u32 round count; per round and per
//   place 0-5 with a player: u32 place, u32 count, count x 56-byte records; u32 event
//   count, that many 44-byte events; per place with a player a player block.
// Header: 0 the 176-byte game block (4: "VKTR\0"), 176 u32 event count, 180 5 x i32 round
// songs, 200 6 x i32 place order, 224 6 x 3 f32 start positions, 296 u8 last step,
// 297 6 x u8 couple slots, 303 u8 0, 304 i32 start offset, 308 3 x u8 couple values, 311 zero.
// Game block: 0 u32 176, 12 u32 random, 16 scene, 20 players, 24 song, 28 u8 own place,
// 32 level length, 36 record value, 40 u8 difficulty, 41 u8 list, 42 u8 mode (4 ShowTime;
// a pet room 6 with ShowTime too, its player blocks then carrying the pet-dance byte),
// 43 u8 team layout, 44 64-byte room name, 108 u8 room kind, 112 6 x u32 date and time
// (two-digit year), 140 u32 step unit (ms per measure).
// Record: 0 u8 place, 4 i32 step, 8 u32 engine position, 12 f32 length, 16 i32 score,
// 20 i32 life, 24 i32 round. Event: 0 u8 place, 4 i32 kind, 8 i32 time, 12 u8 playback
// state, 16 3 x 4-byte values A-C, 28 i32 D, 32 u8 E, F, G.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPlayerInfo;

constexpr std::size_t kReplayGameBlockSize = 176;
constexpr std::size_t kReplayHeaderSize = 364;
constexpr std::size_t kReplayRecordSize = 56;
constexpr std::size_t kReplayEventSize = 44;
constexpr const char* kReplayMagic = "REPLAY000004";

using ReplayGameBlock = std::array<uint8_t, kReplayGameBlockSize>;

struct ReplayPlayerRecord {
    uint8_t place = 0;
    int32_t step = 0;
    uint32_t position = 0;
    float length = 0;
    int32_t score = 0;
    int32_t life = 0;
    int32_t round = 0;
};

struct ReplayEvent {
    enum State : uint8_t { PENDING = 1, DUE = 2, PLAYED = 3, DONE = 4 };
    uint8_t place = 255;
    int32_t kind = 0;
    int32_t time = 0;
    uint8_t state = PENDING;
    uint32_t a = 0, b = 0, c = 0; // floats or integers by kind (raw bits)
    int32_t d = 0;
    uint8_t e = 0, f = 0, g = 0;

    float A() const;
    float B() const;
    float C() const;
    void SetPosition(float x, float y, float z);
};

class CReplay {
public:
    enum State : uint32_t { IDLE = 0, RECORDING = 2, ENDED = 3, CLOCK = 4 };
    enum PlaceState : int32_t { ON_STAGE = 1, LEFT = 2, MOVED = 3, OUT = 4 };
    static constexpr int kPlaces = 6;
    static constexpr int kRounds = 5;
    static constexpr int kEndKind = 7;

    CReplay();
    ~CReplay();
    CReplay(const CReplay&) = delete;
    CReplay& operator=(const CReplay&) = delete;

    void Reset();
    void SetHeader(const ReplayGameBlock& block);
    void SetRoundSong(int round, int32_t song);
    void StartRecording() { m_state = RECORDING; }
    void SetPlaceInfo(int place, float x, float y, float z);
    void SetCouplePlace(int slot, uint8_t value);
    void SetStartOffset(int32_t offset);
    void SetCoupleValue(int couple, uint8_t value);
    void StartClock();
    // A replay read from a file of that version (0: no magic). Files of version 2 to 4
    // time the events of modes 0, 4 and 6 from the header's start offset; older files, and
    // the other modes, from the clock's start.
    void SetLoaded(int version) {
        m_loaded = 1;
        m_loadedVersion = version;
    }
    void AddPlayer(const CPlayerInfo& player, int place);
    void ResetPlayback(bool keepClock);
    void UpdateDueEvents();
    bool PopDueEvent(ReplayEvent* out);
    void MarkPlaceEventsDone(int place);
    // Dropped outside recording, and for a place above 5 or a round above 4.
    void AddPlayerRecord(const ReplayPlayerRecord& record);
    // Another player's step report: its record (the group two ahead of the one reported),
    // after, for the report of group 0, the record of group 1 that no report carries (its
    // length and the dancer's life as they stand).
    void AddStepReport(const ReplayPlayerRecord& report, float firstLength, int32_t firstLife);
    void AddEvent(int32_t time, int place, int32_t kind, float a, float b, float c, int32_t d);
    void AddWalkEvent(int32_t time, int place, int32_t kind, uint8_t e, float a, float b, float c);
    void AddPlaceEvent(int32_t time, int place, int32_t kind, uint8_t f, uint8_t g);
    void AddEventEx(int32_t time, int place, int32_t kind, uint8_t e, uint8_t f, int32_t d, float a,
                    float b, float c);
    void AddRoutineEvent(int32_t time, int place, int32_t kind, int32_t d, int32_t seekMs,
                         float length);

    // "Record\yymmddhhmmss.rec" from the header's date; the folder is made when missing.
    std::string FileName() const;
    // Writes the file; a file that cannot be opened is skipped silently. Always 0.
    int SaveToFile();
    // The whole file as SaveToFile writes it.
    std::vector<uint8_t> Serialize();

    uint32_t GetState() const { return m_state; }
    uint32_t GetClockBase() const { return m_clockBase; }
    const uint8_t* Header() const { return m_header.data(); }
    uint8_t* MutableHeader() { return m_header.data(); }
    uint32_t GetEventCount() const;
    int32_t GetStartOffset() const;
    int32_t GetPlaceOrder(int i) const;
    uint32_t GetPlayerCount() const { return m_playerCount; }
    int32_t GetPlaceState(int place) const { return m_placeStates[place]; }
    int32_t GetCurrentRound() const { return m_currentRound; }
    const std::vector<ReplayPlayerRecord>& Records(int place, int round) const {
        return m_records[place + kPlaces * round];
    }
    const std::vector<ReplayEvent>& Events() const { return m_events; }
    const CPlayerInfo* Player(int place) const { return m_players[place].get(); }

private:
    // Zeroed, placed and counted; null when the place is refused.
    ReplayEvent* Append(int32_t time, int place, int32_t kind, bool anyState, bool playersOnly);

    std::vector<ReplayPlayerRecord> m_records[kPlaces * kRounds];
    std::vector<ReplayEvent> m_events;
    std::array<uint8_t, kReplayHeaderSize> m_header{};
    uint32_t m_state = IDLE;
    uint32_t m_clockBase = 0;
    std::unique_ptr<CPlayerInfo> m_players[kPlaces];
    int32_t m_placeStates[kPlaces] = {};
    uint32_t m_playerCount = 0;
    int32_t m_currentRound = -1;
    uint32_t m_roundsRecorded = 0;
    uint8_t m_loaded = 0;
    int m_loadedVersion = 0;
    uint8_t m_coupleSlots[kPlaces] = {};
};
