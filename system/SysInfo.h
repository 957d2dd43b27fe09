// Texts of the log header that describe the machine.
#pragma once

#include <cstdint>
#include <string>

std::string GetStartTimeText(); // asctime of the local time, ends with a line break
std::string GetOSVersionText();
std::string GetDxVersionText();
std::string GetTotalMemoryText();
std::string GetAvailMemoryText();
std::string FormatByteSize(uint64_t bytes);

struct CCpuInfo {
    bool detected = false;
    bool mmx = false, mmx2 = false, sse = false, sse2 = false;
    bool now3d = false, enow3d = false, tsc = false, htt = false;
    uint32_t brandIndex = 0;
    uint32_t clockMhz = 0;
    char vendor[13] = {};

    // Runs once per process (the clock measurement sleeps 500 ms).
    static const CCpuInfo& Detect();
    static std::string GetFamilyText(uint32_t brandIndex);
    std::string GetFeatureText() const;
};

// Tests: report this clock speed instead of measuring it (500 ms). Only a call made before
// the first CCpuInfo::Detect counts.
void SetCpuClockForTest(uint32_t mhz);
