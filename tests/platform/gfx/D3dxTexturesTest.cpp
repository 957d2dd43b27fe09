// Textures from image files in memory: the picture's corner of a power-of-two surface,
// and levels made by halving.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/D3dxTextures.h"
#include "tests/platform/gfx/DeviceFixture.h"

namespace {

// The null device is enough here, because the texels are read back by locking the texture and
// nothing is drawn.
class D3dxTextures : public gfxtest::DeviceTest {
protected:
    void SetUp() override { MakeNull(); }

    // Makes the input file in memory from a colour function, with rows packed at w * 4 bytes. The
    // parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
    std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint32_t (*colourAt)(uint32_t, uint32_t)) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                pixels[static_cast<size_t>(y) * w + x] = colourAt(x, y);
            }
        }
        std::vector<uint8_t> png;
        // EXPECT and not ASSERT, which could not be used in a function that returns a value.
        EXPECT_TRUE(D3DXSaveImageToMemory(D3DXIFF_PNG,
                                          reinterpret_cast<const uint8_t*>(pixels.data()), w * 4, w,
                                          h, D3DXImageFormat::A8R8G8B8, &png));
        return png;
    }

    // Steps down by the pitch in bytes and then across in whole 32-bit texels, so it fits only
    // formats of four bytes per texel.
    uint32_t Texel(IDirect3DTexture9* t, uint32_t level, uint32_t x, uint32_t y) {
        D3DLOCKED_RECT locked;
        t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
        const uint32_t v = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch)[x];
        t->UnlockRect(level);
        return v;
    }
};

TEST_F(D3dxTextures, APictureLandsUnscaledInTheTopLeftOfAPowerOfTwoSurface) {
    const auto png =
        Png(5, 3, [](uint32_t x, uint32_t) { return x < 2 ? 0xFFFF0000u : 0x8000FF00u; });
    D3DXIMAGE_INFO info;
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device, png.data(), static_cast<uint32_t>(png.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                  1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info,
                  nullptr, &t),
              D3D_OK);
    // The info holds the picture's own size, 5 x 3, while the surface is rounded up to 8 x 4.
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // Column 1 is red, column 4 is the picture's last and keeps its alpha of 0x80, and column 6
    // lies in the padding, where alpha is 0.
    EXPECT_EQ(Texel(t, 0, 1, 2), 0xFFFF0000u);
    EXPECT_EQ(Texel(t, 0, 4, 0), 0x8000FF00u);
    EXPECT_EQ(Texel(t, 0, 6, 1) >> 24, 0u) << "outside the picture";
    t->Release();
}

TEST_F(D3dxTextures, DefaultLevelsAreBoxFilteredHalves) {
    const auto png = Png(
        4, 4, [](uint32_t x, uint32_t y) { return (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u; });
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device, png.data(), static_cast<uint32_t>(png.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                  D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT,
                  0, nullptr, nullptr, &t),
              D3D_OK);
    // The sizes go 4, 2, 1, which makes three levels.
    ASSERT_EQ(t->GetLevelCount(), 3u);
    // Any 2 x 2 block of the chequerboard has two white and two black texels: 510 / 4 = 127.5,
    // rounded up to 0x80. Alpha is 0xFF throughout and stays so.
    EXPECT_EQ(Texel(t, 1, 0, 0) & 0xFF, 0x80u) << "half white, half black";
    EXPECT_EQ(Texel(t, 2, 0, 0) >> 24, 0xFFu);
    t->Release();
}

TEST_F(D3dxTextures, BytesThatAreNoPictureMakeNoTexture) {
    // Starts with the signature of a DDS file but is far too short for its header, so the
    // signature alone must not be enough.
    const uint8_t junk[16] = {'D', 'D', 'S', ' ', 1, 2, 3};
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device, junk, sizeof(junk), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
}

} // namespace
