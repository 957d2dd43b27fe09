#include <algorithm>
#include <cstring>

#include "system/ArcFormat.h"
#include "system/File.h"
#include "system/Gbk936.h"

namespace {

constexpr std::size_t kRootLength = sizeof kArcRootPrefix - 1;

// Per thread: a loader selecting a sub-archive leaves the main thread's choice alone.
// Loader threads copy it from their starter (see the state base).
struct ArcSelection {
    char path[kArcPathSize] = {};
    // The selection as a name prefix: "Datas\UI.bin" gives DATAS\UI\, "Datas.bin"
    // DATAS\; empty without a '.'.
    char prefix[kArcPathSize] = {};
    std::size_t prefixLength = 0;
    // The prefix as look-ups key it (without the leading DATAS\), and its hash so far.
    std::size_t keyPrefixStart = 0;
    std::size_t keyPrefixLength = 0;
    ArcHasher keyPrefixHash;
};
thread_local ArcSelection t_selection;

// Whether the folder part of a stored name already names the selected folder. A plain
// loop: most folders lack even the prefix's first letter.
bool NamesSelection(const char* stored, std::size_t folderLength, const ArcSelection& selection) {
    const std::size_t length = selection.prefixLength;
    for (std::size_t i = 0; i + length <= folderLength; ++i) {
        if (stored[i] == selection.prefix[0] &&
            std::memcmp(stored + i, selection.prefix, length) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

void SetCurrentArc(const char* path) {
    ArcSelection& s = t_selection;
    MbsCopy(s.path, sizeof s.path, path ? path : "");
    MbsCopy(s.prefix, sizeof s.prefix, s.path);
    s.prefixLength = 0;
    s.keyPrefixStart = 0;
    s.keyPrefixLength = 0;
    s.keyPrefixHash = {};
    char* dot = const_cast<char*>(MbsRChr(s.prefix, '.'));
    if (dot == nullptr) {
        s.prefix[0] = '\0';
        return;
    }
    dot[0] = '\\';
    dot[1] = '\0';
    MbsUpr(s.prefix);
    s.prefixLength = std::strlen(s.prefix);
    if (std::strncmp(s.prefix, kArcRootPrefix, kRootLength) == 0) {
        s.keyPrefixStart = kRootLength;
    }
    s.keyPrefixLength = s.prefixLength - s.keyPrefixStart;
    for (std::size_t i = s.keyPrefixStart; i < s.prefixLength; ++i) {
        s.keyPrefixHash.Add(static_cast<unsigned char>(s.prefix[i]));
    }
}

void ClearCurrentArc() {
    SetCurrentArc(nullptr);
}

std::string GetCurrentArc() {
    return t_selection.path;
}

bool CArcEntryFile::Open(const char* path) {
    m_entry = nullptr;
    m_position = 0;
    if (m_fd >= 0) {
        CDiskFile::Close();
    }
    if (path == nullptr) {
        return false;
    }
    const ArcSelection& selection = t_selection;
    // The usual case takes one pass: the name is stored and hashed in place after the
    // selection's prefix.
    ArcKey key;
    if (selection.keyPrefixLength != 0) {
        std::memcpy(key.text, selection.prefix + selection.keyPrefixStart,
                    selection.keyPrefixLength);
    }
    char* stored = key.text + selection.keyPrefixLength;
    ArcHasher hasher = selection.keyPrefixHash;
    std::size_t folderLength = 0;
    const std::size_t length = ArcStoredName(path, stored, &folderLength, &hasher);
    // A path whose folder already names the selected one is taken as it is.
    const bool prefixed =
        selection.prefixLength != 0 && !NamesSelection(stored, folderLength, selection);
    const ArcEntry* entry = nullptr;
    if (prefixed && selection.prefixLength + length < kArcPathSize) {
        key.length = selection.keyPrefixLength + length;
        key.hash = hasher.Finish();
        key.Pad();
        entry = CArcFile::FindKey(key);
    } else if (prefixed) {
        char joined[kArcPathSize];
        std::memcpy(joined, selection.prefix, selection.prefixLength);
        MbsCopy(joined + selection.prefixLength, kArcPathSize - selection.prefixLength, stored);
        entry = CArcFile::FindStoredName(joined);
    } else {
        entry = CArcFile::FindStoredName(stored);
    }
    if (entry != nullptr) {
        m_entry = entry;
        return true;
    }
    char name[kArcPathSize];
    if (prefixed) {
        char joined[2 * kArcPathSize];
        std::memcpy(joined, selection.prefix, selection.prefixLength);
        MbsCopy(joined + selection.prefixLength, sizeof joined - selection.prefixLength, path);
        MbsCopy(name, sizeof name, joined);
    } else {
        MbsCopy(name, sizeof name, path);
    }
    // Loose files serve only for names the index lacks.
    return OpenRead(name);
}

uint32_t CArcEntryFile::Write(const void* buffer, uint32_t length) {
    return m_entry ? 0 : CDiskFile::Write(buffer, length);
}

uint32_t CArcEntryFile::Tell() {
    return m_entry ? m_position : CDiskFile::Tell();
}

uint32_t CArcEntryFile::Seek(int32_t offset, int origin) {
    if (m_entry == nullptr) {
        return CDiskFile::Seek(offset, origin);
    }
    // Unsigned arithmetic: a target before the beginning wraps round and clamps to the size.
    const uint32_t size = m_entry->size;
    uint32_t target = static_cast<uint32_t>(offset); // from the beginning
    if (origin == SEEK_ORIGIN_CURRENT) {
        target = m_position + static_cast<uint32_t>(offset);
    } else if (origin == SEEK_ORIGIN_END) {
        target = size - static_cast<uint32_t>(offset); // counted back from the end
    }
    m_position = std::min(target, size);
    return 0;
}

bool CArcEntryFile::IsOpen() {
    return m_entry != nullptr || CDiskFile::IsOpen();
}
