/*
 * Collects the events and step records of a game, hands the events back by the clock and packs
 * everything into the bytes of a .rec file. The header is a raw block read and written at fixed
 * offsets. m_state controls the rest: step records need RECORDING, an end event leads to ENDED and
 * StartClock to CLOCK. In CLOCK, UpdateDueEvents has to run first to turn PENDING events into DUE
 * ones, which PopDueEvent then returns one at a time until it gives false. SaveToFile writes what
 * Serialize builds, under a name taken from the header.
 */
#include "state/play/Replay.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/fs/Path.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/LogMgr.h"

namespace {

// Byte offsets into m_header. Serialize writes the header as it stands, so these are part of the
// file format and moving one changes what a saved file means. The gaps show the room available:
// 180 to 200 holds five four-byte songs and 200 to 224 six four-byte places.
constexpr std::size_t kEventCountAt = 176;
constexpr std::size_t kRoundSongsAt = 180;
constexpr std::size_t kPlaceOrderAt = 200;
constexpr std::size_t kStartPositionsAt = 224;
constexpr std::size_t kCoupleSlotsAt = 297;
constexpr std::size_t kStartOffsetAt = 304;
constexpr std::size_t kCoupleValuesAt = 308;
constexpr std::size_t kDateAt = 112;
constexpr std::size_t kModeAt = 42;

// memcpy allows any offset, aligned or not. The type decides how many bytes are written, which is
// why callers name it when the argument could have another width.
template <class T> void Put(uint8_t* at, T v) {
    std::memcpy(at, &v, sizeof v);
}
template <class T> T Take(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

float Bits(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
uint32_t Raw(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Appends values back to back without padding, in the byte order of the machine. The width follows
// the type passed, so changing the type of a written field changes the format.
class ByteSink {
public:
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    template <class T> void Value(T v) { Bytes(&v, sizeof v); }
    // A fixed text field: n bytes of the text, zero-filled.
    void Text(const char* text, std::size_t n) {
        std::vector<uint8_t> field(n, 0);
        // strnlen keeps the read inside the field even if the text has no terminator. Five letters
        // in a field of 17 are followed by twelve zeros; a text that fills the field is stored
        // without a closing zero.
        std::memcpy(field.data(), text, strnlen(text, n));
        Bytes(field.data(), n);
    }
    std::vector<uint8_t> out;
};

// The order of the writes is the format. The block has no fixed length: the pet fields and the
// petDance byte are present just in some cases, so a reader has to go through it from the start.
void WritePlayerBlock(ByteSink& s, const CPlayerInfo& p, int place, bool petMode,
                      uint8_t petDance) {
    s.Value<uint32_t>(static_cast<uint32_t>(place));
    s.Text(p.name, 17);
    s.Value(p.sex);
    for (uint8_t v : {p.coupleLevelIn, p.coupleLevel, p.age, p.unusedByteA, p.openBill,
                      p.openInvite, p.openInfo, p.reservedByte, p.skinTone, p.team}) {
        s.Value(v);
    }
    for (int32_t v : {p.level, p.experience, p.gamesPlayed, p.wins, p.draws, p.losses, p.charm,
                      p.reservedValuesA[0], p.reservedValuesA[1], p.perfectCount, p.coolCount,
                      p.badCount, p.goodCount, p.missCount}) {
        s.Value(v);
    }
    for (int32_t v : {p.reservedValuesB[0], p.reservedValuesB[1], p.reservedValuesB[2],
                      p.reservedValuesB[3], p.gCoins, p.mCoins, p.reservedValueC}) {
        s.Value(v);
    }
    s.Text(p.familyName, 260);
    s.Text(p.extraText, 260);
    for (int32_t item : p.equippedItems) {
        s.Value(item);
    }
    const CPetEntry* pet = p.shownPet;
    // A uid of -1 says that no pet follows, and the kind, name and items are then left out
    // altogether.
    s.Value<int32_t>(pet != nullptr ? pet->petUid : -1);
    if (pet != nullptr) {
        // The kind the pet is built from (the room's pet records carry it there).
        s.Value(pet->petValue);
        s.Text(pet->petName, 13);
        for (int i = 0; i < 3; ++i) {
            s.Value(pet->petItems[i]);
        }
    }
    if (petMode) {
        s.Value(petDance);
    }
    s.Value(p.reservedValuesD[0]);
    s.Value(p.reservedValuesD[1]);
    s.Value(p.bodySize);
    for (int32_t v : {p.roomNumber, p.smallSpeakerCount, p.mvpCount, p.reviveCount, p.privity}) {
        s.Value(v);
    }
    s.Text(p.city, 13);
    s.Text(p.qqText, 13);
    s.Text(p.profileText, 401);
    s.Text(p.constellation, 7);
    for (uint8_t v : {p.isFriend, p.inChannel, p.wearSlots, p.itemSlots}) {
        s.Value(v);
    }
    s.Value(p.profileShort);
    s.Value(p.points);
    s.Value(p.rankPosition);
}

} // namespace

// a, b and c are kept as raw bits because their meaning depends on the kind: positions are floats,
// while AddRoutineEvent puts a whole number into a.
float ReplayEvent::A() const {
    return Bits(a);
}
float ReplayEvent::B() const {
    return Bits(b);
}
float ReplayEvent::C() const {
    return Bits(c);
}
void ReplayEvent::SetPosition(float x, float y, float z) {
    a = Raw(x);
    b = Raw(y);
    c = Raw(z);
}

CReplay::CReplay() = default;
CReplay::~CReplay() = default;

void CReplay::Reset() {
    m_header.fill(0);
    for (int r = 0; r < kRounds; ++r) {
        // Unset songs are -1 and unset couple slots 255, so they can be told from the valid value
        // 0 that the fill above leaves.
        Put<int32_t>(&m_header[kRoundSongsAt + 4 * r], -1);
    }
    for (int i = 0; i < kPlaces; ++i) {
        m_header[kCoupleSlotsAt + i] = 255;
        m_coupleSlots[i] = 255;
    }
    m_loaded = 0;
    m_loadedVersion = 0;
}

void CReplay::SetHeader(const ReplayGameBlock& block) {
    std::memcpy(m_header.data(), block.data(), kReplayGameBlockSize);
    // Written after the copy, which would otherwise overwrite it. The five bytes include the
    // closing zero and replace bytes 4 to 8 of the block.
    std::memcpy(&m_header[4], "VKTR", 5);
    ++m_currentRound;
}

void CReplay::SetRoundSong(int round, int32_t song) {
    if (round >= 0 && round < kRounds) {
        Put<int32_t>(&m_header[kRoundSongsAt + 4 * round], song);
    }
    ++m_roundsRecorded;
}

void CReplay::SetPlaceInfo(int place, float x, float y, float z) {
    if (place < 0 || place >= kPlaces) {
        return;
    }
    // Twelve bytes per place, three floats: place 2 starts at 224 + 24 = 248, with y at 252 and z
    // at 256.
    uint8_t* at = &m_header[kStartPositionsAt + 12 * place];
    Put(at, x);
    Put(at + 4, y);
    Put(at + 8, z);
}

void CReplay::SetCouplePlace(int slot, uint8_t value) {
    if (slot >= 0 && slot < kPlaces) {
        // Kept twice. Serialize copies m_coupleSlots over the header, so a value changed in the
        // header alone would be lost on saving.
        m_header[kCoupleSlotsAt + slot] = value;
        m_coupleSlots[slot] = value;
    }
}

void CReplay::SetStartOffset(int32_t offset) {
    // The first offset other than 0 stays: after 1200 a later 1500 is ignored. Reset sets it back
    // to 0.
    if (GetStartOffset() == 0 && offset != 0) {
        Put<int32_t>(&m_header[kStartOffsetAt], offset);
    }
}

void CReplay::SetCoupleValue(int couple, uint8_t value) {
    if (couple >= 0 && couple < 3) {
        m_header[kCoupleValuesAt + couple] = value;
    }
}

void CReplay::StartClock() {
    m_state = CLOCK;
    m_clockBase = FrameTime();
}

void CReplay::AddPlayer(const CPlayerInfo& player, int place) {
    if (place < 0 || place >= kPlaces || m_playerCount >= kPlaces) {
        return;
    }
    m_players[place] = std::make_unique<CPlayerInfo>(player);
    // The order list is filled by arrival: players added at places 3 and then 0 give entries 3, 0.
    // The record itself is stored under its place.
    Put<int32_t>(&m_header[kPlaceOrderAt + 4 * m_playerCount], place);
    m_placeStates[place] = ON_STAGE;
    ++m_playerCount;
}

void CReplay::ResetPlayback(bool keepClock) {
    // With keepClock the events start over against the old base, so those whose time has passed
    // become due at the next update.
    if (!keepClock) {
        m_clockBase = FrameTime();
    }
    for (ReplayEvent& e : m_events) {
        e.state = ReplayEvent::PENDING;
    }
    for (int32_t& s : m_placeStates) {
        s = ON_STAGE;
    }
    m_currentRound = 0;
}

void CReplay::UpdateDueEvents() {
    if (m_state != CLOCK) {
        return;
    }
    const uint32_t now = FrameTime();
    const uint8_t mode = m_header[kModeAt];
    // A replay made in this run uses the start offset; a loaded one does so from version 2 on and
    // just in modes 0, 4 and 6. Otherwise the event times count straight from the clock base.
    const bool offsetRule =
        m_loaded == 0 || (m_loadedVersion >= 2 && (mode == 0 || mode == 4 || mode == 6));
    const uint32_t offset = static_cast<uint32_t>(GetStartOffset());
    // The smaller of the header's count and the real list, so a count that is too high cannot lead
    // past the end.
    const uint32_t count =
        std::min<uint32_t>(GetEventCount(), static_cast<uint32_t>(m_events.size()));
    for (uint32_t i = 0; i < count; ++i) {
        ReplayEvent& e = m_events[i];
        if (e.state != ReplayEvent::PENDING) {
            continue;
        }
        const uint32_t time = static_cast<uint32_t>(e.time);
        bool due = false;
        if (!offsetRule) {
            due = now - m_clockBase >= time;
        } else if (time > offset) {
            // With an offset of 3000, an event at 5000 is due 2000 after the clock base. The
            // unsigned subtraction from now also gives the right distance when the frame time has
            // wrapped round.
            due = now - m_clockBase >= time - offset;
        } else {
            const int32_t k = e.kind;
            // Events at or before the offset are due at once, to bring the stage up to the
            // starting moment. The kinds listed here are held back instead and stay PENDING.
            due = !(k == 5 || k == 6 || k == 13 || (k >= 18 && k <= 21));
        }
        if (due) {
            e.state = ReplayEvent::DUE;
        }
    }
}

// Returns one event per call, in the order of the list and not by time, so the caller repeats it
// until false. The event is marked PLAYED before it is copied out and is not returned again until
// ResetPlayback.
bool CReplay::PopDueEvent(ReplayEvent* out) {
    if (m_state != CLOCK) {
        return false;
    }
    for (ReplayEvent& e : m_events) {
        if (e.state != ReplayEvent::DUE) {
            continue;
        }
        e.state = ReplayEvent::PLAYED;
        *out = e;
        // Places of 224 and above, among them 255 for no player, are legal in events but are no
        // index into m_placeStates.
        const bool player = e.place < kPlaces;
        if (e.kind == 1 && player) {
            m_placeStates[e.place] = LEFT;
        } else if (e.kind == 2 && e.place < 240 && player) {
            m_placeStates[e.place] = MOVED;
        } else if (e.kind == 3 && player) {
            m_placeStates[e.place] = OUT;
        } else if (e.kind == 4) {
            ++m_currentRound;
        }
        return true;
    }
    return false;
}

void CReplay::MarkPlaceEventsDone(int place) {
    if (m_state != CLOCK) {
        return;
    }
    for (ReplayEvent& e : m_events) {
        // Just events already handed out are closed; pending and due ones of the same place still
        // get their turn.
        if (e.place == place && e.state == ReplayEvent::PLAYED) {
            e.state = ReplayEvent::DONE;
        }
    }
}

void CReplay::AddPlayerRecord(const ReplayPlayerRecord& record) {
    if (m_state != RECORDING || record.place >= kPlaces || record.round < 0 ||
        record.round >= kRounds) {
        return;
    }
    // One list per place and round, stored round after round: place 2 of round 1 is at kPlaces +
    // 2.
    m_records[record.place + kPlaces * record.round].push_back(record);
}

void CReplay::AddStepReport(const ReplayPlayerRecord& report, float firstLength,
                            int32_t firstLife) {
    // A report for step 2 brings the first step along, so two records are stored, the first with
    // its own length and life but the position and round of the report. Its score keeps the
    // default.
    if (report.step == 2) {
        ReplayPlayerRecord first;
        first.place = report.place;
        first.step = 1;
        first.position = report.position;
        first.length = firstLength;
        first.life = firstLife;
        first.round = report.round;
        AddPlayerRecord(first);
    }
    AddPlayerRecord(report);
}

// Common entry of the Add methods. Places below kPlaces are stored as they are, -1 becomes 255,
// and 224 to 255 pass unchanged; 100, for example, is refused with null. playersOnly refuses
// everything but the first group, and anyState allows adding outside RECORDING. The pointer
// returned goes into m_events and is valid just until the next event is added.
ReplayEvent* CReplay::Append(int32_t time, int place, int32_t kind, bool anyState,
                             bool playersOnly) {
    if (!anyState && m_state != RECORDING) {
        return nullptr;
    }
    uint8_t stored = 0;
    if (place >= 0 && place < kPlaces) {
        stored = static_cast<uint8_t>(place);
    } else if (!playersOnly && place == -1) {
        stored = 255;
    } else if (!playersOnly && place >= 224 && place <= 255) {
        stored = static_cast<uint8_t>(place);
    } else {
        return nullptr;
    }
    ReplayEvent e;
    e.place = stored;
    e.kind = kind;
    e.time = time;
    e.state = ReplayEvent::PENDING;
    m_events.push_back(e);
    Put<uint32_t>(&m_header[kEventCountAt], GetEventCount() + 1);
    return &m_events.back();
}

void CReplay::AddEvent(int32_t time, int place, int32_t kind, float a, float b, float c,
                       int32_t d) {
    ReplayEvent* e = Append(time, place, kind, false, false);
    if (e == nullptr) {
        return;
    }
    e->SetPosition(a, b, c);
    e->d = d;
    // From here on AddEvent, AddEventEx, AddRoutineEvent and AddPlayerRecord are refused, while
    // AddWalkEvent and AddPlaceEvent still add, as they pass anyState.
    if (kind == kEndKind) {
        m_state = ENDED;
    }
}

void CReplay::AddWalkEvent(int32_t time, int place, int32_t kind, uint8_t dir, float a, float b,
                           float c) {
    ReplayEvent* e = Append(time, place, kind, true, true);
    if (e == nullptr) {
        return;
    }
    e->e = dir;
    e->SetPosition(a, b, c);
    e->d = -1;
    e->f = 255;
}

void CReplay::AddPlaceEvent(int32_t time, int place, int32_t kind, uint8_t f, uint8_t g) {
    ReplayEvent* e = Append(time, place, kind, true, true);
    if (e == nullptr) {
        return;
    }
    e->f = f;
    e->g = g;
    e->d = -1;
    e->e = 255;
}

void CReplay::AddEventEx(int32_t time, int place, int32_t kind, uint8_t level, uint8_t routine,
                         int32_t d, float a, float b, float c) {
    ReplayEvent* e = Append(time, place, kind, false, false);
    if (e == nullptr) {
        return;
    }
    e->SetPosition(a, b, c);
    // For other kinds the position is stored and level, routine and d are dropped.
    if (kind == 22) {
        e->e = level;
        e->f = routine;
        e->d = d;
    }
}

void CReplay::AddRoutineEvent(int32_t time, int place, int32_t kind, int32_t d, int32_t seekMs,
                              float length) {
    ReplayEvent* e = Append(time, place, kind, false, false);
    if (e == nullptr || kind != 24) {
        return;
    }
    e->d = d;
    // Stored as a whole number, so it has to be read from a directly; A() would take its bits for
    // a float. The length in b is a float and is read with B().
    e->a = static_cast<uint32_t>(seekMs);
    e->b = Raw(length);
}

uint32_t CReplay::GetEventCount() const {
    return Take<uint32_t>(&m_header[kEventCountAt]);
}

int32_t CReplay::GetStartOffset() const {
    return Take<int32_t>(&m_header[kStartOffsetAt]);
}

int32_t CReplay::GetPlaceOrder(int i) const {
    return Take<int32_t>(&m_header[kPlaceOrderAt + 4 * i]);
}

std::string CReplay::FileName() const {
    std::string name = "Record\\";
    for (int i = 0; i < 6; ++i) {
        const uint32_t v = Take<uint32_t>(&m_header[kDateAt + 4 * i]);
        char part[16];
        // Pads to at least two digits, so 7 becomes 07 and 12 stays 12; larger numbers keep their
        // full length.
        std::snprintf(part, sizeof part, v >= 10 ? "%u" : "0%u", v);
        name += part;
    }
    return name + ".rec";
}

std::vector<uint8_t> CReplay::Serialize() {
    // Brings the header's copy of the couple slots up to date before it is written, which is why
    // this method cannot be const.
    std::memcpy(&m_header[kCoupleSlotsAt], m_coupleSlots, kPlaces);
    ByteSink s;
    s.Bytes(kReplayMagic, 12);
    s.Bytes(m_header.data(), m_header.size());
    s.Value(m_roundsRecorded);
    for (uint32_t round = 0; round < m_roundsRecorded && round < kRounds; ++round) {
        for (int place = 0; place < kPlaces; ++place) {
            // Places without a player are left out, so each list starts with its place number and
            // length.
            if (!m_players[place]) {
                continue;
            }
            const auto& list = m_records[place + kPlaces * round];
            s.Value<uint32_t>(static_cast<uint32_t>(place));
            s.Value<uint32_t>(static_cast<uint32_t>(list.size()));
            for (const ReplayPlayerRecord& r : list) {
                // Zeroed first, so the three bytes after the place, which no field uses, are the
                // same in every file. The event block below does the same.
                uint8_t b[kReplayRecordSize] = {};
                b[0] = r.place;
                Put(b + 4, r.step);
                Put(b + 8, r.position);
                Put(b + 12, r.length);
                Put(b + 16, r.score);
                Put(b + 20, r.life);
                Put(b + 24, r.round);
                s.Bytes(b, sizeof b);
            }
        }
    }
    s.Value<uint32_t>(static_cast<uint32_t>(m_events.size()));
    for (const ReplayEvent& e : m_events) {
        uint8_t b[kReplayEventSize] = {};
        b[0] = e.place;
        Put(b + 4, e.kind);
        Put(b + 8, e.time);
        b[12] = e.state;
        Put(b + 16, e.a);
        Put(b + 20, e.b);
        Put(b + 24, e.c);
        Put(b + 28, e.d);
        b[32] = e.e;
        b[33] = e.f;
        b[34] = e.g;
        s.Bytes(b, sizeof b);
    }
    // Keyed on the header's mode, as the reader keys it (a pet room records 6, ShowTime or
    // not).
    const bool petMode = m_header[kModeAt] == 6;
    const uint8_t petDance = g_pRoomMgr != nullptr ? g_pRoomMgr->petGameByte : 0;
    // Blocks go out by rising place, not in the order of arrival; that order is in the header.
    for (int place = 0; place < kPlaces; ++place) {
        if (m_players[place]) {
            WritePlayerBlock(s, *m_players[place], place, petMode, petDance);
        }
    }
    // out is a member of s and would be copied without the move.
    return std::move(s.out);
}

int CReplay::SaveToFile() {
    const std::string folder = plat::ResolvePathForCreate("record");
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        mkdir(folder.c_str(), 0755);
    }
    const std::vector<uint8_t> bytes = Serialize();
    // Written beside the file and renamed over it: a failed write leaves an earlier file
    // of the same second whole.
    const std::string path = plat::ResolvePathForCreate(FileName().c_str());
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            // Closed before the check, because a full disk may show up only when the buffered rest
            // is written. It also has to be closed before the rename.
            out.close();
        }
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            ZOR_LOG(LOG_WARNING, "CReplay::SaveToFile", "cannot write %s", temp.c_str());
            return 0;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::filesystem::remove(temp, error);
        ZOR_LOG(LOG_WARNING, "CReplay::SaveToFile", "cannot write %s", path.c_str());
    }
    return 0;
}
