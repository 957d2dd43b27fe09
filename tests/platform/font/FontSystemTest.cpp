// The rasteriser behind the client's fonts, on the real font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font/Font.h"

namespace {

using plat::font::FaceRequest;
using plat::font::FontSystem;
using plat::font::IFace;

// Opens a face with regular weight and 12 pixels unless told otherwise. The result is null when
// the size is refused, so callers check it before use.
std::unique_ptr<IFace> Open(const char* face, int size = 12, int weight = 400) {
    FaceRequest request;
    request.face = face;
    request.size = size;
    request.weight = weight;
    return FontSystem().Open(request);
}

// The length is compared first: with a text shorter than the tail the unsigned subtraction would
// wrap round.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Counts pixels of at least half coverage, so faint edge pixels do not add to the ink.
int Inked(const std::vector<uint8_t>& cell) {
    return static_cast<int>(
        std::count_if(cell.begin(), cell.end(), [](uint8_t v) { return v >= 0x80; }));
}

TEST(FontSystem, EveryFaceNameResolvesToTheSongFaceWithSongCellMetrics) {
    for (const char* name : {"SimSun", "", "Arial", "NoSuchFace"}) {
        SCOPED_TRACE(name);
        auto face = Open(name);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(EndsWith(face->File(), "uming.ttc")) << face->File();
        const auto& m = face->Metrics();
        EXPECT_EQ(m.height, 12);
        EXPECT_EQ(m.maxCharWidth, 12); // the advance of a CJK character
        // The width table starts at the space, code 32, so 'A' (65) is entry 33 and '1' (49) is
        // entry 17. Both are half the width of a CJK character.
        EXPECT_EQ(m.charWidths['A' - 32], 6);
        EXPECT_EQ(m.charWidths['1' - 32], 6);
        EXPECT_GT(m.ascent, 0);
        EXPECT_EQ(m.ascent + m.descent, 12);
    }
}

TEST(FontSystem, ACjkGlyphFillsItsCellCrisplyAndBoldInksMore) {
    auto regular = Open("SimSun");
    auto bold = Open("SimSun", 12, 700);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->Metrics().weight, 700);
    // Metrics report the weight in use and not the one asked for: 599 still gives the regular 400.
    EXPECT_EQ(Open("SimSun", 12, 599)->Metrics().weight, 400);
    std::vector<uint8_t> a(12 * 12), b(12 * 12);
    ASSERT_TRUE(regular->Render(0x4E2D, a.data(), 12, 12, 12)); // 中
    ASSERT_TRUE(bold->Render(0x4E2D, b.data(), 12, 12, 12));
    EXPECT_GT(Inked(a), 12);
    EXPECT_GT(Inked(b), Inked(a));
    // The 12 px strike is a bitmap: no grey levels.
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](uint8_t v) { return v == 0 || v == 0xFF; }));
    // Italic slants the outline.
    FaceRequest slanted;
    slanted.face = "SimSun";
    slanted.italic = true;
    auto italic = FontSystem().Open(slanted);
    ASSERT_NE(italic, nullptr);
    EXPECT_TRUE(italic->Metrics().italic);
    std::vector<uint8_t> c(12 * 12);
    ASSERT_TRUE(italic->Render(0x4E2D, c.data(), 12, 12, 12));
    EXPECT_GT(Inked(c), 12);
    EXPECT_NE(c, a);
}

TEST(FontSystem, GlyphsAreClippedToTheCellTheCallerGives) {
    auto face = Open("SimSun", 24);
    ASSERT_NE(face, nullptr);
    // A cell smaller than the glyph: the guard bytes around it stay untouched.
    std::vector<uint8_t> buffer(20 * 10, 0xAB);
    // The cell starts at column 5 of row 2 (20 * 2 + 5 = 45) and is 8 wide and 5 high, while rows
    // lie 20 bytes apart. It thus covers x 5 to 12 and y 2 to 6, and a 24 pixel glyph would spill
    // over on both axes if it were not clipped.
    ASSERT_TRUE(face->Render(0x4E2D, buffer.data() + 20 * 2 + 5, 8, 5, 20));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = y >= 2 && y < 7 && x >= 5 && x < 13;
            if (!inside) {
                ASSERT_EQ(buffer[y * 20 + x], 0xAB) << x << "," << y;
            }
        }
    }
}

TEST(FontSystem, AMissingGlyphLeavesAClearCellAndBadSizesOpenNothing) {
    auto face = Open("SimSun");
    ASSERT_NE(face, nullptr);
    std::vector<uint8_t> cell(12 * 12, 0x55);
    // A private use code point, for which the face has no glyph.
    EXPECT_FALSE(face->Render(0x10FFFD, cell.data(), 12, 12, 12));
    EXPECT_EQ(Inked(cell), 0);
    EXPECT_EQ(Open("SimSun", 0), nullptr);
    EXPECT_EQ(Open("SimSun", -12), nullptr);
}

TEST(FontSystem, TheRasterisersMemoryStaysBoundedOverManyGlyphs) {
    auto face = Open("SimSun");
    ASSERT_NE(face, nullptr);
    std::vector<uint8_t> cell(12 * 12);
    char32_t code = 0x4E00;
    // The first 200 glyphs bring in what the rasteriser needs once, so that the baseline is taken
    // warm.
    for (int i = 0; i < 200; ++i) {
        face->Render(code++, cell.data(), 12, 12, 12);
    }
    const std::size_t warm = FontSystem().CacheBytes();
    for (int i = 0; i < 3000; ++i) {
        face->Render(code++, cell.data(), 12, 12, 12);
    }
    // 16 KiB over 3000 further characters is under 6 bytes each, less than the 18 bytes of a
    // one-bit 12 x 12 bitmap, so keeping the glyphs would break the limit.
    EXPECT_LE(FontSystem().CacheBytes(), warm + 16 * 1024);
}

} // namespace
