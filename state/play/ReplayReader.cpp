/*
 * Decodes a saved replay into a ReplayFileData: an optional 12-byte version tag, a fixed header,
 * note records per round and place, a list of events, and one info block per player.
 * ReadReplayFile loads the bytes and takes a date from the path, ReadReplayBytes picks the layout,
 * and ReadReplayLayout walks the data once through a ByteSource. Nothing in the data marks where a
 * field begins, so reads must stay in exact file order. The readers return true on failure, and
 * the caller's output is assigned only after a complete read.
 */
#include "state/play/ReplayReader.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "data/PlayerInfo.h"
#include "platform/fs/Path.h"
#include "system/LogMgr.h"

namespace {

constexpr std::size_t kMagicBytes = 12;
// This and the offsets below count from the start of the header, after any version tag. In a
// tagged file the player count is therefore at byte 12 + 20 = 32.
constexpr std::size_t kPlayersAt = 20;
constexpr std::size_t kReaderModeAt = 42;
constexpr std::size_t kReaderStartOffsetAt = 304;
constexpr std::size_t kReaderCoupleValuesAt = 308;
// Compared with the number from ReplayNameDate, where a leading zero vanishes: the digits 080319
// give 80319.
constexpr uint32_t kLastWideBodyDate = 80319;

// Bounds-checked cursor over memory it does not own, so the buffer must outlive it. The first
// failed read clears m_ok for good, which lets callers do a run of reads and test Ok() once at the
// end.
class ByteSource {
public:
    ByteSource(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Bytes(void* out, std::size_t n) {
        // Comparing with the bytes left, rather than testing m_at + n, cannot wrap on a huge n. A
        // failed read moves nothing and leaves the target as it was.
        if (!m_ok || n > m_size - m_at) {
            m_ok = false;
            return false;
        }
        std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    template <class T> void Value(T& v) { Bytes(&v, sizeof v); }
    template <class T> T Get() {
        T v{};
        Bytes(&v, sizeof v);
        return v;
    }
    // n bytes into a text buffer, kept terminated.
    void Text(char* buf, std::size_t bufSize, std::size_t n) {
        // All n file bytes are consumed even if the buffer is smaller, so the next field still
        // starts in the right place. With n = 17 and a 10-byte buffer, 9 characters are kept and
        // the cursor moves 17.
        std::vector<char> field(n, 0);
        if (!Bytes(field.data(), n)) {
            return;
        }
        const std::size_t keep = std::min(n, bufSize - 1);
        std::memcpy(buf, field.data(), keep);
        buf[keep] = '\0';
    }
    template <std::size_t N> void Text(char (&buf)[N], std::size_t n) { Text(buf, N, n); }
    // Checks a count from the file before anything is looped over or reserved for it. Dividing
    // avoids the overflow that count * each could cause: 100 bytes left at 36 each admits at most
    // 2.
    bool Fits(uint64_t count, std::size_t each) const {
        return m_ok && count <= (m_size - m_at) / each;
    }
    void Seek(std::size_t at) { m_at = at; }
    bool Ok() const { return m_ok; }
    std::size_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// Copies instead of casting the pointer, since the offset may not be aligned for T.
template <class T> T TakeAt(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Reads one player in file order; the order of the pointers in the lists below is the file layout,
// so moving one shifts what every later field receives. Errors are not reported here: the caller
// must check s.Ok() afterwards.
void ReadPlayerBlock(ByteSource& s, CPlayerInfo& p, int version, uint32_t nameDate,
                     bool petMode, uint8_t* petDance) {
    s.Text(p.name, 17);
    s.Value(p.sex);
    for (uint8_t* v : {&p.coupleLevelIn, &p.coupleLevel, &p.age, &p.unusedByteA, &p.openBill,
                       &p.openInvite, &p.openInfo, &p.reservedByte, &p.skinTone, &p.team}) {
        s.Value(*v);
    }
    for (int32_t* v : {&p.level, &p.experience, &p.gamesPlayed, &p.wins, &p.draws, &p.losses,
                       &p.charm, &p.reservedValuesA[0], &p.reservedValuesA[1], &p.perfectCount,
                       &p.coolCount, &p.badCount, &p.goodCount, &p.missCount}) {
        s.Value(*v);
    }
    for (int32_t* v : {&p.reservedValuesB[0], &p.reservedValuesB[1], &p.reservedValuesB[2],
                       &p.reservedValuesB[3], &p.gCoins, &p.mCoins, &p.reservedValueC}) {
        s.Value(*v);
    }
    s.Text(p.familyName, 260);
    s.Text(p.extraText, 260);
    if (version == 0) {
        // Ten ids: slots 0-5, then 7-10; slot 6 empty.
        for (int slot = 0; slot < 11; ++slot) {
            if (slot == 6) {
                p.equippedItems[slot] = kEmptyItem;
            } else {
                s.Value(p.equippedItems[slot]);
            }
        }
    } else {
        for (int32_t& item : p.equippedItems) {
            s.Value(item);
        }
    }
    // An id of -1 means no pet, and then no kind, name or items follow. A pet cut short by the end
    // of the data is dropped, not attached half filled.
    if (version >= 3) {
        const auto petId = s.Get<int32_t>();
        if (petId != -1) {
            auto pet = std::make_unique<CPetEntry>();
            pet->petUid = petId;
            s.Value(pet->petKind);
            pet->petValue = pet->petKind; // what the pet is built from
            s.Text(pet->petName, 13);
            for (int i = 0; i < 3; ++i) {
                s.Value(pet->petItems[i]);
            }
            if (s.Ok()) {
                p.SetRoomPet(std::move(pet));
            }
        }
    }
    // Every block writes to the same byte, so the value from the last player read remains.
    if (petMode) {
        s.Value(*petDance);
    }
    s.Value(p.reservedValuesD[0]);
    s.Value(p.reservedValuesD[1]);
    // Decides whether the body size takes four bytes or one. Version 4 uses one and versions below
    // 3 use four; version 3 depends on the date, so 80319 reads four and 80320 reads one. A name
    // without a date gives 0 and reads four.
    const bool wideBody = version != 4 && (version != 3 || nameDate <= kLastWideBodyDate);
    if (wideBody) {
        p.bodySize = static_cast<uint8_t>(s.Get<uint32_t>() & 0xFF);
    } else {
        s.Value(p.bodySize);
    }
    for (int32_t* v : {&p.roomNumber, &p.smallSpeakerCount, &p.mvpCount, &p.reviveCount,
                       &p.privity}) {
        s.Value(*v);
    }
    s.Text(p.city, 13);
    s.Text(p.qqText, 13);
    s.Text(p.profileText, 401);
    s.Text(p.constellation, 7);
    for (uint8_t* v : {&p.isFriend, &p.inChannel, &p.wearSlots, &p.itemSlots}) {
        s.Value(*v);
    }
    s.Value(p.profileShort);
    s.Value(p.points);
    s.Value(p.rankPosition);
}

} // namespace

// Defaulted here, where CPlayerInfo is a complete type, because destroying the owned players
// requires its definition.
ReplayFileData::ReplayFileData() = default;
ReplayFileData::~ReplayFileData() = default;
ReplayFileData::ReplayFileData(ReplayFileData&&) noexcept = default;
ReplayFileData& ReplayFileData::operator=(ReplayFileData&&) noexcept = default;

// Reads the six digits at positions 7 to 12 of the path as one number, or returns 0 if it is too
// short or has a non-digit there. Positions count from the start of the string, so "replay/080319"
// gives 80319 but a prefix of another length does not line up.
uint32_t ReplayNameDate(const std::string& path) {
    if (path.size() < 13) {
        return 0;
    }
    uint32_t date = 0;
    for (std::size_t i = 7; i < 13; ++i) {
        const char c = path[i];
        if (c < '0' || c > '9') {
            return 0;
        }
        date = date * 10 + static_cast<uint32_t>(c - '0');
    }
    return date;
}

namespace {

// The file read with or without the pet-dance byte in its player blocks; true = cannot
// read. *rest = the bytes left after the last block.
bool ReadReplayLayout(const uint8_t* data, std::size_t size, uint32_t nameDate, bool petMode,
                      ReplayFileData& f, std::size_t* rest) {
    ByteSource s(data, size);
    char magic[kMagicBytes] = {};
    if (s.Bytes(magic, kMagicBytes) && std::memcmp(magic, "REPLAY00000", 11) == 0 &&
        magic[11] >= '1' && magic[11] <= '4') {
        std::memcpy(f.version, magic, kMagicBytes);
        f.versionNumber = magic[11] - '0';
    } else {
        // No tag: start again from byte 0 with a new source, which also clears the failure left by
        // data shorter than 12 bytes.
        s = ByteSource(data, size);
    }
    const int version = f.versionNumber;
    s.Bytes(f.header.data(), f.header.size());
    // For these versions the header bytes at both places are replaced with fixed values, whatever
    // the file held.
    if (version <= 1) {
        std::memset(&f.header[kReaderStartOffsetAt], 0, 4);
        std::memset(&f.header[kReaderCoupleValuesAt], 255, 3);
    }
    const auto players = TakeAt<uint32_t>(&f.header[kPlayersAt]);
    f.roundCount = s.Get<uint32_t>();
    // Both counts are checked before the loops, as they bound the indexes into f.records.
    if (!s.Ok() || f.roundCount > CReplay::kRounds || players > CReplay::kPlaces) {
        return true;
    }
    for (uint32_t round = 0; round < f.roundCount; ++round) {
        for (uint32_t i = 0; i < players; ++i) {
            const auto place = s.Get<uint32_t>();
            const auto count = s.Get<uint32_t>();
            if (!s.Ok() || place >= CReplay::kPlaces || !s.Fits(count, kReplayRecordSize)) {
                return true;
            }
            // Lists are stored flat, one run of kPlaces per round. A place repeated within a round
            // appends to the same list.
            auto& list = f.records[place + CReplay::kPlaces * round];
            for (uint32_t k = 0; k < count; ++k) {
                uint8_t b[kReplayRecordSize] = {};
                s.Bytes(b, sizeof b);
                ReplayPlayerRecord r;
                // Fields are picked by byte offset, so the result does not depend on how the
                // compiler lays out the struct; bytes 1 to 3 are skipped.
                r.place = b[0];
                r.step = TakeAt<int32_t>(b + 4);
                r.position = TakeAt<uint32_t>(b + 8);
                r.length = TakeAt<float>(b + 12);
                r.score = TakeAt<int32_t>(b + 16);
                r.life = TakeAt<int32_t>(b + 20);
                r.round = TakeAt<int32_t>(b + 24);
                list.push_back(r);
            }
        }
    }
    const auto events = s.Get<uint32_t>();
    // Also catches a failed read of the count itself: Get then returns 0, but Fits is false once
    // the source has failed.
    if (!s.Fits(events, kReplayEventSize)) {
        return true;
    }
    f.events.reserve(events);
    for (uint32_t k = 0; k < events; ++k) {
        uint8_t b[kReplayEventSize] = {};
        s.Bytes(b, sizeof b);
        ReplayEvent e;
        e.place = b[0];
        e.kind = TakeAt<int32_t>(b + 4);
        e.time = TakeAt<int32_t>(b + 8);
        e.state = b[12];
        e.a = TakeAt<uint32_t>(b + 16);
        e.b = TakeAt<uint32_t>(b + 20);
        e.c = TakeAt<uint32_t>(b + 24);
        e.d = TakeAt<int32_t>(b + 28);
        e.e = b[32];
        e.f = b[33];
        e.g = version <= 1 ? 255 : b[34];
        f.events.push_back(e);
    }
    for (uint32_t i = 0; i < players; ++i) {
        const auto place = s.Get<uint32_t>();
        if (!s.Ok() || place >= CReplay::kPlaces) {
            return true;
        }
        auto record = std::make_unique<CPlayerInfo>();
        ReadPlayerBlock(s, *record, version, nameDate, petMode, &f.petDance);
        if (!s.Ok()) {
            return true;
        }
        f.players[place] = std::move(record);
    }
    *rest = s.Left();
    return false;
}

} // namespace

bool ReadReplayBytes(const uint8_t* data, std::size_t size, uint32_t nameDate,
                     ReplayFileData* out) {
    if (out == nullptr || (data == nullptr && size != 0)) {
        return true;
    }
    // The header's mode says whether the player blocks carry the pet-dance byte (mode 6).
    // Files written before a ShowTime pet room recorded 6 say 4 and carry it: in mode 4
    // the layout that takes the file's bytes exactly is the one it was written with.
    ReplayFileData f;
    std::size_t rest = 0;
    const bool peek = size >= kMagicBytes + kReplayHeaderSize;
    const bool magic = peek && std::memcmp(data, "REPLAY00000", 11) == 0 &&
                       data[11] >= '1' && data[11] <= '4';
    const uint8_t mode = peek ? data[(magic ? kMagicBytes : 0) + kReaderModeAt] : 0;
    bool failed = ReadReplayLayout(data, size, nameDate, mode == 6, f, &rest);
    // The plain layout stands if it ends exactly at the last byte. A one-player file that does
    // carry the pet byte leaves one byte over here, which triggers the second try.
    if (mode == 4 && (failed || rest != 0)) {
        // A fresh object is needed because the first pass has already appended records and events
        // to f. If this try fails or leaves bytes over, the first result, good or failed, is kept.
        ReplayFileData pets;
        std::size_t petRest = 0;
        if (!ReadReplayLayout(data, size, nameDate, true, pets, &petRest) && petRest == 0) {
            // Corrects the stored mode so that users of the header see the layout that was really
            // read.
            pets.header[kReaderModeAt] = 6;
            f = std::move(pets);
            failed = false;
        }
    }
    if (failed) {
        return true;
    }
    *out = std::move(f);
    return false;
}

bool ReadReplayFile(const char* path, ReplayFileData* out) {
    if (path == nullptr) {
        return true;
    }
    std::ifstream in(plat::ResolvePath(path), std::ios::binary);
    if (!in) {
        return true;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // The date comes from the path as given, not the resolved one, since the digit positions
    // depend on its prefix.
    if (ReadReplayBytes(bytes.data(), bytes.size(), ReplayNameDate(path), out)) {
        ZOR_LOG(LOG_WARNING, "ReadReplayFile", "cannot read %s", path);
        return true;
    }
    return false;
}
