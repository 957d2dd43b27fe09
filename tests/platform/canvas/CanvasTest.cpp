/*
 * Draws text, fills and pictures onto small in-memory canvases and checks the result by reading
 * pixels back. The text tests reduce a canvas to the bounding box of its inked pixels and compare
 * that with the box the text was given. The picture tests encode raw ARGB pixels to a file in
 * memory, decode that file and look at the decoded pixels or at what they leave on a canvas.
 * Pixels read from a canvas are premultiplied by alpha, while the colours passed in and the pixels
 * of a decoded image are not.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/d3dx/D3dxImage.h"
#include "platform/text/Gbk.h"

namespace {

using namespace plat::canvas;

// Bounding box of inked pixels. It starts inside out, so the first pixel found sets all four edges
// through min and max. Testing one edge is enough for Any, because InkOf moves the four together.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive
    bool Any() const { return right >= 0; }
};

Ink InkOf(Canvas& c) {
    Ink ink;
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            // Any non-zero alpha counts as ink, even a faint antialiased edge. This relies on a
            // new canvas being fully transparent.
            if ((c.PixelAt(x, y) >> 24) != 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

const std::string& LongText() {
    // Converted once and kept for the whole run, so the returned reference stays valid. At thirty
    // characters the text is far too long for one line of the boxes used here.
    static const std::string text = plat::Gbk("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    return text;
}

TEST(Canvas, TextInARectangle) {
    struct Case {
        const char* what;
        Rect box;
        bool wrap;
        bool ellipsis;
        int minLines;
        int maxLines;
    };
    // The ink height limits the line count: a box 30 high gives at most (30 + 13) / 14 = 3 lines.
    const Case cases[] = {
        {"wraps within the width", {10, 10, 60, 200}, true, false, 3, 20},
        {"is cut at the bottom", {10, 10, 60, 30}, true, false, 1, 3},
        {"stays on one line unwrapped", {10, 10, 60, 200}, false, false, 1, 1},
        {"ends in an ellipsis on one line", {10, 10, 60, 200}, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Larger than the box, which ends at column 70 and row 210, so text that spills over
        // leaves ink that the checks below can see.
        Canvas canvas(100, 240);
        TextStyle style;
        style.points = 10;
        style.wrap = c.wrap;
        style.ellipsis = c.ellipsis;
        canvas.DrawText(LongText(), c.box, style);
        const Ink ink = InkOf(canvas);
        ASSERT_TRUE(ink.Any());
        EXPECT_GE(ink.left, c.box.x);
        EXPECT_GE(ink.top, c.box.y);
        // The ink edges are inclusive while x + w is one past the box: with x 10 and w 60 the last
        // column allowed is 69.
        EXPECT_LT(ink.right, c.box.x + c.box.w);
        EXPECT_LT(ink.bottom, c.box.y + c.box.h);
        // Division by 14 rounded up: ink 14 px high gives 27 / 14 = 1 line, ink 15 px high gives
        // 28 / 14 = 2.
        const int lines = (ink.bottom - ink.top + 1 + 13) / 14; // 10 points: about 13 px a line
        EXPECT_GE(lines, c.minLines);
        EXPECT_LE(lines, c.maxLines);
    }
}

// Cut text runs to the box's edge; an ellipsis ends before it with "…".
TEST(Canvas, EllipsisShowsWhereTextIsCut) {
    TextStyle style;
    style.points = 10;
    Canvas cut(100, 40);
    cut.DrawText(LongText(), Rect{0, 0, 61, 40}, style);
    style.ellipsis = true;
    Canvas ellipsis(100, 40);
    ellipsis.DrawText(LongText(), Rect{0, 0, 61, 40}, style);
    const Ink a = InkOf(cut);
    const Ink b = InkOf(ellipsis);
    ASSERT_TRUE(a.Any() && b.Any());
    // The box covers columns 0 to 60, so the last glyph may stop up to two columns short of the
    // edge.
    EXPECT_GE(a.right, 58);
    EXPECT_LT(b.right, a.right);
    // The ellipsis dots sit on the text's lower half, the glyphs span it whole.
    int inkInTopOfLastCell = 0;
    // Takes the last four inked columns in the five rows below the top of the ink. A full glyph at
    // the end would leave pixels there; low dots leave none.
    for (int y = b.top; y < b.top + 5; ++y) {
        for (int x = b.right - 3; x <= b.right; ++x) {
            inkInTopOfLastCell += (ellipsis.PixelAt(x, y) >> 24) != 0;
        }
    }
    EXPECT_EQ(inkInTopOfLastCell, 0);
}

TEST(Canvas, DisabledTextIsEmbossedGreyWhateverTheColour) {
    Canvas canvas(120, 30);
    TextStyle style;
    // Opaque red, so any of the style's colour that got through would break the equal-channel
    // check below.
    style.colour = 0xFFFF0000u;
    style.disabled = true;
    canvas.DrawTextAt(plat::Gbk("欢乐券 "), 2, 2, style);
    bool grey = false;
    bool white = false;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const uint32_t p = canvas.PixelAt(x, y);
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            EXPECT_TRUE(r == g && g == b) << std::hex << p;
            const uint32_t a = p >> 24;
            // Alpha below half is skipped as too faint to judge. In premultiplied form white has r
            // equal to alpha, so the shade is anything under 70% of that: at alpha 255, r of 178
            // or less.
            grey |= a >= 0x80 && r * 10 < a * 7; // darker than white: the shade
            white |= a >= 0x80 && r == a;         // pure white: the light edge
        }
    }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(white);
}

TEST(Canvas, AlphaOverAlpha) {
    Canvas canvas(4, 4);
    canvas.Clear(0);
    canvas.FillRect(Rect{0, 0, 4, 4}, 0x800000FFu);
    const uint32_t half[4] = {0x80FF0000u, 0x80FF0000u, 0x80FF0000u, 0x80FF0000u};
    const auto image = ImageFromArgb(2, 2, half);
    canvas.DrawImage(image.get(), 1, 1);
    // Premultiplied: blue 0x80 under, red 0x80 over at half cover: alpha 0xC0.
    const uint32_t under = canvas.PixelAt(0, 0);
    const uint32_t both = canvas.PixelAt(1, 1);
    EXPECT_EQ(under, 0x80000080u);
    // Exactly 128 + 128 * 127 / 255 = 191.75, and the blue below is 128 * 127 / 255 = 63.75, hence
    // the tolerance of 1 for rounding.
    EXPECT_NEAR(static_cast<int>(both >> 24), 0xC0, 1);
    EXPECT_NEAR(static_cast<int>((both >> 16) & 0xFF), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(both & 0xFF), 0x40, 1);
    // The 2x2 image placed at (1, 1) ends at column and row 2, so this pixel keeps the plain fill.
    EXPECT_EQ(canvas.PixelAt(3, 3), under);
}

std::vector<uint8_t> Encode(D3DXIMAGE_FILEFORMAT format, const std::vector<uint32_t>& argb, int w, int h) {
    std::vector<uint8_t> file;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. Rows are tightly packed, so the pitch is four bytes times the
    // width.
    EXPECT_TRUE(D3DXSaveImageToMemory(format, reinterpret_cast<const uint8_t*>(argb.data()), w * 4,
                                      static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                      D3DXImageFormat::A8R8G8B8, &file));
    return file;
}

TEST(Canvas, PicturesFromMemory) {
    std::vector<uint32_t> argb(8 * 8, 0xFF20C040u);
    argb[0] = 0x00000000u; // a transparent corner
    const auto png = Encode(D3DXIFF_PNG, argb, 8, 8);
    const auto image = DecodeImage(png.data(), png.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->AlphaAt(0, 0), 0);
    EXPECT_EQ(image->AlphaAt(7, 7), 255);
    // Index 9 in a picture 8 wide is column 1 of row 1, diagonally next to the transparent corner.
    EXPECT_EQ(image->Pixels()[9], 0xFF20C040u);

    const auto jpeg = Encode(D3DXIFF_JPG, std::vector<uint32_t>(8 * 8, 0xFF20C040u), 8, 8);
    const auto photo = DecodeImage(jpeg.data(), jpeg.size());
    ASSERT_NE(photo, nullptr);
    const uint32_t p = photo->Pixels()[27];
    // JPEG carries no alpha, so the decoded pixel has to be opaque. Its compression is lossy, so
    // the green is only compared within 6.
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0xC0, 6);

    // Drawn scaled: a 2x2 part blown up to 4x4.
    Canvas canvas(6, 6);
    // The source part lies in the solid area, away from the transparent corner, so scaling cannot
    // mix in another colour. The target covers columns and rows 1 to 4, which leaves (0, 0) and
    // (5, 5) untouched.
    canvas.DrawImage(image.get(), Rect{1, 1, 4, 4}, Rect{4, 4, 2, 2});
    EXPECT_EQ(canvas.PixelAt(2, 2), 0xFF20C040u);
    EXPECT_EQ(canvas.PixelAt(0, 0), 0u);
    EXPECT_EQ(canvas.PixelAt(5, 5), 0u);
}

TEST(Canvas, BrokenPictureDrawsNothing) {
    const auto png = Encode(D3DXIFF_PNG, std::vector<uint32_t>(16, 0xFFFFFFFFu), 4, 4);
    const std::vector<uint8_t> cutShort(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    // A file that stops halfway gives no image at all, not a partly decoded one.
    EXPECT_EQ(DecodeImage(cutShort.data(), cutShort.size()), nullptr);
    EXPECT_EQ(DecodeImage(garbage.data(), garbage.size()), nullptr);
    EXPECT_EQ(DecodeImage(nullptr, 0), nullptr);
    Canvas canvas(4, 4);
    // A null image is accepted and draws nothing, so the result of a failed decode can be passed
    // straight on.
    canvas.DrawImage(nullptr, 0, 0);
    EXPECT_FALSE(InkOf(canvas).Any());
}

TEST(Canvas, SongFamilyDrawsFromUming) {
    for (const char* family : {"SimSun", "Arial", ""}) {
        const std::string file = ResolvedFontFile(family);
        // Only the file name is searched for, so the directory the font is installed in does not
        // matter.
        EXPECT_NE(file.find("uming.ttc"), std::string::npos) << family << " -> " << file;
    }
}

} // namespace
