// Fonts on the recording null device: keys and handles, measuring and wrapping, the glyph
// cache, outline passes and the batches that keep long texts inside the rings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/font/Font.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "system/EngineVariant.h"
#include "system/FontD3DWin.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "tests/support/TempDir.h"

namespace {

using plat::Gbk;

// The fake rasteriser: ASCII advances size / 2, everything else size.
class Fonts : public ::testing::Test {
protected:
    // The order matters: the fake font system must be installed before Init, which makes the
    // default font through it, and the renderer must exist before a font needs its textures. The
    // scene stays open when SetUp ends, so a test can draw at once.
    void SetUp() override {
        fake = plat::font::MakeFakeFontSystem();
        plat::font::UseFontSystem(fake.get());
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        // A null record would mean a device that draws without recording, and Frame() dereferences
        // the record unchecked.
        ASSERT_NE(gfx::RecordOf(render->GetDevice()), nullptr);
        ASSERT_TRUE(render->BeginScene());
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        ASSERT_NE(fonts->GetDefaultFont(), 0u);
    }
    void TearDown() override {
        // Fonts go first, while the device and the fake rasteriser they were made with still
        // exist. The fake itself lives until the fixture is destroyed, so the global pointer to it
        // is cleared here beforehand.
        fonts.reset();
        render->Shutdown();
        render.reset();
        plat::font::UseFontSystem(nullptr);
    }
    const gfx::RecordedFrame& Frame() { return gfx::RecordOf(render->GetDevice())->frame; }
    size_t Draws() { return Frame().draws.size(); }
    // Sums triangles over the frame's draws. A glyph is two triangles in each pass, so "ab"
    // without an outline gives 4, however the text is split into batches.
    uint32_t Primitives() {
        uint32_t total = 0;
        for (const auto& d : Frame().draws) {
            total += d.primitives;
        }
        return total;
    }
    // Closes and presents the frame and opens another, so that Draws() and Primitives() count just
    // what follows. Tests that draw in a loop call it before each text.
    void NewFrame() {
        render->EndScene();
        render->GetDevice()->Present();
        ASSERT_TRUE(render->BeginScene());
    }
    uint64_t Rasters() { return fake->RasterCount(); }
    // Handle 0 gives the default font here too. The cast yields null when the handle has no object
    // of this class, and callers dereference the result directly.
    CFontD3DWin* Font(uint32_t handle) {
        return dynamic_cast<CFontD3DWin*>(fonts->GetFontObject(handle));
    }
    // n distinct double-byte GBK characters.
    static std::string Distinct(int n, int from = 0) {
        std::string text;
        for (int i = from; i < from + n; ++i) {
            // A lead byte covers 94 trail bytes, 0xA1 to 0xFE. Index 93 is B0 FE, index 94 is B1
            // A1, and index 510 is B5 C9, so different indices never give the same pair.
            text += static_cast<char>(0xB0 + i / 94);
            text += static_cast<char>(0xA1 + i % 94);
        }
        return text;
    }
    RECT Measure(uint32_t handle, const char* text, int32_t width, uint32_t flags = 0) {
        RECT r{0, 0, width, 1000};
        fonts->DrawText(handle, text, -1, &r, flags | FONT_CALCRECT, 0xFFFFFFFF);
        return r;
    }

    test::ScopedTempDir dir;
    std::unique_ptr<plat::font::IFontSystem> fake;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
};

TEST_F(Fonts, FontsAreSharedByKeyAndHandleZeroIsTheDefault) {
    EXPECT_EQ(CFontMgr::MakeKey("SimSun", 0, 12, 400, false), "SimSun_0_12_400");
    EXPECT_EQ(CFontMgr::MakeKey("SimSun", 0, 14, 700, true), "SimSun_0_14_700_I");
    uint32_t handle = 0;
    // The arguments make the same key as the default font, so the existing handle comes back, both
    // as the result and through the pointer. The pointer may also be null, as the calls below
    // show.
    EXPECT_EQ(fonts->GetFont(&handle, "SimSun", 0, 12, 400, false), fonts->GetDefaultFont());
    EXPECT_EQ(handle, fonts->GetDefaultFont());
    const uint32_t bold = fonts->GetFont(nullptr, "SimSun", 0, 12, 700, false);
    EXPECT_NE(bold, 0u);
    EXPECT_NE(bold, handle);
    EXPECT_EQ(fonts->GetFont(nullptr, "SimSun", 0, 12, 700, false), bold);
    EXPECT_EQ(fonts->GetFontDC(0), fonts->GetFontDC(handle));
    EXPECT_EQ(fonts->GetFontDC(0)->tmHeight, 12);
}

TEST_F(Fonts, AnInvalidHandleDrawsAndMeasuresNothing) {
    const uint32_t stale = fonts->GetDefaultFont() + 0x10000; // a generation not handed out
    int32_t w = 5, h = 5;
    EXPECT_EQ(fonts->MeasureText(stale, "ab", -1, 0, &w, &h), -1);
    EXPECT_EQ(fonts->GetFontDC(stale), nullptr);
    // Unlike handle 0, a stale handle does not fall back to the default font: the call is dropped
    // and the frame stays empty.
    fonts->DrawText(stale, "ab", -1, nullptr, 0, 0xFFFFFFFF);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(Fonts, ACellTooLargeForTheGlyphTextureFailsAndTheDefaultFontDraws) {
    // A layout's huge "fontheight": no slot fits in the texture.
    EXPECT_EQ(fonts->GetFont(nullptr, "SimSun", 0, 300, 400, false), 0u);
    // A cell is the font height plus one, and 255 pixels of the texture are shared out. Height 255
    // gives 255 / 256 = 0 cells a side and fails; height 126 gives 255 / 127 = 2 a side, so four
    // slots, and works.
    EXPECT_EQ(fonts->GetFont(nullptr, "SimSun", 0, 255, 400, false), 0u);
    EXPECT_NE(fonts->GetFont(nullptr, "SimSun", 0, 126, 400, false), 0u);
    fonts->DrawText(0, "ab", -1, nullptr, 0, 0xFFFFFFFF);
    EXPECT_EQ(Primitives(), 4u);
}

// Expected numbers are for the 12 px default font: ASCII advances 6, Chinese 12, and a line is 12
// high. The extent width is that of the widest line, and the visible count leaves out blanks, tabs
// and breaks.
struct MeasureCase {
    const char* name;
    const char* utf8;
    int32_t width; // limit; -1 none
    uint32_t flags;
    int32_t extentWidth;
    int32_t lines;
    int32_t visible;
};

class Measuring : public Fonts, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(Measuring, ExtentLinesAndVisibleCharacters) {
    const MeasureCase& c = GetParam();
    CFontD3DWin* font = Font(0);
    RECT extent;
    const int32_t visible = font->MeasureText(Gbk(c.utf8), -1, c.flags, &extent, c.width);
    EXPECT_EQ(extent.right, c.extentWidth);
    EXPECT_EQ(extent.bottom, 12 * c.lines);
    // LineCount reports on the measurement just made, so it has to be read before this font
    // measures or draws another text.
    EXPECT_EQ(font->LineCount(), c.lines);
    EXPECT_EQ(visible, c.visible);
}

// Blanks have width even at the end of a line: "a b" in 17 pixels leaves "a " on the first line,
// 12 wide. A tab has no width without its flag and 48 with it, hence 6 + 48 + 6 = 60. "abcdef" in
// 13 pixels puts two letters on a line, three lines in all. A limit below one character still
// places one a line, so wrapping always moves forward.
INSTANTIATE_TEST_SUITE_P(
    Texts, Measuring,
    ::testing::Values(
        MeasureCase{"CjkAndAscii", "中a", -1, 0, 18, 1, 2},
        MeasureCase{"BlanksAndTabsAreNotVisible", "a b\tc", -1, 0, 24, 1, 3},
        MeasureCase{"TabsExpandWithTheFlag", "a\tb", -1, FONT_EXPANDTABS, 60, 1, 2},
        // "a b" is 18 wide: one pixel less moves the word "b" to the next line.
        MeasureCase{"WrapsBeforeAWord", "a b", 17, 0, 12, 2, 2},
        MeasureCase{"FitsExactly", "a b", 18, 0, 18, 1, 2},
        MeasureCase{"AWordThatBeginsTheLineBreaksAnywhere", "abcdef", 13, 0, 12, 3, 6},
        MeasureCase{"ChineseWrapsAtAnyCharacter", "中文中文", 30, 0, 24, 2, 4},
        MeasureCase{"ABreakAtTheEndAddsNoLine", "ab\r\n", -1, 0, 12, 1, 2},
        MeasureCase{"CrLfCountsOnce", "ab\r\ncd", -1, 0, 12, 2, 4},
        MeasureCase{"EmptyLinesCount", "a\n\nb", -1, 0, 6, 3, 2},
        MeasureCase{"SingleLineIgnoresBreaksAndWidth", "ab\r\ncd", 6, FONT_SINGLELINE, 24, 1, 4},
        MeasureCase{"NarrowerThanOneCharacter", "中文", 5, 0, 12, 2, 2},
        MeasureCase{"Empty", "", -1, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fonts, AFinalLeadByteIsDroppedAndNeverReadPast) {
    // No terminator: the length bounds the text.
    const std::vector<char> text = {'a', 'b', static_cast<char>(0xB0)};
    RECT extent;
    EXPECT_EQ(Font(0)->MeasureText(text.data(), 3, 0, &extent, -1), 2);
    EXPECT_EQ(extent.right, 12);
    RECT r{0, 0, 100, 20};
    fonts->DrawText(0, text.data(), 3, &r, 0, 0xFFFFFFFF);
    EXPECT_EQ(Primitives(), 4u);
}

TEST_F(Fonts, TheLineRecordKeepsSixtyFourLinesAndDrawsThose) {
    std::string text;
    for (int i = 0; i < 70; ++i) {
        text += "a\n";
    }
    int32_t w = 0, h = 0;
    // Each kept line holds one visible "a", so the count returned equals the lines kept; the last
    // six lines are left out of the height as well.
    EXPECT_EQ(fonts->MeasureText(0, text.c_str(), -1, 0, &w, &h), 64);
    EXPECT_EQ(h, 64 * 12);
    fonts->DrawText(0, text.c_str(), -1, nullptr, 0, 0xFFFFFFFF);
    // Drawing stops at the same 64 lines as measuring, so the height reported matches what
    // appears, at two triangles a line.
    EXPECT_EQ(Primitives(), 64u * 2);
}

TEST_F(Fonts, MeasureOnlySetsTheRectangleAndAlphaZeroDrawsNothing) {
    // The rectangle's width, 17, is the wrapping limit, and its corner stays put. "a b" breaks
    // into two lines, 12 wide and 24 high, which are added to 10 and 20. The colour's zero alpha
    // does not stop the measuring.
    RECT r{10, 20, 10 + 17, 500};
    fonts->DrawText(0, "a b", -1, &r, FONT_CALCRECT, 0x00FFFFFF);
    EXPECT_EQ(r.right, 10 + 12);
    EXPECT_EQ(r.bottom, 20 + 24);
    fonts->DrawText(0, "a b", -1, nullptr, FONT_CALCRECT, 0xFFFFFFFF); // no rectangle: nothing
    RECT box{0, 0, 100, 100};
    // The outline colour is opaque, yet nothing appears: the alpha of the text colour decides for
    // the outline passes too.
    fonts->DrawText(0, "a b", -1, &box, 0, 0x00FFFFFF, 0xFF000000, 3);
    fonts->DrawText(0, " \t ", -1, &box, 0, 0xFFFFFFFF);
    EXPECT_EQ(Draws(), 0u);
    // Neither measuring nor a text with nothing to show may fill glyph slots, so the rasteriser
    // has not been called at all.
    EXPECT_EQ(Rasters(), 0u);
}

TEST_F(Fonts, AStringDrawnTwiceIsRasterisedOnce) {
    const char* text = Gbk("与服务器连接中断!");
    fonts->DrawText(0, text, -1, nullptr, 0, 0xFFFFFFFF);
    EXPECT_EQ(Rasters(), 9u); // eight characters and "!"
    fonts->DrawText(0, text, -1, nullptr, 0, 0xFFFFFFFF);
    EXPECT_EQ(Rasters(), 9u);
    // The second call still issues its own draw; the cache spares the rasterising, not the
    // drawing.
    EXPECT_EQ(Draws(), 2u);
}

TEST_F(Fonts, TheLeastRecentlyUsedCharacterMakesRoomInAHundredSlotFont) {
    // 24 px cells: (255 / 25) x (255 / 25) = 100 slots.
    const uint32_t big = fonts->GetFont(nullptr, "SimSun", 0, 24, 400, false);
    ASSERT_EQ(Font(big)->SlotCount(), 100u);
    fonts->DrawText(big, Distinct(100).c_str(), -1, nullptr, 0, 0xFFFFFFFF);
    ASSERT_EQ(Rasters(), 100u);
    // After the fill, character 0 is the oldest and character 1 the next. Touching 1 makes it the
    // newest, so the 101st character takes the slot of 0, and 2 becomes the oldest.
    fonts->DrawText(big, Distinct(1, 1).c_str(), -1, nullptr, 0, 0xFFFFFFFF);   // touch the 2nd
    fonts->DrawText(big, Distinct(1, 100).c_str(), -1, nullptr, 0, 0xFFFFFFFF); // the 101st
    EXPECT_EQ(Rasters(), 101u);
    fonts->DrawText(big, Distinct(1, 1).c_str(), -1, nullptr, 0, 0xFFFFFFFF);
    fonts->DrawText(big, Distinct(1, 2).c_str(), -1, nullptr, 0, 0xFFFFFFFF);
    EXPECT_EQ(Rasters(), 101u); // still there
    // Asking for the lost character has to come last. It is rasterised again and takes another
    // slot, which straight after the 101st would have been that of character 2, and the check
    // above would then fail.
    fonts->DrawText(big, Distinct(1, 0).c_str(), -1, nullptr, 0, 0xFFFFFFFF);
    EXPECT_EQ(Rasters(), 102u); // the first was pushed out
}

TEST_F(Fonts, MoreDistinctCharactersThanSlotsStillDrawEveryOne) {
    const uint32_t big = fonts->GetFont(nullptr, "SimSun", 0, 24, 400, false);
    fonts->DrawText(big, Distinct(150).c_str(), -1, nullptr, FONT_SINGLELINE, 0xFFFFFFFF);
    // Slots are reused while one text is being drawn, so a glyph must be drawn before its slot is
    // given to a later character. Each of the 150 still gets its two triangles and is rasterised
    // once.
    EXPECT_EQ(Primitives(), 150u * 2);
    EXPECT_EQ(Rasters(), 150u);
}

TEST_F(Fonts, OutlineStylesDrawTheirCopiesBeforeTheText) {
    // Each pass is one draw for so short a text: the copies in the outline colour, then the text
    // itself. Style 1 has 1 copy, style 2 has 8 and style 3 has 20. Values outside 1 to 3 draw the
    // text alone.
    const struct {
        int32_t style;
        size_t passes;
    } cases[] = {{0, 1}, {1, 2}, {2, 9}, {3, 21}, {4, 1}, {-1, 1}};
    for (const auto& c : cases) {
        NewFrame();
        fonts->DrawText(0, "ab", -1, nullptr, 0, 0xFF102030, 0xFF000000, c.style);
        ASSERT_EQ(Draws(), c.passes) << c.style;
        // Mirrors the screen-space vertex, 28 bytes with the colour at offset 16. The stride check
        // below must pass before the copied bytes can be read this way.
        struct V {
            float x, y, z, rhw;
            uint32_t colour;
            float u, v;
        };
        const auto& last = Frame().draws.back();
        ASSERT_EQ(last.stride, sizeof(V));
        V first;
        std::memcpy(&first, last.vertices.data(), sizeof(V));
        EXPECT_EQ(first.colour, 0xFF102030u);
        // With a single pass, the first draw is the text itself and holds no outline colour to
        // check.
        if (c.passes > 1) {
            std::memcpy(&first, Frame().draws[0].vertices.data(), sizeof(V));
            EXPECT_EQ(first.colour, 0xFF000000u);
        }
    }
}

TEST_F(Fonts, ALongNoticeDrawsWholeInBatchesThatFitTheRings) {
    // 1,023 bytes: 511 distinct characters and one letter, more than the font has slots.
    const std::string text = Distinct(511) + "a";
    ASSERT_EQ(text.size(), 1023u);
    fonts->DrawText(0, text.c_str(), -1, nullptr, FONT_SINGLELINE, 0xFFFFFFFF, 0xFF000000, 1);
    // 512 glyphs of two triangles, drawn in two passes, make 2,048 triangles. A glyph lost or
    // repeated where one batch ends and the next begins would change the sum.
    EXPECT_EQ(Primitives(), 2u * 512 * 2); // shadow and text
    for (const auto& d : Frame().draws) {
        EXPECT_LE(d.primitives, CFontD3DWin::kBatchChars * 2);
    }
}

TEST_F(Fonts, AnyBytesDrawExactlyTheCharactersMeasuringCounts) {
    // Stray lead bytes, breaks, tabs and control bytes, with and without limits and flags.
    std::mt19937 random(1234);
    // Built from single characters, not from a string literal, so sizeof is exactly the eleven
    // entries and no zero byte slips into the pool.
    const char pool[] = {'a', ' ', '\t', '\r', '\n', '\x01', 'W', '\xB0', '\xA1', '\xFF', '\x80'};
    const uint32_t flagSets[] = {0, FONT_SINGLELINE, FONT_EXPANDTABS, FONT_CENTER | FONT_BOTTOM};
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 300, 'a');
        for (char& c : text) {
            c = pool[random() % sizeof(pool)];
        }
        const uint32_t flags = flagSets[random() % 4];
        // Widths run from 0 to 79, so the limit may be zero or narrower than a character, and the
        // text length may be zero as well.
        const int32_t width = static_cast<int32_t>(random() % 80);
        RECT extent;
        const int32_t visible = Font(0)->MeasureText(text.data(), static_cast<int32_t>(text.size()),
                                                     flags, &extent, width);
        NewFrame();
        RECT r{0, 0, width, 600};
        fonts->DrawText(0, text.data(), static_cast<int32_t>(text.size()), &r, flags, 0xFFFFFFFF);
        // Visible characters must equal glyphs drawn, with the same bytes, flags and width. The
        // rectangle is 600 high and 64 lines need 768, so lines below its bottom edge are expected
        // to draw too.
        ASSERT_EQ(Primitives(), static_cast<uint32_t>(visible) * 2) << round;
        ASSERT_LE(extent.bottom, 64 * 12);
    }
}

// x0 and y0 are the expected top left corner of the first glyph.
struct AlignCase {
    const char* name;
    uint32_t flags;
    float x0, y0;
};

class Aligning : public Fonts, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Aligning, TheFirstGlyphLandsWhereTheFlagsSay) {
    const AlignCase& c = GetParam();
    RECT r{10, 20, 110, 70};
    fonts->DrawText(0, "ab", -1, &r, c.flags, 0xFFFFFFFF);
    // GlyphRecords is shared by the class and describes the last text drawn, so it is read before
    // anything else is drawn.
    ASSERT_EQ(CFontD3DWin::GlyphRecords().size(), 2u);
    EXPECT_EQ(CFontD3DWin::GlyphRecords()[0].x0, c.x0);
    EXPECT_EQ(CFontD3DWin::GlyphRecords()[0].y0, c.y0);
    EXPECT_EQ(CFontD3DWin::GlyphRecords()[1].x0, c.x0 + 6);
}

// The rectangle is 100 by 50 at (10, 20) and "ab" is 12 by 12. Centred, x is 10 + (100 - 12) / 2 =
// 54; to the right, 110 - 12 = 98. In the middle, y is 20 + (50 - 12) / 2 = 39; at the bottom, 70
// - 12 = 58.
INSTANTIATE_TEST_SUITE_P(Flags, Aligning,
                         ::testing::Values(AlignCase{"TopLeft", 0, 10, 20},
                                           AlignCase{"Centre", FONT_CENTER, 54, 20},
                                           AlignCase{"Right", FONT_RIGHT, 98, 20},
                                           AlignCase{"Middle", FONT_VCENTER, 10, 39},
                                           AlignCase{"Bottom", FONT_BOTTOM, 10, 58}),
                         [](const auto& info) { return std::string(info.param.name); });

// The game breaks where the measured line ends (whole ASCII words move down); the
// companion's engine breaks where the pen would pass the rectangle's right edge.
TEST_F(Fonts, TheCompanionWrapsAtTheRightEdge) {
    struct Case {
        const char* name;
        bool companion;
        uint32_t flags;
        int32_t right;
        std::vector<std::pair<float, float>> glyphs;
    };
    // In "ab cd", c would end at 24 and d at 30. With the edge at 27 the game moves "cd" down
    // whole, while the companion keeps c at 18 and moves only d. Aligned right, both give the same
    // result: "ab " is 18 wide with its blank, so it starts at 27 - 18 = 9. In the narrow case the
    // blank takes a line of its own, so y goes from 12 to 36.
    const Case cases[] = {
        {"game", false, 0, 27, {{0, 0}, {6, 0}, {0, 12}, {6, 12}}},
        {"companion", true, 0, 27, {{0, 0}, {6, 0}, {18, 0}, {0, 12}}},
        {"game right", false, FONT_RIGHT, 27, {{9, 0}, {15, 0}, {15, 12}, {21, 12}}},
        {"companion right", true, FONT_RIGHT, 27, {{9, 0}, {15, 0}, {15, 12}, {21, 12}}},
        // A rectangle narrower than one character still shows each, one a line.
        {"companion narrow", true, 0, 1, {{0, 0}, {0, 12}, {0, 36}, {0, 48}}},
    };
    for (const Case& c : cases) {
        zor::SetCompanionEngine(c.companion);
        RECT r{0, 0, c.right, 100};
        fonts->DrawText(0, "ab cd", -1, &r, c.flags, 0xFFFFFFFF);
        // The switch is global, so it goes back straight after the draw. The assertion below can
        // leave the test early, and later tests would then run with the companion's rules.
        zor::SetCompanionEngine(false);
        const auto& glyphs = CFontD3DWin::GlyphRecords();
        ASSERT_EQ(glyphs.size(), c.glyphs.size()) << c.name;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].x0, c.glyphs[i].first) << c.name << " " << i;
            EXPECT_EQ(glyphs[i].y0, c.glyphs[i].second) << c.name << " " << i;
        }
    }
}

TEST_F(Fonts, WithoutARectangleTextIsCentredOnTheOrigin) {
    fonts->DrawText(0, "abc", -1, nullptr, 0, 0xFFFFFFFF);
    ASSERT_EQ(CFontD3DWin::GlyphRecords().size(), 3u);
    // "abc" is 18 by 12, so half of each is taken from the origin: -9 and -6.
    EXPECT_EQ(CFontD3DWin::GlyphRecords()[0].x0, -9.0f);
    EXPECT_EQ(CFontD3DWin::GlyphRecords()[0].y0, -6.0f);
}

TEST_F(Fonts, GlyphTexturesShrinkToWhatTheDeviceTakesAndNeverGrowBack) {
    RenderCaps caps = render->GetCaps();
    caps.maxTextureWidth = 128;
    caps.maxTextureHeight = 256;
    render->OverrideCaps(caps);
    const uint32_t small = fonts->GetFont(nullptr, "SimSun", 0, 14, 400, false);
    // The texture is square, so the smaller of the two limits decides: 128, not 256. A 14 px font
    // has cells of 15, and 127 / 15 = 8 a side gives 64 slots.
    EXPECT_EQ(CFontD3DWin::GlyphTextureSize(), 128u);
    EXPECT_EQ(Font(small)->SlotCount(), (127u / 15) * (127u / 15));
    caps.maxTextureWidth = 4096;
    caps.maxTextureHeight = 4096;
    render->OverrideCaps(caps);
    fonts->GetFont(nullptr, "SimSun", 0, 16, 400, false);
    EXPECT_EQ(CFontD3DWin::GlyphTextureSize(), 128u);
    // The size belongs to the class, not to a font, and outlives this fixture. Without the reset,
    // later tests would get 128 px textures and fewer slots than they count on.
    CFontD3DWin::ResetGlyphTextureSize();
}

TEST_F(Fonts, WorldSpaceTextIsMirroredForAnUpwardAxis) {
    // World-space vertices have no rhw, so the colour lies at offset 12 and a vertex is 24 bytes,
    // against 28 for screen text.
    struct V {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    RECT r{0, 0, 100, 12};
    fonts->DrawTextFlat(0, "a", -1, &r, 0, 0xFFFFFFFF);
    fonts->DrawText3D(0, "a", -1, &r, 0, 0xFFFFFFFF);
    ASSERT_EQ(Draws(), 2u);
    V flat[3], world[3];
    ASSERT_EQ(Frame().draws[0].stride, sizeof(V));
    std::memcpy(flat, Frame().draws[0].vertices.data(), sizeof(flat));
    std::memcpy(world, Frame().draws[1].vertices.data(), sizeof(world));
    // The same corner of the glyph: flat at the top, world at the bottom edge.
    EXPECT_EQ(flat[0].y, 0.0f);
    // The mirrored y is 11.5 minus the flat one: 0 becomes 11.5 and 11.5 becomes 0. The texture's
    // v stays the same, so the glyph reads upright where y points up.
    EXPECT_EQ(world[0].y, 11.5f);
    EXPECT_EQ(flat[0].v, world[0].v);
    EXPECT_EQ(flat[2].y, 11.5f);
    EXPECT_EQ(world[2].y, 0.0f);
}

TEST_F(Fonts, TheRealFontAdvancesTwelveForChineseAndSixForAscii) {
    plat::font::UseFontSystem(nullptr);
    // Weight 401 makes a new key. With 400 the manager would hand back the default font, which was
    // made with the fake rasteriser.
    uint32_t real = fonts->GetFont(nullptr, "SimSun", 0, 12, 401, false);
    ASSERT_NE(real, 0u);
    EXPECT_EQ(fonts->GetFontDC(real)->tmMaxCharWidth, 12);
    int32_t w = 0, h = 0;
    EXPECT_EQ(fonts->MeasureText(real, Gbk("中"), -1, 0, &w, &h), 1);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 12);
    fonts->MeasureText(real, "a", -1, 0, &w, &h);
    EXPECT_EQ(w, 6);
    // Drawing advances what measuring reports.
    fonts->DrawText(real, Gbk("中a中"), -1, nullptr, 0, 0xFFFFFFFF);
    ASSERT_EQ(CFontD3DWin::GlyphRecords().size(), 3u);
    EXPECT_EQ(CFontD3DWin::GlyphRecords()[1].x0 - CFontD3DWin::GlyphRecords()[0].x0, 12.0f);
    EXPECT_EQ(CFontD3DWin::GlyphRecords()[2].x0 - CFontD3DWin::GlyphRecords()[1].x0, 6.0f);
    fonts.reset(); // its faces go before the fake system is restored
}

} // namespace
