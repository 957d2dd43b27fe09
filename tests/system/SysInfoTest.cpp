/*
 * Pins the exact wording of the texts that describe the machine: byte sizes, processor family and
 * features, system version, memory, start time and the drawing layer. The pure formatters are
 * checked against tables of input and expected text. What depends on the host is checked by shape,
 * since its values differ from machine to machine. The drawing-layer test switches the
 * process-wide window backend, first to the null one and then to SDL, so the order of its steps
 * matters.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/SysInfo.h"

namespace {

TEST(SysInfoTest, FormatByteSizeWritesOnlyTheNonZeroParts) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    constexpr uint64_t kKB = 1024, kMB = 1024 * kKB;
    // Each part brings its own leading and trailing space, so two neighbours stand two spaces
    // apart: 2047 bytes is 1 x 1024 + 1023, giving " 1KB  1023Byte ". Megabytes are the largest
    // unit here, so 16383MB is not carried further, and zero gives an empty text.
    const Case cases[] = {
        {0, ""},
        {700, " 700Byte "},
        {kKB, " 1KB "},
        {2 * kKB - 1, " 1KB  1023Byte "},
        {512 * kMB, " 512MB "},
        {kMB + 700, " 1MB  700Byte "},
        {3 * kMB + 5 * kKB + 7, " 3MB  5KB  7Byte "},
        {16383 * kMB + 1023 * kKB, " 16383MB  1023KB "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(SysInfoTest, FamilyTextByBrandIndex) {
    struct Case {
        uint32_t brandIndex;
        const char* text;
    };
    // Indexes 0, 5, 13, 16 and 255 have no name and must fall back to "Unknown", both inside the
    // table and past its end.
    const Case cases[] = {
        {0, "Unknown"},
        {1, "Intel Celeron"},
        {2, "Intel Pentium III"},
        {3, "Intel Pentium III Xeon"},
        {4, "Intel Pentium III"},
        {5, "Unknown"},
        {6, "Intel Mobile Pentium III-M"},
        {7, "Intel Mobile Celeron"},
        {8, "Intel Pentium IV"},
        {9, "Intel Pentium IV"},
        {10, "Intel Celeron"},
        {11, "Intel Xeon"},
        {12, "Intel Xeon MP"},
        {13, "Unknown"},
        {14, "Intel Mobile Pentium IV-M"},
        {15, "Intel Mobile Celeron"},
        {16, "Unknown"},
        {255, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCpuInfo::GetFamilyText(c.brandIndex), c.text) << c.brandIndex;
}

TEST(SysInfoTest, FeatureTextJoinsTheSetFlagsInOrder) {
    CCpuInfo none;
    EXPECT_EQ(none.GetFeatureText(), "");

    CCpuInfo all;
    // tsc is set here too, yet the expected text has no word for it.
    all.mmx = all.mmx2 = all.sse = all.sse2 = all.now3d = all.enow3d = all.tsc = all.htt = true;
    EXPECT_EQ(all.GetFeatureText(), " MMX  MMX2  SSE  SSE2  3DNow  E3DNow  HTT");

    CCpuInfo some;
    some.sse2 = some.htt = some.tsc = true;
    EXPECT_EQ(some.GetFeatureText(), " SSE2  HTT");
}

TEST(SysInfoTest, MachineTextsKeepTheirShape) {
    const std::string os = GetOSVersionText();
    int major = -1, minor = -1, build = -1;
    char bracket = 0;
    // The starred conversion skips the bracketed text without counting it, so four results mean
    // three numbers and the closing character.
    EXPECT_EQ(std::sscanf(os.c_str(), "Linux %d.%d (%*[^)]) build %d %c", &major, &minor, &build,
                          &bracket),
              4)
        << os;
    EXPECT_EQ(bracket, '[') << os;
    EXPECT_EQ(os.back(), ']') << os;
    EXPECT_NE(GetTotalMemoryText(), "");
    const std::string started = GetStartTimeText();
    // This one is fatal because back() on an empty string is undefined.
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.back(), '\n');
}

// The log header's DirectX place names OpenGL's version and renderer, read from a real
// context; the null window backend has none to ask.
TEST(SysInfoTest, DrawingLayerTextNamesTheOpenGlVersionAndRenderer) {
    plat::UseNullWindowBackend();
    EXPECT_EQ(GetDxVersionText(), "Unknown");
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    const std::string text = GetDxVersionText();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(OpenGL \d+\.\d+.* \[.+\])"))) << text;
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software != nullptr && std::strcmp(software, "1") == 0) {
        EXPECT_NE(text.find("[llvmpipe"), std::string::npos) << text;
    }
    // SDL counts its video users, so zero shows that the query gave back what it took.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the hidden window took the display along";
}

TEST(SysInfoTest, DetectRunsOnceAndReadsTheVendor) {
    const CCpuInfo& info = CCpuInfo::Detect();
    // Equal addresses show that both calls hand out one shared object.
    EXPECT_EQ(&info, &CCpuInfo::Detect());
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_TRUE(info.detected);
    EXPECT_EQ(std::strlen(info.vendor), 12u);
#else
    EXPECT_FALSE(info.detected);
#endif
}

} // namespace
