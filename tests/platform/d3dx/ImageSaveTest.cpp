/*
 * Builds small pictures from a formula, saves them through the memory and file entry points, and
 * checks the result. BMP output is compared byte by byte with hand-computed headers and rows,
 * while the other types are checked by loading them back or by comparing two saves. The save
 * functions take either an image record or a raw pointer with pitch, size and format, and both
 * routes are exercised. Refused saves must leave the output buffer as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxImage.h"
#include "tests/platform/d3dx/ImageFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using d3dxtest::GetLe32;
using Bytes = std::vector<uint8_t>;
using F = D3DXImageFormat;

// A w x h A8R8G8B8 picture: B = 3x + 1, G = 5y + 2, R = x + y + 3, A = 7x.
D3DXImage Picture(uint32_t w, uint32_t h, F format = F::A8R8G8B8) {
    D3DXImage image;
    image.width = w;
    image.height = h;
    // The format is just a label here: the fourth byte is 7x even for X8R8G8B8. Tests use this to
    // show that a saver ignores that byte when the format has no alpha.
    image.format = format;
    image.pitch = w * 4;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The casts wrap modulo 256 in wide pictures, for example B at x = 85 is 256, stored
            // as 0. Expectations are taken from this data, so wrapping does no harm.
            image.data.insert(image.data.end(),
                              {static_cast<uint8_t>(3 * x + 1), static_cast<uint8_t>(5 * y + 2),
                               static_cast<uint8_t>(x + y + 3), static_cast<uint8_t>(7 * x)});
        }
    }
    return image;
}

TEST(D3dxSave, BmpIs24BitBottomUpWithPaddedRows) {
    const D3DXImage picture = Picture(3, 2);
    Bytes file;
    std::string error;
    ASSERT_TRUE(D3DXSaveImageToMemory(D3DXIFF_BMP, picture, &file, &error)) << error;
    // 3 pixels of 3 bytes make 9, padded to 12 per row.
    ASSERT_EQ(file.size(), 54u + 12 * 2);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // File size 78 = 54 + 24, pixel offset 54, info header size 40, width, height, compression 0
    // and pixel bytes 24. The positive height is what marks the rows as bottom-up.
    const struct {
        std::size_t offset;
        uint32_t value;
    } fields[] = {{2, 78}, {10, 54}, {14, 40}, {18, 3}, {22, 2}, {30, 0}, {34, 24}};
    for (const auto& f : fields) {
        EXPECT_EQ(GetLe32(file.data() + f.offset), f.value) << "offset " << f.offset;
    }
    // Planes and bit count are 16-bit fields side by side, so a 32-bit read at 26 would mix them.
    EXPECT_EQ(file[26] | file[27] << 8, 1);  // planes
    EXPECT_EQ(file[28] | file[29] << 8, 24); // bits per pixel
    // The first stored row is the picture's bottom row, as B, G, R.
    const Bytes bottom = {1, 7, 4, 4, 7, 5, 7, 7, 6, 0, 0, 0};
    const Bytes top = {1, 2, 3, 4, 2, 4, 7, 2, 5, 0, 0, 0};
    // Pixel (0, 1) gives B = 1, G = 5 + 2 = 7, R = 1 + 3 = 4, the first three bytes of the bottom
    // row.
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66), bottom);
    EXPECT_EQ(Bytes(file.begin() + 66, file.end()), top);
}

TEST(D3dxSave, ScreenshotOfTheBaseScreenSize) {
    const D3DXImage screen = Picture(800, 600, F::X8R8G8B8);
    Bytes file;
    ASSERT_TRUE(D3DXSaveImageToMemory(D3DXIFF_BMP, screen, &file));
    // A row of 800 * 3 = 2400 bytes is already a multiple of 4, so there is no padding.
    EXPECT_EQ(file.size(), 54u + 2400 * 600);
    D3DXImage back;
    ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &back));
    EXPECT_EQ(back.width, 800u);
    EXPECT_EQ(back.height, 600u);
    // The source holds 7x in its unused bytes, but a 24-bit file loads with 255 there, so the
    // expected copy is adjusted before the comparison.
    D3DXImage opaque = screen;
    for (std::size_t i = 3; i < opaque.data.size(); i += 4) {
        opaque.data[i] = 0xFF;
    }
    EXPECT_EQ(back.data, opaque.data);
}

TEST(D3dxSave, NegativePitchReadsABottomUpBuffer) {
    const D3DXImage picture = Picture(5, 4);
    // The same rows stored bottom row first, as a GL read-back gives them.
    Bytes flipped;
    // The test runs before the decrement, so y takes 3, 2, 1, 0 and the unsigned counter never
    // wraps inside the body.
    for (uint32_t y = 4; y-- > 0;) {
        flipped.insert(flipped.end(), picture.data.begin() + y * 20,
                       picture.data.begin() + (y + 1) * 20);
    }
    for (D3DXIMAGE_FILEFORMAT kind : {D3DXIFF_BMP, D3DXIFF_PNG}) {
        Bytes fromTop, fromBottom;
        ASSERT_TRUE(
            D3DXSaveImageToMemory(kind, picture.data.data(), 20, 5, 4, F::A8R8G8B8, &fromTop));
        // With a negative pitch the pointer names the top row, which here is the last one in
        // memory: it starts at byte 60 and steps back to 40, 20 and 0.
        ASSERT_TRUE(D3DXSaveImageToMemory(kind, flipped.data() + 3 * 20, -20, 5, 4, F::A8R8G8B8,
                                          &fromBottom));
        EXPECT_EQ(fromTop, fromBottom);
    }
}

TEST(D3dxSave, EveryTypeDecodesBackToThePicture) {
    // Source is the format handed to the saver and decoded the one the loader must report. They
    // differ where the file type cannot hold alpha.
    const struct {
        const char* name;
        D3DXIMAGE_FILEFORMAT kind;
        F source;
        F decoded;
        int tolerance;
    } cases[] = {
        {"BMP drops alpha", D3DXIFF_BMP, F::A8R8G8B8, F::X8R8G8B8, 0},
        {"PNG keeps alpha", D3DXIFF_PNG, F::A8R8G8B8, F::A8R8G8B8, 0},
        {"PNG of an opaque picture", D3DXIFF_PNG, F::X8R8G8B8, F::X8R8G8B8, 0},
        {"TGA keeps alpha", D3DXIFF_TGA, F::A8R8G8B8, F::A8R8G8B8, 0},
        {"JPEG", D3DXIFF_JPG, F::A8R8G8B8, F::X8R8G8B8, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const D3DXImage picture = Picture(16, 8, c.source);
        Bytes file;
        std::string error;
        ASSERT_TRUE(D3DXSaveImageToMemory(c.kind, picture, &file, &error)) << error;
        D3DXImage back;
        ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &back, &error))
            << error;
        EXPECT_EQ(back.fileFormat, c.kind);
        EXPECT_EQ(back.format, c.decoded);
        ASSERT_EQ(back.data.size(), picture.data.size());
        for (std::size_t i = 0; i < back.data.size(); ++i) {
            // Byte 3 of each pixel is alpha. When the decoded format has none, 255 is expected
            // instead of the 7x in the source.
            const int expected = (i % 4 == 3 && c.decoded == F::X8R8G8B8) ? 255 : picture.data[i];
            ASSERT_NEAR(back.data[i], expected, c.tolerance) << "byte " << i;
        }
    }
}

TEST(D3dxSave, OtherFormatsAreConvertedFirst) {
    D3DXImage image;
    image.width = 2;
    image.height = 1;
    image.format = F::R5G6B5;
    image.pitch = 4;
    // Little-endian 0xF800 and 0x001F, full red and full blue in 5:6:5.
    image.data = {0x00, 0xF8, 0x1F, 0x00}; // red, blue
    Bytes file;
    ASSERT_TRUE(D3DXSaveImageToMemory(D3DXIFF_BMP, image, &file));
    // Two pixels make 6 bytes, padded to 8.
    ASSERT_EQ(file.size(), 54u + 8);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 60), Bytes({0, 0, 255, 255, 0, 0}));
}

TEST(D3dxSave, RefusesWhatItCannotWrite) {
    const D3DXImage picture = Picture(4, 4);
    // One marker byte, checked at the end, covers the refusals in between.
    Bytes file = {42};
    std::string error;
    EXPECT_FALSE(D3DXSaveImageToMemory(D3DXIFF_DDS, picture, &file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(D3DXSaveImageToMemory(D3DXIFF_BMP, picture.data.data(), 8, 4, 4, F::A8R8G8B8,
                                       &file, &error)); // pitch shorter than a row
    // The pitch of 16 would be ample for 4 pixels of 2 bytes, so it is the format that is refused:
    // the raw-pointer form does not convert, unlike the record form.
    EXPECT_FALSE(D3DXSaveImageToMemory(D3DXIFF_BMP, picture.data.data(), 16, 4, 4, F::R5G6B5, &file,
                                       &error));
    EXPECT_FALSE(D3DXSaveImageToMemory(D3DXIFF_BMP, picture.data.data(), 16, 0, 4, F::A8R8G8B8,
                                       &file, &error));
    EXPECT_FALSE(D3DXSaveImageToMemory(D3DXIFF_BMP, nullptr, 16, 4, 4, F::A8R8G8B8, &file, &error));
    D3DXImage lying = picture;
    // Five rows of 16 bytes need 80, but the data holds 64, so saving by the record's own size
    // would read past the end.
    lying.height = 5;
    EXPECT_FALSE(D3DXSaveImageToMemory(D3DXIFF_PNG, lying, &file, &error));
    EXPECT_EQ(file, Bytes{42});
}

TEST(D3dxSave, WritesFilesAndReportsFailures) {
    // The bare file names below must resolve inside this directory for dir.Read and dir.Exists to
    // see them, so it has to exist before the first save.
    test::ScopedTempDir dir;
    const D3DXImage picture = Picture(8, 8);
    std::string error;
    ASSERT_TRUE(D3DXSaveImageToFile("shot.bmp", D3DXIFF_BMP, picture, &error)) << error;
    Bytes expected;
    ASSERT_TRUE(D3DXSaveImageToMemory(D3DXIFF_BMP, picture, &expected));
    const std::string written = dir.Read("shot.bmp");
    EXPECT_EQ(Bytes(written.begin(), written.end()), expected);

    ASSERT_TRUE(D3DXSaveImageToFile("shot.png", D3DXIFF_PNG, picture.data.data(), 32, 8, 8,
                                    F::A8R8G8B8, &error))
        << error;
    EXPECT_TRUE(dir.Exists("shot.png"));

    // A failure to open the file must name the path in its message.
    EXPECT_FALSE(D3DXSaveImageToFile("no-such-folder/shot.bmp", D3DXIFF_BMP, picture, &error));
    EXPECT_NE(error.find("no-such-folder/shot.bmp"), std::string::npos) << error;
    EXPECT_FALSE(D3DXSaveImageToFile("", D3DXIFF_BMP, picture, &error));
    EXPECT_FALSE(D3DXSaveImageToFile("shot.dds", D3DXIFF_DDS, picture, &error));
    // An unsupported type must not leave a file behind.
    EXPECT_FALSE(dir.Exists("shot.dds"));
}

} // namespace
