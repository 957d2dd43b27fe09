/*
 * Builds the client's song tables and hands out copies of their records by index or by list
 * position. The song list file is the main source; when it cannot be opened, the records come from
 * the song files in the music folder. The highest song number sizes the tables, so it has to be
 * known before anything is stored. Song n sits at n - 1 in the keyboard, mat, MoveUp and drum
 * tables, and at 2n - 2 (keyboard) and 2n - 1 (mat) in the combined one. Once the tables are
 * filled the server configuration is loaded, and RebuildLists derives the position lists from the
 * flags in the records.
 */
#include "note/SongMgr.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/fs/Path.h"
#include "platform/text/Gbk.h"
#include "platform/window/MessageBox.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/LogMgr.h"

// Set by the constructor to the newest manager; the object is not owned through this pointer.
CSongMgr* g_pSongMgr = nullptr;

namespace {

constexpr const char* kMusicFolder = "music\\";
constexpr const char* kMoveUpFolder = "music\\MoveUp\\";
constexpr const char* kDrumFolder = "music\\Drum\\";

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool EndsWithIgnoreCase(const std::string& name, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    // The length test comes first, since name.size() - n would wrap for a name shorter than the
    // suffix.
    return name.size() >= n && Lower(name.substr(name.size() - n)) == Lower(suffix);
}

// Reads characters 4 to 7, so the caller must pass at least eight. "vktm0123.vkm" gives 123. One
// non-digit makes the result 0, which callers take as no song number, as they do "0000".
uint32_t DigitsAt4(const std::string& lower) {
    uint32_t number = 0;
    for (std::size_t i = 4; i < 8; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(lower[i]))) {
            return 0;
        }
        number = number * 10 + static_cast<uint32_t>(lower[i] - '0');
    }
    return number;
}

// The names in a folder (GBK), in name order; an enumeration error ends the list there.
std::vector<std::string> ListFolder(const char* gbkFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads report failures without throwing, so a missing folder gives an
    // empty list.
    std::filesystem::directory_iterator it(plat::ResolvePath(gbkFolder), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            names.push_back(plat::Utf8ToGbk(it->path().filename().string()));
        }
    }
    // The file system promises no order. Sorting makes the result repeatable, which matters when
    // two files carry the same song number and the later one wins.
    std::sort(names.begin(), names.end());
    return names;
}

// The records of a song list image: a u16 count, then that many records; a short record
// ends the list.
std::vector<SongRecord> ParseSongList(const uint8_t* data, std::size_t size) {
    std::vector<SongRecord> records;
    if (!data || size < 2) {
        return records;
    }
    const uint16_t count = static_cast<uint16_t>(data[0] | data[1] << 8);
    // Counts whole records only. An image that announces 5 records but has room for two and a half
    // yields 2.
    const std::size_t available = (size - 2) / SongRecord::kSize;
    records.resize(std::min<std::size_t>(count, available));
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::memcpy(records[i].bytes, data + 2 + i * SongRecord::kSize, SongRecord::kSize);
    }
    return records;
}

// True means the file could be opened, even if it holds no record; the callers then do not fall
// back to the song files.
bool ReadSongListFile(std::vector<SongRecord>& out) {
    CWinFile file;
    if (!file.OpenRead(CSongMgr::kSongListPath)) {
        return false;
    }
    uint16_t count = 0;
    if (file.ReadU16(&count) == 1) {
        for (uint16_t i = 0; i < count; ++i) {
            SongRecord r;
            // Read is compared with 1, one complete record, and not with a byte count. Records
            // read before a short one are kept.
            if (file.Read(r.bytes, SongRecord::kSize) != 1) {
                ZOR_LOG(LOG_WARNING, "CSongMgr::Load", "Songlist.dat ends after %u of %u records",
                        static_cast<unsigned>(i), static_cast<unsigned>(count));
                break;
            }
            out.push_back(r);
        }
    }
    file.Close();
    return true;
}

// The highest number, not the count of records: songs 1, 2 and 7 need seven slots, and the gaps
// stay empty. No records give 0.
uint16_t HighestNumber(const std::vector<SongRecord>& records) {
    uint32_t highest = 0;
    for (const SongRecord& r : records) {
        highest = std::max(highest, r.GetSongNumber());
    }
    return static_cast<uint16_t>(highest);
}

// Stands in for HighestNumber when there is no list file, taking the numbers from the file names.
uint16_t HighestSongFileNumber() {
    uint32_t highest = 0;
    for (const std::string& name : ListFolder(kMusicFolder)) {
        if (EndsWithIgnoreCase(name, ".vkm")) {
            highest = std::max(highest, CSongMgr::ParseSongFileName(name));
        }
    }
    return static_cast<uint16_t>(highest);
}

} // namespace

CSongMgr::CSongMgr() {
    g_pSongMgr = this;
}

CSongMgr::~CSongMgr() {
    // A newer manager may have taken over the global pointer, and destroying the older one must
    // not clear it.
    if (g_pSongMgr == this) {
        g_pSongMgr = nullptr;
    }
}

void CSongMgr::Init() {
    Load();
}

uint32_t CSongMgr::ParseSongFileName(const std::string& name) {
    // Four letters, four digits and a four-character extension. The length test also guarantees
    // the eight characters DigitsAt4 reads.
    if (name.size() != 12) {
        return 0;
    }
    const std::string lower = Lower(name);
    if (lower.compare(0, 4, "vktm") != 0 && lower.compare(8, 4, ".vkm") != 0) {
        return 0;
    }
    return DigitsAt4(lower);
}

uint32_t CSongMgr::ParseChartFileName(const std::string& name) {
    // Four letters, four digits, one more character and ".newGn" make 15. The ninth character is
    // not looked at, and ScanCharts has already tested the ending.
    if (name.size() != 15) {
        return 0;
    }
    const std::string lower = Lower(name);
    return lower.compare(0, 4, "vktm") == 0 ? DigitsAt4(lower) : 0;
}

// Leaves all tables without slots, so index lookups return an empty record until the next load.
void CSongMgr::Clear() {
    m_allRecords.clear();
    m_keyboardRecords.clear();
    m_matRecords.clear();
    m_moveUpRecords.clear();
    m_drumRecords.clear();
    m_presence.clear();
    m_highestSong = 0;
    for (int list = 0; list < kListCount; ++list) {
        m_keyboardLists[list].clear();
        m_matLists[list].clear();
        m_moveUpLists[list].clear();
        m_drumLists[list].clear();
    }
}

// Finds the highest number and sizes the presence table without allocating or filling any record
// table. False means no song was found.
bool CSongMgr::CountSongs() {
    std::vector<SongRecord> listed;
    m_highestSong = ReadSongListFile(listed) ? HighestNumber(listed) : HighestSongFileNumber();
    m_presence.assign(m_highestSong, {0, 0});
    return m_highestSong != 0;
}

// Needs m_highestSong to be final. The tables get their full size here because the fillers assign
// to slots by index and never grow them.
void CSongMgr::AllocateRecords() {
    const SongRecord empty;
    m_keyboardRecords.assign(m_highestSong, empty);
    m_matRecords.assign(m_highestSong, empty);
    m_moveUpRecords.assign(m_highestSong, empty);
    m_drumRecords.assign(m_highestSong, empty);
    // Two slots per song, keyboard then mat, so both versions can be held side by side.
    m_allRecords.assign(std::size_t{m_highestSong} * 2, empty);
}

// Song 5 as a keyboard record goes to keyboard slot 4 and combined slot 8; its mat record goes to
// mat slot 4 and combined slot 9. A repeated number replaces the earlier record.
void CSongMgr::StoreListedRecord(const SongRecord& listed) {
    const uint32_t n = listed.GetSongNumber();
    if (n == 0 || n > m_highestSong) {
        return; // no slot for it
    }
    // A copy, because the list flags are changed before storing.
    SongRecord r = listed;
    for (int list = 0; list < kListCount; ++list) {
        r.SetListFlag(list, 0); // the server decides the lists
    }
    if (r.IsKeyboard()) {
        m_keyboardRecords[n - 1] = r;
        m_allRecords[2 * n - 2] = r;
        m_presence[n - 1].first = 1;
    } else {
        // Whatever is not a keyboard record is stored as a mat record.
        m_matRecords[n - 1] = r;
        m_allRecords[2 * n - 1] = r;
        m_presence[n - 1].second = 1;
    }
}

void CSongMgr::Load() {
    LoadList(true);
}

// Leaves the MoveUp and drum tables allocated but with empty records.
void CSongMgr::LoadWithoutCharts() {
    LoadList(false);
}

// The order matters: the highest number sizes the tables, the tables must exist before records are
// stored, and the server configuration comes when they are filled. With no song found it stops
// early, without scanning charts or loading that configuration.
void CSongMgr::LoadList(bool scanCharts) {
    Clear();
    std::vector<SongRecord> listed;
    const bool haveList = ReadSongListFile(listed);
    m_highestSong = haveList ? HighestNumber(listed) : HighestSongFileNumber();
    m_presence.assign(m_highestSong, {0, 0});
    if (m_highestSong == 0) {
        ZOR_LOG(LOG_WARNING, "CSongMgr::Load", "no song found");
        return;
    }
    AllocateRecords();
    // Charts come after the allocation because ScanCharts writes straight into slots and drops
    // numbers above m_highestSong.
    if (scanCharts) {
        ScanCharts(kMoveUpFolder, m_moveUpRecords);
        ScanCharts(kDrumFolder, m_drumRecords);
    }
    if (haveList) {
        for (const SongRecord& r : listed) {
            StoreListedRecord(r);
        }
    } else {
        LoadFromSongFiles();
    }
    RunServerConfig();
}

// Same steps as LoadList, but from a buffer and without any fallback: a null, short or empty image
// leaves the manager empty. The MoveUp and drum folders are not scanned.
void CSongMgr::LoadSongListFromMemory(const uint8_t* data, std::size_t size) {
    Clear();
    const std::vector<SongRecord> listed = ParseSongList(data, size);
    m_highestSong = HighestNumber(listed);
    m_presence.assign(m_highestSong, {0, 0});
    if (m_highestSong == 0) {
        return;
    }
    AllocateRecords();
    for (const SongRecord& r : listed) {
        StoreListedRecord(r);
    }
    RunServerConfig();
}

void CSongMgr::ScanCharts(const char* folder, std::vector<SongRecord>& records) {
    std::vector<std::string> charts;
    for (const std::string& name : ListFolder(folder)) {
        if (EndsWithIgnoreCase(name, ".newGn")) {
            charts.push_back(name);
        }
    }
    // An empty or missing folder shows the player a message, but loading goes on with that table's
    // records empty.
    if (charts.empty()) {
        plat::MessageBoxA(nullptr, plat::Gbk("没有您要找的文件"), plat::Gbk("错误"), plat::MB_OK);
        return;
    }
    for (const std::string& name : charts) {
        const uint32_t n = ParseChartFileName(name);
        if (n == 0 || n > m_highestSong) {
            continue; // no song of that number
        }
        const std::string path = std::string(folder) + name;
        CWinFile file;
        SongRecord r;
        // A newGn chart begins with its song record, so one read from the start of the file is
        // enough.
        if (!file.OpenRead(path.c_str()) || file.Read(r.bytes, SongRecord::kSize) != 1) {
            ZOR_LOG(LOG_WARNING, "CSongMgr::Load", "chart %s has no song record", path.c_str());
            continue;
        }
        // The chart's own list flags are kept here, whereas StoreListedRecord clears them. If two
        // names give the same number, the later one in name order stays.
        records[n - 1] = r;
    }
}

void CSongMgr::LoadFromSongFiles() {
    for (const std::string& name : ListFolder(kMusicFolder)) {
        if (!EndsWithIgnoreCase(name, ".vkm")) {
            continue;
        }
        const uint32_t n = ParseSongFileName(name);
        if (n == 0 || n > m_highestSong) {
            continue;
        }
        const std::string path = kMusicFolder + name;
        CWinFile file;
        // A song file holds one leading byte, which is read past, then the keyboard record and the
        // mat record.
        SongRecord records[2];
        uint8_t skipped = 0;
        if (!file.OpenRead(path.c_str()) || file.ReadU8(&skipped) != 1 ||
            file.Read(records[0].bytes, SongRecord::kSize) != 1 ||
            file.Read(records[1].bytes, SongRecord::kSize) != 1) {
            ZOR_LOG(LOG_WARNING, "CSongMgr::Load", "song %s has no records", path.c_str());
            continue;
        }
        // Both records are stored under the number in the file name, whatever the name comparison
        // below decides; that comparison affects just the presence marks.
        m_keyboardRecords[n - 1] = records[0];
        m_allRecords[2 * n - 2] = records[0];
        m_matRecords[n - 1] = records[1];
        m_allRecords[2 * n - 1] = records[1];
        // Only list A is filled from the files' flags. The entries are slot indexes, so song 12 is
        // added as 11.
        if (records[0].GetListFlag(LIST_A) != 0) {
            m_keyboardLists[LIST_A].push_back(static_cast<int32_t>(n - 1));
        }
        if (records[1].GetListFlag(LIST_A) != 0) {
            m_matLists[LIST_A].push_back(static_cast<int32_t>(n - 1));
        }
        // A record belongs to this file when its name, less its extension, is the file's.
        const std::string base = Lower(name.substr(0, name.find('.')));
        // Records 0 and 1 are the keyboard and mat versions. For "VKTM0012.vkm" the base is
        // "vktm0012", and a record naming "vktm0012.vkm" marks its version present.
        for (int i = 0; i < 2; ++i) {
            const std::string_view recorded = records[i].GetFileName();
            // Shorter names have no four-character extension to cut, and size() - 4 would wrap.
            if (recorded.size() < 4) {
                continue;
            }
            const std::string stem(recorded.substr(0, recorded.size() - 4));
            if (Lower(stem) == base) {
                (i == 0 ? m_presence[n - 1].first : m_presence[n - 1].second) = 1;
            }
        }
    }
}

void CSongMgr::RunServerConfig() {
    // The manager also works without a client configuration; the flags then stay as loaded.
    if (g_pClientConfig) {
        g_pClientConfig->LoadServerConfig();
    }
}

// Needed after list flags change, because the lists are separate copies of what the flags say.
void CSongMgr::RebuildLists() {
    // Emptied first, otherwise a second call would add every song again.
    for (int list = 0; list < kListCount; ++list) {
        m_keyboardLists[list].clear();
        m_matLists[list].clear();
        m_moveUpLists[list].clear();
        m_drumLists[list].clear();
    }
    // Takes the index from the record's own number, not from its place in the table, so records
    // numbered 0 have to be skipped before the call.
    const auto index = [](const SongRecord& r) {
        return static_cast<int32_t>(r.GetSongNumber()) - 1;
    };
    for (const SongRecord& r : m_allRecords) {
        if (r.GetSongNumber() == 0) {
            continue;
        }
        // The combined table holds both versions, so one walk fills the keyboard and the mat
        // lists. A song flagged for several lists is entered in each.
        auto* lists = r.IsKeyboard() ? m_keyboardLists : m_matLists;
        for (int list = 0; list < kListCount; ++list) {
            if (r.GetListFlag(list) != 0) {
                lists[list].push_back(index(r));
            }
        }
    }
    // MoveUp and drum records are not in the combined table and are walked separately.
    for (int list = 0; list < kListCount; ++list) {
        for (const SongRecord& r : m_moveUpRecords) {
            if (r.GetSongNumber() != 0 && r.GetListFlag(list) != 0) {
                m_moveUpLists[list].push_back(index(r));
            }
        }
        for (const SongRecord& r : m_drumRecords) {
            if (r.GetSongNumber() != 0 && r.GetListFlag(list) != 0) {
                m_drumLists[list].push_back(index(r));
            }
        }
    }
}

namespace {

void CopyRecord(const std::vector<SongRecord>& records, int32_t index, SongRecord* out) {
    if (!out) {
        return;
    }
    // A bad index overwrites the output with an empty record, so the caller never sees stale data
    // from an earlier call.
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) {
        *out = SongRecord();
        return;
    }
    *out = records[index];
}

// The -1 for a position past the end is carried on as an index, which CopyRecord turns into an
// empty record.
int32_t ListEntry(const std::vector<int32_t>& list, uint32_t position) {
    return position < list.size() ? list[position] : -1;
}

} // namespace

// The meaning of index depends on which: n - 1 for keyboard (1) and mat (0), but the combined
// table's 2n - 2 or 2n - 1 for any other value.
void CSongMgr::CopySong(int32_t index, SongRecord* out, int which) const {
    CopyRecord(which == 1   ? m_keyboardRecords
               : which == 0 ? m_matRecords
                            : m_allRecords,
               index, out);
}

// Returns the song index so the caller can use it in later lookups; -1 says the position is past
// the end, and the record is then empty.
int32_t CSongMgr::CopyFromList(const std::vector<int32_t>& list, uint32_t position, SongRecord* out,
                               int which) const {
    const int32_t index = ListEntry(list, position);
    CopySong(index, out, which);
    return index;
}

// device picks both the list and the table, so that the index found in the one fits the other: 1
// is keyboard, 0 is mat.
int32_t CSongMgr::CopySongA(uint32_t position, SongRecord* out, uint32_t device) const {
    return CopyFromList(GetList(LIST_A, device), position, out, static_cast<int>(device));
}

int32_t CSongMgr::CopySongB(uint32_t position, SongRecord* out, uint32_t device) const {
    return CopyFromList(GetList(LIST_B, device), position, out, static_cast<int>(device));
}

int32_t CSongMgr::CopySongC(uint32_t position, SongRecord* out, uint32_t device) const {
    return CopyFromList(GetList(LIST_C, device), position, out, static_cast<int>(device));
}

// The index is the song number less one; a song without a MoveUp chart gives the empty record its
// slot was allocated with.
void CSongMgr::CopyMoveUpSong(int32_t index, SongRecord* out) const {
    CopyRecord(m_moveUpRecords, index, out);
}

void CSongMgr::CopyDrumSong(int32_t index, SongRecord* out) const {
    CopyRecord(m_drumRecords, index, out);
}

// Position counts within MoveUp list A, so it shifts when RebuildLists runs; the returned index
// stays tied to the song number.
int32_t CSongMgr::CopyMoveUpSongA(uint32_t position, SongRecord* out) const {
    const int32_t index = ListEntry(m_moveUpLists[LIST_A], position);
    CopyMoveUpSong(index, out);
    return index;
}

// The drum lists index the drum table alone, so the result must be used with CopyDrumSong, as
// here.
int32_t CSongMgr::CopyDrumSongA(uint32_t position, SongRecord* out) const {
    const int32_t index = ListEntry(m_drumLists[LIST_A], position);
    CopyDrumSong(index, out);
    return index;
}

int32_t CSongMgr::CopyDrumSongB(uint32_t position, SongRecord* out) const {
    const int32_t index = ListEntry(m_drumLists[LIST_B], position);
    CopyDrumSong(index, out);
    return index;
}

int32_t CSongMgr::CopyDrumSongC(uint32_t position, SongRecord* out) const {
    const int32_t index = ListEntry(m_drumLists[LIST_C], position);
    CopyDrumSong(index, out);
    return index;
}

// Tells whether a version of a song was found while loading, 1 or 0. Here 0 selects the keyboard
// half and 1 the mat half, while CopySong takes 1 for keyboard. An index outside the table reads
// as 0.
int32_t CSongMgr::GetSongValue(int32_t songIndex, int which) const {
    if (songIndex < 0) {
        return 0;
    }
    const auto i = static_cast<std::size_t>(songIndex);
    if (which == 0 || which == 1) {
        if (i >= m_presence.size()) {
            return 0;
        }
        return which == 0 ? m_presence[i].first : m_presence[i].second;
    }
    // Any other value of which uses the combined numbering, two indexes per song: 9 is the mat
    // half of pair 4, which is song 5.
    if (i >= m_presence.size() * 2) {
        return 0;
    }
    return i % 2 == 0 ? m_presence[i / 2].first : m_presence[i / 2].second;
}
