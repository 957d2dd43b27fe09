/*
 * Checks how decoded pictures are placed on larger surfaces and how pixel formats are converted to
 * A8R8G8B8. Placement tests look at the copied area, the zero filling around it and the logical
 * size that records how much of the surface is picture. Conversion tests feed hand-written pixels
 * or single compressed blocks and compare with colours worked out by hand, and one test uses
 * stb_dxt as a second opinion on the block layout. Small helpers wrap raw bytes in an image record
 * with a matching pitch.
 */
#include <stb_dxt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxImage.h"
#include "tests/platform/d3dx/ImageFixtures.h"

namespace {

using d3dxtest::BuildDds;
using d3dxtest::DxtSpec;
using d3dxtest::GetLe32;
using Bytes = std::vector<uint8_t>;
using F = D3DXImageFormat;

TEST(D3dxSurface, NextPowerOfTwo) {
    // Zero rounds up to 1, exact powers stay as they are, and the last pair shows that the result
    // is not clamped to 8192.
    const uint32_t cases[][2] = {{0, 1},     {1, 1},      {2, 2},       {3, 4},       {300, 512},
                                 {512, 512}, {513, 1024}, {8192, 8192}, {8193, 16384}};
    for (const auto& c : cases) {
        EXPECT_EQ(D3DXNextPowerOfTwo(c[0]), c[1]) << c[0];
    }
}

D3DXImage Decode(const Bytes& file) {
    D3DXImage image;
    std::string error;
    // ASSERT macros return without a value, so they cannot be used in a function that returns an
    // image. After a failure the caller still gets the record and goes on.
    EXPECT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image, &error)) << error;
    return image;
}

TEST(D3dxSurface, PictureLandsTopLeftOnAPowerOfTwoSurface) {
    const D3DXImage picture = Decode(d3dxtest::Encode(D3DXIFF_PNG, 300, 200, 4));
    D3DXImage surface;
    std::string error;
    ASSERT_TRUE(D3DXPlaceImageOnPow2Surface(picture, &surface, &error)) << error;
    EXPECT_EQ(surface.width, 512u);
    EXPECT_EQ(surface.height, 256u);
    EXPECT_EQ(surface.logicalWidth, 300u);
    EXPECT_EQ(surface.logicalHeight, 200u);
    EXPECT_EQ(surface.format, F::A8R8G8B8);
    EXPECT_EQ(surface.pitch, 512u * 4);
    ASSERT_EQ(surface.data.size(), std::size_t{512} * 256 * 4);
    for (uint32_t y = 0; y < 256; ++y) {
        const uint8_t* row = surface.data.data() + y * surface.pitch;
        // A picture row fills 300 * 4 = 1200 of the 2048 bytes, and rows from 200 on have no
        // picture at all.
        const uint32_t copied = y < 200 ? 300 * 4 : 0;
        // Below the picture there is no source row, and forming a pointer to one would leave its
        // buffer.
        if (copied) {
            ASSERT_TRUE(std::equal(row, row + copied, picture.data.data() + y * picture.pitch))
                << "row " << y;
        }
        // The rest of the row, or the whole row below the picture, must be zero, so no stale
        // memory reaches the texture.
        ASSERT_TRUE(std::all_of(row + copied, row + surface.pitch, [](uint8_t b) { return !b; }))
            << "row " << y;
    }

    // A picture that already fits is copied as it is.
    const D3DXImage square = Decode(d3dxtest::Encode(D3DXIFF_BMP, 16, 8, 3));
    // The surface still holds the 512 x 256 result, so this also checks that old size and data are
    // replaced.
    ASSERT_TRUE(D3DXPlaceImageOnPow2Surface(square, &surface));
    EXPECT_EQ(surface.width, 16u);
    EXPECT_EQ(surface.height, 8u);
    EXPECT_EQ(surface.data, square.data);
}

TEST(D3dxSurface, CompressedPicturesMoveByWholeBlocks) {
    // 12 x 8 DXT1: 3 x 2 blocks of 8 bytes, onto 16 x 8: 4 x 2 blocks.
    Bytes blocks(48);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Values 1 to 48 are distinct and never zero, so a misplaced block cannot pass for another
        // one or for padding.
        blocks[i] = static_cast<uint8_t>(i + 1);
    }
    // Without size words the logical size is the surface's 16 x 8, not the 12 x 8 of the file.
    const struct {
        const char* name;
        uint32_t wordW, wordH;
        uint32_t logicalW, logicalH;
    } cases[] = {
        {"with size words", 10, 6, 10, 6},
        {"without size words the surface size", 0, 0, 16, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = DxtSpec(F::DXT1, 12, 8);
        params.logicalWidth = c.wordW;
        params.logicalHeight = c.wordH;
        const D3DXImage picture = Decode(BuildDds(params, blocks));
        D3DXImage surface;
        ASSERT_TRUE(D3DXPlaceImageOnPow2Surface(picture, &surface));
        EXPECT_EQ(surface.width, 16u);
        EXPECT_EQ(surface.height, 8u);
        EXPECT_EQ(surface.logicalWidth, c.logicalW);
        EXPECT_EQ(surface.logicalHeight, c.logicalH);
        EXPECT_EQ(surface.format, F::DXT1);
        EXPECT_EQ(surface.pitch, 32u);
        // Each block row grows from 24 to 32 bytes. The second source row therefore starts at 32,
        // and bytes 24 to 31 and 56 to 63 stay zero.
        Bytes expected(64, 0);
        std::copy(blocks.begin(), blocks.begin() + 24, expected.begin());
        std::copy(blocks.begin() + 24, blocks.end(), expected.begin() + 32);
        EXPECT_EQ(surface.data, expected);
    }
}

TEST(D3dxSurface, PlacementRefusesBadSizesAndRecords) {
    const D3DXImage picture = Decode(d3dxtest::Encode(D3DXIFF_PNG, 6, 5, 3));
    D3DXImage surface;
    // A marker that the three refused placements must not overwrite.
    surface.width = 77;
    std::string error;
    // Too narrow for 6 columns, then too low for 5 rows, then a target side that is too large.
    EXPECT_FALSE(D3DXPlaceImageOnSurface(picture, 4, 8, &surface, &error));
    EXPECT_FALSE(D3DXPlaceImageOnSurface(picture, 8, 4, &surface, &error));
    EXPECT_FALSE(D3DXPlaceImageOnSurface(picture, 16384, 8, &surface, &error));
    EXPECT_EQ(surface.width, 77u);
    EXPECT_FALSE(error.empty());
    // An exact fit is accepted although 6 x 5 is no power of two: rounding belongs to the Pow2
    // variant, not to this function.
    ASSERT_TRUE(D3DXPlaceImageOnSurface(picture, 6, 5, &surface, &error)) << error;
    EXPECT_EQ(surface.data, picture.data);

    D3DXImage lying = picture;
    // One byte short of what pitch and height promise, which a row copy would overrun.
    lying.data.resize(lying.data.size() - 1);
    EXPECT_FALSE(D3DXPlaceImageOnPow2Surface(lying, &surface, &error));
    lying = picture;
    lying.pitch = 0;
    EXPECT_FALSE(D3DXPlaceImageOnPow2Surface(lying, &surface, &error));
    lying = picture;
    lying.format = F::Unknown;
    EXPECT_FALSE(D3DXConvertImageToA8R8G8B8(lying, &surface, &error));
    // Still 6 from the last successful placement, so the refusals after it wrote nothing to the
    // surface.
    EXPECT_EQ(surface.width, 6u);
}

D3DXImage OnePixelRow(F format, const Bytes& data, uint32_t width) {
    D3DXImage image;
    image.width = width;
    image.height = 1;
    image.format = format;
    // With a single row the pitch is the whole data size. The width is passed in, because bytes
    // per pixel depend on the format.
    image.pitch = static_cast<uint32_t>(data.size());
    image.data = data;
    return image;
}

TEST(D3dxSurface, UncompressedFormatsConvertToA8R8G8B8) {
    // Narrow channels are widened to the full range. The grey 0x8410 has R = 16, G = 32, B = 16:
    // repeating the top bits gives 16 * 8 + 4 = 0x84 and 32 * 4 + 2 = 0x82. In 0x8F5A each nibble
    // is doubled, so A = 8 becomes 0x88.
    const struct {
        const char* name;
        F format;
        Bytes data;
        std::vector<uint32_t> argb;
    } cases[] = {
        {"R5G6B5 primaries and grey",
         F::R5G6B5,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848284}},
        {"A1R5G5B5 alpha bit", F::A1R5G5B5, {0xFF, 0x7F, 0x00, 0x80}, {0x00FFFFFF, 0xFF000000}},
        {"X1R5G5B5 always opaque", F::X1R5G5B5, {0x00, 0x7C}, {0xFFFF0000}},
        {"A4R4G4B4 nibbles", F::A4R4G4B4, {0x5A, 0x8F}, {0x88FF55AA}},
        {"X8R8G8B8 opaque", F::X8R8G8B8, {1, 2, 3, 0}, {0xFF030201}},
        {"A8R8G8B8 unchanged", F::A8R8G8B8, {1, 2, 3, 4}, {0x04030201}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t width = static_cast<uint32_t>(c.argb.size());
        D3DXImage out;
        std::string error;
        ASSERT_TRUE(D3DXConvertImageToA8R8G8B8(OnePixelRow(c.format, c.data, width), &out, &error))
            << error;
        EXPECT_EQ(out.format, F::A8R8G8B8);
        EXPECT_EQ(out.pitch, width * 4);
        for (uint32_t i = 0; i < width; ++i) {
            // The bytes lie in memory as B, G, R, A, so a little-endian read yields 0xAARRGGBB,
            // the way the table writes them.
            EXPECT_EQ(GetLe32(out.data.data() + 4 * i), c.argb[i]) << std::hex << c.argb[i];
        }
    }
}

D3DXImage OneBlock(F format, const Bytes& block) {
    D3DXImage image;
    image.width = image.height = 4;
    image.format = format;
    // A 4 x 4 picture is one row of blocks, so the pitch is the size of the single block.
    image.pitch = static_cast<uint32_t>(block.size());
    image.data = block;
    return image;
}

TEST(D3dxSurface, DxtBlocksDecodeToHandComputedColours) {
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    // Colour indexes 0, 1, 2, 3 in the first row, 0 in the others. DXT5 alpha indexes:
    // 0, 1, 2, 7 (0x0E88) and 6, 7, 6, 2 (0x05BE) in the first row.
    const struct {
        const char* name;
        F format;
        Bytes block;
        uint32_t firstRow[4];
        uint32_t rest;
    } cases[] = {
        {"DXT1 four colours (c0 > c1)",
         F::DXT1,
         {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {red, blue, 0xFFAA0055, 0xFF5500AA},
         red},
        {"DXT1 three colours and transparent",
         F::DXT1,
         {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {blue, red, 0xFF7F007F, 0x00000000},
         blue},
        {"DXT3 always four colours, explicit alpha",
         F::DXT3,
         {0xF0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {blue & 0x00FFFFFF, red, 0x005500AA, 0x00AA0055},
         blue & 0x00FFFFFF},
        {"DXT5 eight alphas (a0 > a1)",
         F::DXT5,
         {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {blue, red & 0x00FFFFFF, 0xDA5500AA, 0x24AA0055},
         blue},
        {"DXT5 six alphas, 0 and 255 (a0 <= a1)",
         F::DXT5,
         {0, 255, 0xBE, 0x05, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {blue & 0x00FFFFFF, red, 0x005500AA, 0x33AA0055},
         blue & 0x00FFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXImage out;
        ASSERT_TRUE(D3DXConvertImageToA8R8G8B8(OneBlock(c.format, c.block), &out));
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t expected = i < 4 ? c.firstRow[i] : c.rest;
            EXPECT_EQ(GetLe32(out.data.data() + 4 * i), expected)
                << "pixel " << i << " expected " << std::hex << expected;
        }
    }
}

TEST(D3dxSurface, DecodingAgreesWithAnIndependentEncoder) {
    // A block whose every pixel differs, compressed by stb_dxt: our decoder must give back
    // each pixel within the palette's spacing, which only the right index order does.
    unsigned char rgba[64];
    // Red and alpha climb from 0 to 255 in steps of 17 while blue falls, so the colours lie on one
    // line that a two-endpoint palette can follow.
    for (int i = 0; i < 16; ++i) {
        rgba[4 * i] = static_cast<unsigned char>(17 * i);
        rgba[4 * i + 1] = 0;
        rgba[4 * i + 2] = static_cast<unsigned char>(255 - 17 * i);
        rgba[4 * i + 3] = static_cast<unsigned char>(17 * i);
    }
    for (F format : {F::DXT1, F::DXT5}) {
        SCOPED_TRACE(static_cast<int>(format == F::DXT5));
        const bool alpha = format == F::DXT5;
        // DXT5 puts 8 bytes of alpha in front of the 8 colour bytes that DXT1 has alone.
        Bytes block(alpha ? 16 : 8);
        stb_compress_dxt_block(block.data(), rgba, alpha ? 1 : 0, STB_DXT_HIGHQUAL);
        D3DXImage out;
        ASSERT_TRUE(D3DXConvertImageToA8R8G8B8(OneBlock(format, block), &out));
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = out.data.data() + 4 * i;
            // The encoder takes R first but the decoder returns B first, hence the crossed
            // indexes. Four colours over 255 are 85 apart, so the nearest is at most 42.5 away,
            // just under 45.
            EXPECT_NEAR(p[2], rgba[4 * i], 45) << i;
            EXPECT_NEAR(p[0], rgba[4 * i + 2], 45) << i;
            if (alpha) {
                // Eight alphas over 255 are about 36 apart, so the nearest is some 18 away, within
                // 20.
                EXPECT_NEAR(p[3], rgba[4 * i + 3], 20) << i;
            }
        }
    }
}

TEST(D3dxSurface, PartialBlocksAreCutToTheImageSize) {
    // 5 x 3 DXT1: two blocks; the second block's colour 1 is at its column 0, row 2.
    D3DXImage image;
    image.width = 5;
    image.height = 3;
    image.format = F::DXT1;
    // Five columns need two blocks of 8 bytes, and three rows need one row of blocks.
    image.pitch = 16;
    image.data = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0x01, 0};
    D3DXImage out;
    ASSERT_TRUE(D3DXConvertImageToA8R8G8B8(image, &out));
    EXPECT_EQ(out.width, 5u);
    EXPECT_EQ(out.pitch, 20u);
    ASSERT_EQ(out.data.size(), 60u);
    // Pixel (4, 2), the last in the output, is column 0 of the second block, where the index byte
    // 0x01 picks blue. Its left neighbour comes from the first block and is red, so columns 5 to 7
    // were dropped and not wrapped into the next row.
    EXPECT_EQ(GetLe32(out.data.data() + 2 * 20 + 4 * 4), 0xFF0000FFu);
    EXPECT_EQ(GetLe32(out.data.data() + 2 * 20 + 3 * 4), 0xFFFF0000u);
}

} // namespace
