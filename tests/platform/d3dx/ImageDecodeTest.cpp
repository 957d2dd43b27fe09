/*
 * Feeds encoded image bytes held in memory to the info reader and the loader, and checks that the
 * two agree. Good files come from Encode, whose pixel formula is known, so decoded pixels can be
 * compared with computed values. Bad files are made from good ones by cutting bytes off or
 * overwriting a field at a fixed offset, then passed to both entry points with an error string. A
 * refused load must explain itself and leave the caller's image untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxImage.h"
#include "tests/platform/d3dx/ImageFixtures.h"

namespace {

using d3dxtest::Encode;

// At this size the pattern's largest values are R = 160 and G = 120 and its smallest alpha is 135,
// so no channel wraps. Larger sides would wrap in the encoder's byte casts but not in the
// expectations below.
constexpr int kW = 5, kH = 3;

struct GoodImage {
    const char* name;
    D3DXIMAGE_FILEFORMAT kind;
    int comp;
    int tolerance; // JPEG is lossy
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoodImage. Without it a failing parameter is printed as raw bytes.
void PrintTo(const GoodImage& c, std::ostream* os) {
    *os << c.name;
}

class D3dxDecodeGood : public testing::TestWithParam<GoodImage> {};

TEST_P(D3dxDecodeGood, PixelsComeOutTopRowFirstAsA8R8G8B8Bytes) {
    const GoodImage& c = GetParam();
    const std::vector<uint8_t> file = Encode(c.kind, kW, kH, c.comp);
    ASSERT_FALSE(file.empty());
    // Four channels must come out as the format with alpha. Three channels still take 4 bytes per
    // pixel, with the fourth byte filled with 255.
    const D3DXImageFormat expectedFormat =
        c.comp == 4 ? D3DXImageFormat::A8R8G8B8 : D3DXImageFormat::X8R8G8B8;

    D3DXIMAGE_INFO info;
    std::string error;
    ASSERT_TRUE(D3DXGetImageInfoFromFileInMemory(file.data(), file.size(), &info, &error)) << error;
    EXPECT_EQ(info.Width, uint32_t{kW});
    EXPECT_EQ(info.Height, uint32_t{kH});
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, expectedFormat);
    EXPECT_EQ(info.ImageFileFormat, c.kind);

    D3DXImage image;
    ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, uint32_t{kW});
    EXPECT_EQ(image.height, uint32_t{kH});
    EXPECT_EQ(image.logicalWidth, uint32_t{kW});
    EXPECT_EQ(image.logicalHeight, uint32_t{kH});
    EXPECT_FALSE(image.logicalFromFile);
    EXPECT_EQ(image.format, expectedFormat);
    EXPECT_EQ(image.fileFormat, c.kind);
    EXPECT_EQ(image.pitch, uint32_t{kW * 4});
    // Fatal on purpose: the loop below indexes up to byte 59 (5 x 3 x 4 = 60), so a short buffer
    // must stop the test here.
    ASSERT_EQ(image.data.size(), std::size_t{kW * kH * 4});
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const uint8_t* p = image.data.data() + y * image.pitch + x * 4;
            EXPECT_NEAR(p[0], 200, c.tolerance);    // B
            EXPECT_NEAR(p[1], 60 * y, c.tolerance); // G
            EXPECT_NEAR(p[2], 40 * x, c.tolerance); // R
            // Compared exactly even for JPEG, because the filler alpha of a three-channel file
            // never goes through the lossy coding. With alpha, pixel (4, 2) gives 255 - 20 * 6 =
            // 135.
            EXPECT_EQ(p[3], c.comp == 4 ? 255 - 20 * (x + y) : 255);
        }
    }
}

// The last argument turns each row's name into a test name, so names must be unique and hold only
// characters GoogleTest accepts there. JPEG has a single row since it carries no alpha.
INSTANTIATE_TEST_SUITE_P(
    Table, D3dxDecodeGood,
    testing::Values(GoodImage{"PngRgb", D3DXIFF_PNG, 3, 0}, GoodImage{"PngRgba", D3DXIFF_PNG, 4, 0},
                    GoodImage{"BmpRgb", D3DXIFF_BMP, 3, 0}, GoodImage{"BmpRgba", D3DXIFF_BMP, 4, 0},
                    GoodImage{"TgaRgb", D3DXIFF_TGA, 3, 0}, GoodImage{"TgaRgba", D3DXIFF_TGA, 4, 0},
                    GoodImage{"Jpeg", D3DXIFF_JPG, 3, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// Bitwise form of the CRC that PNG chunks carry: start with all ones, shift right, invert at the
// end.
uint32_t Crc32(const uint8_t* p, std::size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

TEST(D3dxDecode, PngColourKeyChunkGivesAlpha) {
    // An RGB picture whose tRNS chunk names the colour of pixel (0, 0): (0, 0, 200).
    std::vector<uint8_t> file = Encode(D3DXIFF_PNG, kW, kH, 3);
    // IHDR takes 4 length + 4 type + 13 data + 4 CRC bytes. The new chunk goes right behind it
    // because tRNS must precede the image data.
    const std::size_t afterHeader = 8 + 25; // signature, IHDR chunk
    // Big-endian length 6, the type, then three 16-bit samples for R, G and B.
    std::vector<uint8_t> chunk = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 0, 0, 0, 0, 200};
    // A chunk's CRC covers type and data but not the length, hence the 4 bytes skipped.
    const uint32_t crc = Crc32(chunk.data() + 4, chunk.size() - 4);
    for (int i = 3; i >= 0; --i) {
        chunk.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    }
    file.insert(file.begin() + afterHeader, chunk.begin(), chunk.end());

    D3DXIMAGE_INFO info;
    ASSERT_TRUE(D3DXGetImageInfoFromFileInMemory(file.data(), file.size(), &info));
    EXPECT_EQ(info.Format, D3DXImageFormat::A8R8G8B8);
    D3DXImage image;
    std::string error;
    ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image, &error)) << error;
    EXPECT_EQ(image.format, D3DXImageFormat::A8R8G8B8);
    EXPECT_EQ(image.data[3], 0);   // the keyed pixel
    // Pixel (1, 0) has R = 40, so it misses the key and stays opaque.
    EXPECT_EQ(image.data[7], 255); // its neighbour
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

std::vector<uint8_t> PatchLe32(std::vector<uint8_t> bytes, std::size_t offset, uint32_t v) {
    d3dxtest::PutLe32(bytes, offset, v);
    return bytes;
}

// Chunk CRCs are not recomputed, so a patched IHDR keeps the checksum of its old contents.
std::vector<uint8_t> PatchBe32(std::vector<uint8_t> bytes, std::size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    return bytes;
}

// The run-length switch is a global of stb_image_write. It must be set back to 1, or later TGA
// files in this process would be written uncompressed as well.
std::vector<uint8_t> PlainTga() {
    stbi_write_tga_with_rle = 0;
    std::vector<uint8_t> file = Encode(D3DXIFF_TGA, kW, kH, 4);
    stbi_write_tga_with_rle = 1;
    return file;
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> file;
    bool headerReadable; // the info, which reads only the header, succeeds
};

TEST(D3dxDecode, BadFilesFailWithAnErrorAndLeaveTheOutputAlone) {
    const std::vector<uint8_t> png = Encode(D3DXIFF_PNG, 64, 64, 4);
    const std::vector<uint8_t> bmp = Encode(D3DXIFF_BMP, 64, 64, 3);
    const std::vector<uint8_t> tga = Encode(D3DXIFF_TGA, 64, 64, 4);
    const std::vector<uint8_t> plainTga = PlainTga();
    const std::vector<uint8_t> jpeg = Encode(D3DXIFF_JPG, 64, 64, 3);
    const std::string text = "just some text, not an image";
    // Offsets used below: a PNG has its width at 16 and the length of its first data chunk at 33,
    // and ends with a 12-byte IEND chunk. A BMP has its height at 22 and pixels from 54, and 64 *
    // 3 = 192 bytes is one row without padding.
    const BadCase cases[] = {
        {"empty", {}, false},
        {"text", {text.begin(), text.end()}, false},
        {"PNG signature only", Cut(png, 8), false},
        {"PNG cut in half", Cut(png, png.size() / 2), true},
        {"PNG 9000 wide", PatchBe32(png, 16, 9000), false},
        {"PNG 0 wide", PatchBe32(png, 16, 0), false},
        {"PNG data chunk longer than the file", PatchBe32(png, 33, 0x36000000), true},
        {"PNG without its end chunk", Cut(png, png.size() - 12), true},
        {"BMP header only", Cut(bmp, 54), true},
        {"BMP last row missing", Cut(bmp, bmp.size() - 64 * 3), true},
        {"BMP 100000 tall", PatchLe32(bmp, 22, 100000), false},
        {"BMP cut inside the header", Cut(bmp, 20), false},
        {"run-length TGA cut", Cut(tga, tga.size() - 10), true},
        {"plain TGA cut", Cut(plainTga, plainTga.size() - 1), true},
        {"JPEG without its end marker", Cut(jpeg, jpeg.size() - 2), true},
        {"JPEG cut in half", Cut(jpeg, jpeg.size() / 2), true},
        {"JPEG header only", Cut(jpeg, 40), false},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXIMAGE_INFO info;
        std::string error;
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), c.file.size(), &info, &error),
                  c.headerReadable)
            << error;
        D3DXImage image;
        // A marker value: if a failing load wrote to the image, 77 would be gone.
        image.width = 77;
        // The info call may have left a message, which would hide a load that fails silently.
        error.clear();
        EXPECT_FALSE(D3DXLoadImageFromFileInMemory(c.file.data(), c.file.size(), &image, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.width, 77u);
    }
    D3DXImage image;
    EXPECT_FALSE(D3DXLoadImageFromFileInMemory(nullptr, 10, &image));
}

// The first Huffman table of the file declares 32 codes of every length, 512 in all:
// more than a table holds.
std::vector<uint8_t> OversizedHuffmanTable(std::vector<uint8_t> jpeg) {
    // From the marker at i, two bytes hold the segment length and one the table id, so the 16
    // counts sit at i + 5 to i + 20. The bound keeps that whole range inside the file.
    for (std::size_t i = 0; i + 21 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) {
            std::fill(jpeg.begin() + i + 5, jpeg.begin() + i + 21, 32);
            return jpeg;
        }
    }
    // Marks the calling test as failed without stopping it, as the unpatched file would prove
    // nothing.
    ADD_FAILURE() << "no Huffman table";
    return jpeg;
}

TEST(D3dxDecode, JpegWithOversizedHuffmanTableIsRefusedBeforeDecoding) {
    const std::vector<uint8_t> jpeg = OversizedHuffmanTable(Encode(D3DXIFF_JPG, 16, 16, 3));
    D3DXIMAGE_INFO info;
    std::string error;
    EXPECT_FALSE(D3DXGetImageInfoFromFileInMemory(jpeg.data(), jpeg.size(), &info, &error));
    EXPECT_NE(error.find("Huffman"), std::string::npos) << error;
    D3DXImage image;
    error.clear();
    EXPECT_FALSE(D3DXLoadImageFromFileInMemory(jpeg.data(), jpeg.size(), &image, &error));
    EXPECT_NE(error.find("Huffman"), std::string::npos) << error;
}

TEST(D3dxDecode, SizeLimitIsReportedInTheError) {
    const std::vector<uint8_t> png = PatchBe32(Encode(D3DXIFF_PNG, 8, 8, 3), 16, 9000);
    D3DXImage image;
    std::string error;
    EXPECT_FALSE(D3DXLoadImageFromFileInMemory(png.data(), png.size(), &image, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    // The limit itself is allowed.
    const std::vector<uint8_t> wide = Encode(D3DXIFF_PNG, D3DX_MAX_IMAGE_SIDE, 1, 3);
    EXPECT_TRUE(D3DXLoadImageFromFileInMemory(wide.data(), wide.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, D3DX_MAX_IMAGE_SIDE);
}

} // namespace
