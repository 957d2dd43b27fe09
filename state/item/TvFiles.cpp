/*
 * Finds recorded matches and screenshots on disk and gives each a date to sort by. The two scans
 * collect file names by suffix, turn each into an entry and sort the result. A replay is dated
 * from bytes inside the file, a screenshot from its name alone. A date field that cannot be read
 * stays 0, so an undated entry is still listed.
 */
#include "state/item/TvFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "platform/fs/Folder.h"
#include "system/File.h"

namespace {

constexpr std::size_t kMagicBytes = 12;
constexpr std::size_t kBlockBytes = 176;
constexpr std::size_t kDateOffset = 112;

bool HasMagic(const uint8_t* head, std::size_t size) {
    if (size < kMagicBytes) {
        return false;
    }
    for (const char* magic : {"REPLAY000001", "REPLAY000002", "REPLAY000003", "REPLAY000004"}) {
        if (std::memcmp(head, magic, kMagicBytes) == 0) {
            return true;
        }
    }
    return false;
}

// Built byte by byte, lowest first, so neither alignment nor the host's byte order matters.
int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

} // namespace

TvFileEntry ReplayEntry(const std::string& name, const uint8_t* head, std::size_t size) {
    TvFileEntry e;
    e.fileName = name;
    const std::size_t start = HasMagic(head, size) ? kMagicBytes : 0;
    int32_t* fields[6] = {&e.year, &e.month, &e.day, &e.hour, &e.minute, &e.second};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = start + kDateOffset + 4 * i;
        // A short read fills only the leading fields: without a magic, 120 bytes give year and
        // month and leave the rest 0.
        if (at + 4 <= size && at + 4 <= start + kBlockBytes) {
            *fields[i] = ReadI32(head + at);
        }
    }
    return e;
}

TvFileEntry ScreenshotEntry(const std::string& name) {
    TvFileEntry e;
    e.fileName = name;
    // Matching stops at the first mismatch: "20240315_1830.bmp" sets everything down to minute 30
    // and leaves second 0.
    std::sscanf(name.c_str(), "%04d%02d%02d_%02d%02d%02d", &e.year, &e.month, &e.day, &e.hour,
                &e.minute, &e.second);
    return e;
}

void SortNewestFirst(std::vector<TvFileEntry>& entries) {
    // Stable, so entries with equal dates keep the order of the folder listing.
    std::stable_sort(entries.begin(), entries.end(), [](const TvFileEntry& a, const TvFileEntry& b) {
        return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) >
               std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
    });
}

std::vector<TvFileEntry> ScanReplays() {
    std::vector<TvFileEntry> out;
    std::vector<std::string> names;
    plat::ListFilesWithSuffix("record", ".rec", names);
    for (const std::string& name : names) {
        CDiskFile file;
        // A replay that cannot be opened is left out of the list.
        if (!file.OpenRead(("record\\" + name).c_str())) {
            continue;
        }
        uint8_t head[kMagicBytes + kBlockBytes] = {};
        const uint32_t got = file.Read(head, sizeof head);
        file.Close();
        out.push_back(ReplayEntry(name, head, got));
    }
    SortNewestFirst(out);
    return out;
}

std::vector<TvFileEntry> ScanScreenshots() {
    std::vector<TvFileEntry> out;
    std::vector<std::string> names;
    plat::ListFilesWithSuffix("screensave", ".bmp", names);
    for (const std::string& name : names) {
        out.push_back(ScreenshotEntry(name));
    }
    SortNewestFirst(out);
    return out;
}
