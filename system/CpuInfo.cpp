/*
 * Fills one CCpuInfo from CPUID on the first Detect call and returns the same object from then on.
 * The clock comes from counting time-stamp ticks against a steady clock, which makes that first
 * call take about half a second unless a test value was set before. On processors other than x86
 * the fields keep their initial values. The text methods only turn values into names.
 */
#include "system/SysInfo.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define ZOR_HAVE_CPUID 1
#endif

namespace {

std::atomic<uint32_t> g_clockForTest{0};

#ifdef ZOR_HAVE_CPUID
// Time-stamp counts over half a second of real (not injectable) time.
uint32_t MeasureClockMhz() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const uint64_t tscStart = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint64_t tscEnd = __rdtsc();
    // The measured time is used, since a sleep may overrun. Ticks per microsecond are MHz:
    // 1,500,000,000 ticks in 500,000 microseconds give 3000.
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return us > 0 ? static_cast<uint32_t>((tscEnd - tscStart) / static_cast<uint64_t>(us)) : 0;
}

void DetectInto(CCpuInfo& info) {
    // __get_cpuid_max checks the identification flag and answers 0 without CPUID.
    const unsigned maxLeaf = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
    if (maxLeaf == 0)
        return;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    // CPUID delivers the vendor text in the order EBX, EDX, ECX.
    std::memcpy(info.vendor + 0, &ebx, 4);
    std::memcpy(info.vendor + 4, &edx, 4);
    std::memcpy(info.vendor + 8, &ecx, 4);
    info.vendor[12] = '\0';
    info.detected = true;

    if (maxLeaf >= 1) {
        __cpuid(1, eax, ebx, ecx, edx);
        info.mmx = (edx >> 23) & 1;
        info.sse = (edx >> 25) & 1;
        info.sse2 = (edx >> 26) & 1;
        info.tsc = (edx >> 4) & 1;
        info.brandIndex = ebx & 0xFF;
        // The flag alone is not enough: bits 16 to 23 of EBX must also count at least two logical
        // processors.
        info.htt = ((edx >> 28) & 1) && ((ebx >> 16) & 0xFF) >= 2;
    }
    // The extended range must reach past 0x80000000 before leaf 0x80000001 may be asked.
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) > 0x80000000u) {
        __cpuid(0x80000001u, eax, ebx, ecx, edx);
        info.mmx = info.mmx || ((edx >> 23) & 1);
        info.mmx2 = (edx >> 24) & 1;
        info.now3d = (edx >> 31) & 1;
        info.enow3d = (edx >> 30) & 1;
    }
    if (info.tsc) {
        const uint32_t forTest = g_clockForTest.load();
        info.clockMhz = forTest != 0 ? forTest : MeasureClockMhz();
    }
}
#else
void DetectInto(CCpuInfo&) {}
#endif

} // namespace

void SetCpuClockForTest(uint32_t mhz) {
    g_clockForTest.store(mhz);
}

const CCpuInfo& CCpuInfo::Detect() {
    // The static is initialised once, even when threads race here, so a test clock set later has
    // no effect.
    static const CCpuInfo info = [] {
        CCpuInfo detected;
        DetectInto(detected);
        return detected;
    }();
    return info;
}

std::string CCpuInfo::GetFamilyText(uint32_t brandIndex) {
    switch (brandIndex) {
    case 1:
    case 10:
        return "Intel Celeron";
    case 2:
    case 4:
        return "Intel Pentium III";
    case 3:
        return "Intel Pentium III Xeon";
    case 6:
        return "Intel Mobile Pentium III-M";
    case 7:
    case 15:
        return "Intel Mobile Celeron";
    case 8:
    case 9:
        return "Intel Pentium IV";
    case 11:
        return "Intel Xeon";
    case 12:
        return "Intel Xeon MP";
    case 14:
        return "Intel Mobile Pentium IV-M";
    default:
        return "Unknown";
    }
}

// Names carry their own spaces: MMX followed by SSE has two blanks in between.
std::string CCpuInfo::GetFeatureText() const {
    std::string text;
    if (mmx)
        text += " MMX ";
    if (mmx2)
        text += " MMX2 ";
    if (sse)
        text += " SSE ";
    if (sse2)
        text += " SSE2 ";
    if (now3d)
        text += " 3DNow ";
    if (enow3d)
        text += " E3DNow ";
    if (htt)
        text += " HTT";
    return text;
}
