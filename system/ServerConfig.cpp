// serverconfig.dat: the server's song lists, a 4-byte header and a DES-enciphered body.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "note/SongMgr.h"
#include "platform/fs/Path.h"
#include "system/ClientConfig.h"
#include "system/Des.h"
#include "system/LogMgr.h"
#include "system/Settings.h"

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr int kGroupCount = 7;

// Reads the deciphered body. Every count is checked against the bytes left before
// anything is taken, so a damaged file stops the reading instead of running past the end.
class BodyReader {
public:
    // The data is borrowed, not copied, so the buffer must outlive the reader.
    BodyReader(const uint8_t* data, std::size_t size) : m_data(data), m_left(size) {}

    bool U16(uint16_t& v) {
        if (!Have(2, 1, "u16")) {
            return false;
        }
        v = static_cast<uint16_t>(m_data[0] | m_data[1] << 8);
        Skip(2);
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Have(4, 1, "u32")) {
            return false;
        }
        v = Peek32(0);
        Skip(4);
        return true;
    }
    // A count followed by count items of itemSize bytes each.
    bool Count(uint32_t& count, std::size_t itemSize, const char* what) {
        // U32 has already consumed the count when Have runs, so the items are measured against the
        // bytes that follow it.
        return U32(count) && Have(itemSize, count, what);
    }
    // Takes four bytes without a check. Callers must first have covered them through Count, as the
    // list and pair loops do.
    uint32_t Take32() {
        const uint32_t v = Peek32(0);
        Skip(4);
        return v;
    }
    void Skip(std::size_t n) {
        m_data += n;
        m_left -= n;
    }

private:
    bool Have(std::size_t itemSize, uint32_t count, const char* what) const {
        // Dividing avoids the overflow that count * itemSize could have: a count of 0x40000001
        // with 4-byte items would wrap to 4 in 32 bits. With 10 bytes left and 4-byte items, 10 /
        // 4 = 2, so a count of 3 is refused.
        if (count <= m_left / itemSize) {
            return true;
        }
        ZOR_LOG(LOG_ERROR, "CClientConfig::LoadServerConfig",
                "serverconfig.dat damaged: %u %s needed, %zu bytes left", count, what, m_left);
        return false;
    }
    uint32_t Peek32(std::size_t at) const {
        return static_cast<uint32_t>(m_data[at]) | static_cast<uint32_t>(m_data[at + 1]) << 8 |
               static_cast<uint32_t>(m_data[at + 2]) << 16 |
               static_cast<uint32_t>(m_data[at + 3]) << 24;
    }

    const uint8_t* m_data;
    std::size_t m_left;
};

bool ReadList(BodyReader& in, std::vector<uint32_t>& out) {
    uint32_t n = 0;
    if (!in.Count(n, 4, "list values")) {
        return false;
    }
    // The count has passed the check against the bytes left, so a damaged one cannot ask for a
    // huge reservation here.
    out.reserve(out.size() + n);
    for (uint32_t i = 0; i < n; ++i) {
        out.push_back(in.Take32());
    }
    return true;
}

bool Contains(const std::vector<uint32_t>& sorted, uint32_t id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The zero-based ids of the available songs of records that occur in a and in b.
void CollectAvailable(const std::vector<SongRecord>& records, const std::vector<uint32_t>& a,
                      const std::vector<uint32_t>& b, std::vector<uint32_t>& inA,
                      std::vector<uint32_t>& inB) {
    // The binary search needs sorted input. Sorting copies leaves the caller's lists in file
    // order.
    const auto sortedA = Sorted(a);
    const auto sortedB = Sorted(b);
    for (const SongRecord& r : records) {
        if (!r.IsAvailable()) {
            continue;
        }
        // Song number 1 becomes id 0, the base the file's lists use. An id found in both lists
        // goes to both outputs, and the outputs follow the order of the records.
        const uint32_t k = r.GetSongNumber() - 1;
        if (Contains(sortedB, k)) {
            inB.push_back(k);
        }
        if (Contains(sortedA, k)) {
            inA.push_back(k);
        }
    }
}

} // namespace

// Empties the lists but leaves m_serverConfigVersion as it was.
void CClientConfig::ClearServerLists() {
    m_headerList1.clear();
    m_headerList2.clear();
    m_group0List.clear();
    for (auto& mode : m_modes) {
        mode = ServerModeLists();
    }
}

void CClientConfig::SaveServerConfig() {
    // A new copy beside the old one, then renamed over it: a failed write never leaves a
    // damaged file behind.
    const std::string fresh = std::string(kServerConfigFileName) + ".new";
    if (std::FILE* file = OpenFile(fresh.c_str(), "wb")) {
        bool written = true;
        // With an empty buffer the new file is empty too, and a later load finds no header in it
        // and takes nothing from it.
        if (!serverConfigBuffer.empty()) {
            written = std::fwrite(serverConfigBuffer.data(), 1, serverConfigBuffer.size(), file) ==
                      serverConfigBuffer.size();
        }
        // Buffered bytes may reach the disk only at the close, so its result counts as well.
        // fclose stands first in the condition so that the file is closed even after a short
        // write.
        written = std::fclose(file) == 0 && written;
        const std::string from = plat::ResolvePath(fresh.c_str());
        if (!written || std::rename(from.c_str(), plat::ResolvePath(kServerConfigFileName).c_str()) != 0) {
            std::remove(from.c_str());
        }
    }
    // The received bytes and their counters are dropped whether or not the file could be replaced.
    serverConfigBuffer.clear();
    serverConfigBuffer.shrink_to_fit();
    serverConfigReceived = 0;
    serverConfigTotal = 0;
    // Emptying the header lists also reopens the check at the top of LoadServerConfig, so the next
    // call reads the file again.
    ClearServerLists();
}

void CClientConfig::LoadServerConfig() {
    if (!m_headerList1.empty() || !m_headerList2.empty()) {
        return; // read already
    }
    std::FILE* file = OpenFile(kServerConfigFileName, "rb");
    if (!file) {
        return;
    }
    std::vector<uint8_t> image;
    uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        image.insert(image.end(), chunk, chunk + n);
    }
    std::fclose(file);
    LoadServerConfigFromMemory(image.data(), image.size());
}

// Returns true only when the whole body was read. On false, out still holds what came before the
// stop, and deciphered, versionRead and groupsRead tell the caller how far that goes.
bool ReadServerConfigImage(const uint8_t* data, std::size_t size, ServerConfigImage& out) {
    out = ServerConfigImage();
    if (!data || size < kHeaderSize) {
        return false; // no body: as if the file were missing
    }
    std::vector<uint8_t> key = zor::GetSettingBytes(zor::kServerConfigKey);
    // DES takes an 8-byte key. A setting that is not valid hex comes back empty and ends here as
    // well.
    if (key.size() != 8) {
        ZOR_LOG(LOG_ERROR, "CClientConfig::LoadServerConfig",
                "the serverconfig key setting is not 8 bytes");
        return false;
    }
    const std::size_t length = size - kHeaderSize;
    // Rounded up to whole 8-byte DES blocks: a length of 13 gives (13 + 7) / 8 * 8 = 16 bytes.
    std::vector<uint8_t> body((length + 7) / 8 * 8, 0);
    if (length > 0) {
        DesCryptBuffer(body.data(), data + kHeaderSize, length, key.data(), 8, true);
    }
    std::fill(key.begin(), key.end(), 0);
    out.deciphered = true;

    // The reader gets the unrounded length, so the fill bytes of the last block are not taken for
    // data.
    BodyReader in(body.data(), length);
    uint32_t version = 0;
    if (!in.U32(version)) {
        return false;
    }
    out.version = static_cast<int32_t>(version);
    out.versionRead = true;
    if (!ReadList(in, out.header1) || !ReadList(in, out.header2)) {
        return false;
    }
    for (int group = 0; group < kGroupCount; ++group) {
        uint16_t flags[3] = {};
        for (auto& flag : flags) {
            if (!in.U16(flag)) {
                return false;
            }
        }
        // Group 0 sets the song catalogue's flags; its own three flags are unused.
        ServerModeLists* mode = group > 0 ? &out.modes[group - 1] : nullptr;
        if (mode) {
            for (int i = 0; i < 3; ++i) {
                // Exactly 1 means set; any other value, such as 2, reads as false.
                mode->flags[i] = flags[i] == 1;
            }
        }
        uint32_t e = 0;
        // Eight bytes per item cover both Take32 calls of each pair in the loop below.
        if (!in.Count(e, 8, "e-pairs")) {
            return false;
        }
        for (uint32_t i = 0; i < e; ++i) {
            const uint32_t id = in.Take32();
            const uint32_t value = in.Take32();
            // Group 0 keeps its pairs whole. In the other groups the top byte of the value picks
            // the list: 0x00FFFFFF sends the id to a, 0x01000000 sends it to b.
            if (!mode) {
                out.group0.emplace_back(id, value);
            } else if (value < 0x1000000) {
                mode->a.push_back(id);
            } else {
                mode->b.push_back(id);
            }
        }
        uint32_t f = 0;
        if (!in.Count(f, 8, "f-pairs")) {
            return false;
        }
        for (uint32_t i = 0; i < f; ++i) {
            const uint32_t id = in.Take32();
            const uint32_t value = in.Take32();
            // Group 0's pairs are taken and dropped, so that the next group starts at the right
            // byte. Elsewhere the low byte decides: 0x100 goes to c, 0x101 to d.
            if (mode) {
                ((value & 0xFF) == 0 ? mode->c : mode->d).push_back(id);
            }
        }
        // Counted only once both pair lists are in, so a group that broke off midway is not
        // included.
        out.groupsRead = group + 1;
    }
    return true;
}

void CClientConfig::LoadServerConfigFromMemory(const uint8_t* data, std::size_t size) {
    if (!m_headerList1.empty() || !m_headerList2.empty()) {
        return;
    }
    ServerConfigImage image;
    ReadServerConfigImage(data, size, image); // stops at the first damage, keeping what was read
    // Without a deciphered body the lists from an earlier load stay untouched.
    if (!image.deciphered) {
        return;
    }
    // A file whose header lists were empty is read again at every call: start afresh.
    ClearServerLists();
    if (image.versionRead) {
        m_serverConfigVersion = image.version;
    }
    m_headerList1 = std::move(image.header1);
    m_headerList2 = std::move(image.header2);
    // The id is listed even when there is no song manager or no record carries it.
    for (const auto& [id, value] : image.group0) {
        SetSongFlags(id, value);
        m_group0List.push_back(id);
    }
    for (int k = 0; k < kModeCount; ++k) {
        ServerModeLists& mode = m_modes[k];
        mode = std::move(image.modes[k]);
        // Mode k comes from group k + 1, so it is complete when k + 1 < groupsRead. With
        // groupsRead 3, modes 0 and 1 get their derived lists, while mode 2 keeps just the ids
        // read before the stop.
        if (g_pSongMgr && k + 1 < image.groupsRead) {
            CollectAvailable(g_pSongMgr->MoveUpRecords(), mode.a, mode.b, mode.e, mode.f);
            CollectAvailable(g_pSongMgr->DrumRecords(), mode.a, mode.b, mode.g, mode.h);
        }
    }
    if (g_pSongMgr) {
        // Comes last, when the song flags and all mode lists are in place.
        g_pSongMgr->RebuildLists();
    }
}

void CClientConfig::SetSongFlags(uint32_t id, uint32_t value) {
    if (!g_pSongMgr) {
        return;
    }
    // Widened to 64 bits so that id 0xFFFFFFFF becomes 0x100000000, which no 32-bit song number
    // equals, instead of wrapping to 0.
    const uint64_t number = static_cast<uint64_t>(id) + 1;
    const auto update = [number, value](std::vector<SongRecord>& records) {
        for (SongRecord& r : records) {
            if (r.GetSongNumber() == number) {
                // The three low bytes become flags 0, 1 and 2: a value of 0x00030201 sets them to
                // 1, 2 and 3. The top byte is ignored.
                r.SetListFlag(0, static_cast<uint8_t>(value));
                r.SetListFlag(1, static_cast<uint8_t>(value >> 8));
                r.SetListFlag(2, static_cast<uint8_t>(value >> 16));
            }
        }
    };
    update(g_pSongMgr->AllRecords());
    update(g_pSongMgr->KeyboardRecords());
    update(g_pSongMgr->MatRecords());
    update(g_pSongMgr->MoveUpRecords());
}
