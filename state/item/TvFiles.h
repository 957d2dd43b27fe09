// The files the house television lists: recorded matches ("record/*.rec") dated from
// their header, screenshots ("screensave/*.bmp") dated from their names, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TvFileEntry {
    std::string fileName; // GBK, without the folder
    int32_t year = 0;     // replays: years after 2000; screenshots: the full year
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// The date of a replay from its first bytes: an optional 12-byte magic "REPLAY000001" to
// "REPLAY000004", then the header whose bytes 112-135 hold six 32-bit integers. Fields
// the bytes do not reach stay 0.
TvFileEntry ReplayEntry(const std::string& name, const uint8_t* head, std::size_t size);
// The date of a screenshot from its name "%04d%02d%02d_%02d%02d%02d"; fields the name
// does not fill stay 0.
TvFileEntry ScreenshotEntry(const std::string& name);
// Newest first, by year, month, day, hour, minute and second.
void SortNewestFirst(std::vector<TvFileEntry>& entries);
// The entries of a folder's files with suffix: replays read from their first 188 bytes.
std::vector<TvFileEntry> ScanReplays();
std::vector<TvFileEntry> ScanScreenshots();
