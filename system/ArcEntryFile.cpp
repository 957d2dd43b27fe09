#include <algorithm>
#include <cstring>
#include <string_view>

#include "system/ArcFormat.h"
#include "system/File.h"
#include "system/Gbk936.h"

namespace {

// Per thread: a loader selecting a sub-archive leaves the main thread's choice alone.
// Loader threads copy it from their starter (see the state base).
thread_local char t_selection[kArcPathSize] = {};
// The selection as a name prefix, kept with it: "Datas\UI.bin" gives DATAS\UI\,
// "Datas.bin" DATAS\; empty without a '.'.
thread_local char t_prefix[kArcPathSize] = {};
thread_local std::size_t t_prefixLength = 0;

} // namespace

void SetCurrentArc(const char* path) {
    MbsCopy(t_selection, sizeof t_selection, path ? path : "");
    MbsCopy(t_prefix, sizeof t_prefix, t_selection);
    char* dot = const_cast<char*>(MbsRChr(t_prefix, '.'));
    if (dot == nullptr) {
        t_prefix[0] = '\0';
        t_prefixLength = 0;
        return;
    }
    dot[0] = '\\';
    dot[1] = '\0';
    MbsUpr(t_prefix);
    t_prefixLength = std::strlen(t_prefix);
}

void ClearCurrentArc() {
    t_selection[0] = '\0';
    t_prefix[0] = '\0';
    t_prefixLength = 0;
}

std::string GetCurrentArc() {
    return t_selection;
}

bool CArcEntryFile::Open(const char* path) {
    m_entry = nullptr;
    m_position = 0;
    CDiskFile::Close();
    if (path == nullptr) {
        return false;
    }
    // One pass to the stored form; the selection's prefix is stored form already.
    char stored[kArcPathSize];
    std::size_t folderLength = 0;
    const std::size_t length = ArcStoredName(path, stored, &folderLength);
    const std::size_t prefixLength = t_prefixLength;
    // A path whose folder already names the selected one is taken as it is.
    const bool prefixed =
        prefixLength != 0 &&
        std::string_view(stored, folderLength).find(std::string_view(t_prefix, prefixLength)) ==
            std::string_view::npos;
    const ArcEntry* entry = nullptr;
    if (!prefixed) {
        entry = CArcFile::FindStoredName(stored);
    } else if (prefixLength + length < kArcPathSize) {
        char key[kArcPathSize];
        std::memcpy(key, t_prefix, prefixLength);
        std::memcpy(key + prefixLength, stored, length + 1);
        entry = CArcFile::FindStoredName(key);
    } else {
        char key[kArcPathSize];
        std::memcpy(key, t_prefix, prefixLength);
        MbsCopy(key + prefixLength, kArcPathSize - prefixLength, stored);
        entry = CArcFile::FindStoredName(key);
    }
    if (entry != nullptr) {
        m_entry = entry;
        return true;
    }
    char name[kArcPathSize];
    if (prefixed) {
        char joined[2 * kArcPathSize];
        std::memcpy(joined, t_prefix, prefixLength);
        std::strcpy(joined + prefixLength, path);
        MbsCopy(name, sizeof name, joined);
    } else {
        MbsCopy(name, sizeof name, path);
    }
    // Loose files serve only for names the index lacks.
    return OpenRead(name);
}

void CArcEntryFile::Close() {
    if (m_entry != nullptr) {
        m_entry = nullptr;
        m_position = 0;
        return;
    }
    CDiskFile::Close();
}

uint32_t CArcEntryFile::GetSize() {
    return m_entry ? m_entry->size : CDiskFile::GetSize();
}

uint32_t CArcEntryFile::Read(void* buffer, uint32_t length) {
    if (m_entry == nullptr) {
        return CDiskFile::Read(buffer, length);
    }
    const uint32_t n = CArcFile::ReadEntry(m_entry, m_position, buffer, length);
    m_position += n;
    return n;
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
    const int64_t size = m_entry->size;
    int64_t target = offset; // from the beginning
    if (origin == SEEK_ORIGIN_CURRENT) {
        target = int64_t{m_position} + offset;
    } else if (origin == SEEK_ORIGIN_END) {
        target = size - offset; // counted back from the end
    }
    m_position = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size));
    return 0;
}

bool CArcEntryFile::IsOpen() {
    return m_entry != nullptr || CDiskFile::IsOpen();
}
