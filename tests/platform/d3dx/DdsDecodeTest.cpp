/*
 * Builds DDS files in memory and checks what the info call and the load call make of them. A
 * DdsLayout describes the header, BuildDds joins it with pixel bytes, and the results are compared
 * with expected formats, sizes and data. Well-formed files cover formats that are kept, converted
 * or left compressed, as well as mip levels and the logical size. Damaged files are made by
 * cutting or patching good ones, and separate faults in the header from missing pixel data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3dx/D3dxImage.h"
#include "tests/platform/d3dx/ImageFixtures.h"

namespace {

using d3dxtest::BuildDds;
using d3dxtest::DdsLayout;
using d3dxtest::DxtSpec;
using Bytes = std::vector<uint8_t>;
using F = D3DXImageFormat;

// Describes an uncompressed file by its channel masks. Fields not set here, such as the mip count
// and the logical size, keep the defaults of DdsLayout.
DdsLayout Masks(uint32_t w, uint32_t h, uint32_t pfFlags, uint32_t bits, uint32_t r, uint32_t g,
                uint32_t b, uint32_t a) {
    DdsLayout s;
    s.width = w;
    s.height = h;
    s.pfFlags = pfFlags;
    s.bits = bits;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    return s;
}

// The two alpha variants are the plain flag with bit 0 added, which marks the alpha mask as valid.
constexpr uint32_t kRgb = 0x40, kRgbAlpha = 0x41, kLum = 0x20000, kLumAlpha = 0x20001, kAlpha = 0x2;

Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Since 11 is odd, the values do not repeat within 256 bytes, so a shifted, swapped or
        // missing byte changes the comparison.
        b[i] = static_cast<uint8_t>(i * 11 + 1);
    }
    return b;
}

// One file and what loading it should give. The pitch is in bytes per row of pixels, or per row of
// 4x4 blocks for the compressed formats.
struct GoodCase {
    const char* name;
    DdsLayout params;
    Bytes data;
    F format;
    uint32_t pitch;
    Bytes expected;
};

TEST(D3dxDds, FormatsAreKeptOrConvertedAsTheDeviceTakesThem) {
    // Sizes follow from the blocks: 8x4 in DXT1 is two blocks of 8 bytes, 5x5 in DXT3 rounds up to
    // 2x2 blocks of 16, and 1x1 in DXT5 still takes one whole block of 16.
    const Bytes dxt1 = Counting(16), dxt3 = Counting(64), dxt5 = Counting(16);
    // Pixel bytes are little-endian, so A8R8G8B8 lies in memory as B, G, R, A. In the X4R4G4B4
    // case the bytes BC 0A are 0x0ABC: red A, green B, blue C. Each digit is doubled to fill eight
    // bits, giving CC BB AA and an opaque FF. In the B5G6R5 case 0x001F falls wholly under the red
    // mask, so only red becomes FF.
    const GoodCase cases[] = {
        {"A8R8G8B8 kept",
         Masks(2, 1, kRgbAlpha, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
         {1, 2, 3, 4, 5, 6, 7, 8},
         F::A8R8G8B8,
         8,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"X8R8G8B8 gets an opaque top byte",
         Masks(2, 1, kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0),
         {1, 2, 3, 0, 5, 6, 7, 0x12},
         F::X8R8G8B8,
         8,
         {1, 2, 3, 0xFF, 5, 6, 7, 0xFF}},
        {"R5G6B5 kept",
         Masks(2, 1, kRgb, 16, 0xF800, 0x7E0, 0x1F, 0),
         {0x34, 0x12, 0x78, 0x56},
         F::R5G6B5,
         4,
         {0x34, 0x12, 0x78, 0x56}},
        {"A1R5G5B5 kept",
         Masks(1, 2, kRgbAlpha, 16, 0x7C00, 0x3E0, 0x1F, 0x8000),
         {1, 0x80, 2, 3},
         F::A1R5G5B5,
         2,
         {1, 0x80, 2, 3}},
        {"X1R5G5B5 kept",
         Masks(1, 1, kRgb, 16, 0x7C00, 0x3E0, 0x1F, 0),
         {9, 8},
         F::X1R5G5B5,
         2,
         {9, 8}},
        {"A4R4G4B4 kept",
         Masks(1, 1, kRgbAlpha, 16, 0xF00, 0xF0, 0xF, 0xF000),
         {0xBC, 0xDA},
         F::A4R4G4B4,
         2,
         {0xBC, 0xDA}},
        {"R8G8B8 widened",
         Masks(2, 1, kRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0),
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
         F::X8R8G8B8,
         8,
         {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF}},
        {"A8B8G8R8 swizzled",
         Masks(1, 1, kRgbAlpha, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000),
         {0x30, 0x20, 0x10, 0x80},
         F::A8R8G8B8,
         4,
         {0x10, 0x20, 0x30, 0x80}},
        {"X4R4G4B4 expanded",
         Masks(1, 1, kRgb, 16, 0xF00, 0xF0, 0xF, 0),
         {0xBC, 0x0A},
         F::X8R8G8B8,
         4,
         {0xCC, 0xBB, 0xAA, 0xFF}},
        {"B5G6R5 expanded",
         Masks(1, 1, kRgb, 16, 0x1F, 0x7E0, 0xF800, 0),
         {0x1F, 0x00},
         F::X8R8G8B8,
         4,
         {0x00, 0x00, 0xFF, 0xFF}},
        {"L8 grey",
         Masks(1, 1, kLum, 8, 0xFF, 0, 0, 0),
         {0x40},
         F::X8R8G8B8,
         4,
         {0x40, 0x40, 0x40, 0xFF}},
        {"A8L8 grey with alpha",
         Masks(1, 1, kLumAlpha, 16, 0xFF, 0, 0, 0xFF00),
         {0x40, 0x80},
         F::A8R8G8B8,
         4,
         {0x40, 0x40, 0x40, 0x80}},
        {"A8 alpha only",
         Masks(1, 1, kAlpha, 8, 0, 0, 0, 0xFF),
         {0x80},
         F::A8R8G8B8,
         4,
         {0, 0, 0, 0x80}},
        {"DXT1 stays compressed", DxtSpec(F::DXT1, 8, 4), dxt1, F::DXT1, 16, dxt1},
        {"DXT3 of 5 x 5 in 2 x 2 blocks", DxtSpec(F::DXT3, 5, 5), dxt3, F::DXT3, 32, dxt3},
        {"DXT5 of 1 x 1 in one block", DxtSpec(F::DXT5, 1, 1), dxt5, F::DXT5, 16, dxt5},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = BuildDds(c.params, c.data);
        D3DXIMAGE_INFO info;
        std::string error;
        // ASSERT, because the checks below read info, which has no meaning after a failure. It
        // leaves the whole test, so the remaining cases do not run.
        ASSERT_TRUE(D3DXGetImageInfoFromFileInMemory(file.data(), file.size(), &info, &error))
            << error;
        EXPECT_EQ(info.Width, c.params.width);
        EXPECT_EQ(info.Height, c.params.height);
        // The info call reports the format after conversion, the same one the load call delivers,
        // so a caller can plan for it before loading.
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);

        D3DXImage image;
        ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image, &error))
            << error;
        EXPECT_EQ(image.width, c.params.width);
        EXPECT_EQ(image.height, c.params.height);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.fileFormat, D3DXIFF_DDS);
        EXPECT_EQ(image.pitch, c.pitch);
        // Comparing whole vectors checks the length too, so trailing bytes or row padding would
        // fail.
        EXPECT_EQ(image.data, c.expected);
    }
}

TEST(D3dxDds, OnlyTheFirstMipLevelIsRead) {
    DdsLayout params = Masks(2, 2, kRgbAlpha, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    params.mipCount = 2;
    // Level 0 is 2x2 pixels of 4 bytes, which makes 16, and level 1 is a single pixel of 4. The
    // info call still counts both levels, though the loaded data ends after the first.
    const Bytes levels = Counting(16 + 4);
    const Bytes file = BuildDds(params, levels);
    D3DXIMAGE_INFO info;
    ASSERT_TRUE(D3DXGetImageInfoFromFileInMemory(file.data(), file.size(), &info));
    EXPECT_EQ(info.MipLevels, 2u);
    D3DXImage image;
    ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image));
    EXPECT_EQ(image.data, Bytes(levels.begin(), levels.begin() + 16));
}

TEST(D3dxDds, SizeWordsGiveTheLogicalSize) {
    // A single non-zero word makes the file's pair count, and the other is then taken as it
    // stands: 7 and 0 give 7 by 0, not 7 by 4. Only when both are zero does the image size step
    // in.
    const struct {
        const char* name;
        uint32_t wordW, wordH;
        uint32_t logicalW, logicalH;
        bool fromFile;
    } cases[] = {
        {"both words set", 600, 300, 600, 300, true},
        {"both zero: the image size", 0, 0, 8, 4, false},
        {"one word is enough", 7, 0, 7, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DdsLayout params = DxtSpec(F::DXT1, 8, 4);
        params.logicalWidth = c.wordW;
        params.logicalHeight = c.wordH;
        const Bytes file = BuildDds(params, Counting(16));
        D3DXImage image;
        ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image));
        // The logical size is kept beside the real one, and the pixel width stays 8 whatever the
        // words say.
        EXPECT_EQ(image.width, 8u);
        EXPECT_EQ(image.logicalWidth, c.logicalW);
        EXPECT_EQ(image.logicalHeight, c.logicalH);
        EXPECT_EQ(image.logicalFromFile, c.fromFile);
    }
}

// Takes the file by value, so the good file stays intact for the next case and calls can be nested
// to change two fields. Offsets count from the start of the file, including the four magic bytes.
Bytes Patched(Bytes file, std::size_t offset, uint32_t v) {
    d3dxtest::PutLe32(file, offset, v);
    return file;
}

TEST(D3dxDds, BadFilesFailWithAnError) {
    const DdsLayout argb = Masks(4, 4, kRgbAlpha, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const Bytes good = BuildDds(argb, Counting(64));
    const Bytes goodDxt = BuildDds(DxtSpec(F::DXT5, 8, 8), Counting(64));
    // The flag separates two kinds of fault. With a bad header both calls fail; with too little
    // pixel data the info call still succeeds and only loading fails. The pixels start at byte
    // 128, so 127 bytes is a header one short, and 128 is a complete header with nothing behind
    // it. The DX10 case adds 20 bytes for the extended header to the 8 of its one block.
    const struct {
        const char* name;
        Bytes file;
        bool headerReadable;
    } cases[] = {
        {"magic only", Bytes(good.begin(), good.begin() + 4), false},
        {"header cut", Bytes(good.begin(), good.begin() + 127), false},
        {"wrong header size", Patched(good, 4, 100), false},
        {"wrong pixel format size", Patched(good, 76, 24), false},
        {"no width", Patched(good, 16, 0), false},
        {"no height", Patched(good, 12, 0), false},
        {"9000 wide", Patched(good, 16, 9000), false},
        {"4 billion tall", Patched(good, 12, 0xFFFFFFFF), false},
        {"cube map", Patched(good, 112, 0xFE00), false},
        {"volume", Patched(good, 112, 0x200000), false},
        {"DX10 header",
         Patched(BuildDds(DxtSpec(F::DXT1, 4, 4), Counting(8 + 20)), 84,
                 D3DXMakeFourCC('D', 'X', '1', '0')),
         false},
        {"unknown compression", Patched(goodDxt, 84, D3DXMakeFourCC('A', 'T', 'I', '2')), false},
        {"no pixel format flags", Patched(good, 80, 0), false},
        {"12 bits per pixel", Patched(good, 88, 12), false},
        {"masks wider than the pixel", Patched(Patched(good, 88, 16), 92, 0xFF0000), false},
        {"last pixel missing", Bytes(good.begin(), good.end() - 1), true},
        {"last block missing", Bytes(goodDxt.begin(), goodDxt.end() - 16), true},
        {"no pixel data", Bytes(good.begin(), good.begin() + 128), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& file = c.file;
        D3DXIMAGE_INFO info;
        std::string error;
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), file.size(), &info, &error),
                  c.headerReadable)
            << error;
        D3DXImage image;
        // A marker value: finding 77 again after the call shows that a failed load left the
        // caller's width alone.
        image.width = 77;
        // Emptied so that the message checked below comes from the load call and is not left over
        // from the info call.
        error.clear();
        EXPECT_FALSE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.width, 77u);
    }
}

} // namespace
