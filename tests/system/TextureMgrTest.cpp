// Textures by name and handle: sharing, counts, stale handles, logical sizes, frame lists.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3dx/D3dxImage.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "tests/support/TempDir.h"

namespace {

// Binary mode keeps the bytes as given. An empty vector leaves an empty file, which the
// unreadable-file test relies on.
void WriteTextureFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const std::string& name, uint32_t w, uint32_t h, uint32_t argb = 0xFF336699u) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, argb);
    std::vector<uint8_t> png;
    // A failure here ends just this helper; the calling test goes on and then fails at its load.
    ASSERT_TRUE(D3DXSaveImageToMemory(D3DXIFF_PNG, reinterpret_cast<const uint8_t*>(pixels.data()),
                                      w * 4, w, h, D3DXImageFormat::A8R8G8B8, &png));
    WriteTextureFile(name, png);
}

// A DXT1 DDS of w x h (multiples of 4) with the two size words at bytes 32 and 36.
void WriteDds(const std::string& name, uint32_t w, uint32_t h, uint32_t word32, uint32_t word36) {
    // A DDS file has 128 bytes before its pixels, and DXT1 packs each 4 x 4 block into 8 bytes.
    // For 64 x 32 that is 16 x 8 x 8 = 1024 bytes of data, 1152 in total.
    std::vector<uint8_t> dds(128 + (w / 4) * (h / 4) * 8, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(dds.data() + at, &v, 4); };
    std::memcpy(dds.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, size
    put(12, h);
    put(16, w);
    put(20, (w / 4) * (h / 4) * 8);
    // These two words lie in the reserved part of the DDS header, so ordinary readers ignore them.
    // The size cases below show them read as the logical width and height.
    put(32, word32);
    put(36, word36);
    put(76, 32);
    put(80, 0x4); // four-character code
    std::memcpy(dds.data() + 84, "DXT1", 4);
    put(108, 0x1000);
    WriteTextureFile(name, dds);
}

// Gives each test a fresh render system and reaches the textures through g_pTextureMgr. Handles
// must be released before TearDown shuts the render system down.
class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        ClearCurrentArc(); // names are loose files of the working folder
        render = new CRenderSysD3D;
        render->Initialize();
    }
    void TearDown() override {
        render->Shutdown();
        delete render;
    }

    test::ScopedTempDir dir; // loose files: there is no archive
    CRenderSysD3D* render = nullptr;
};

TEST_F(Textures, OneNameOneHandleAndAReleasePerLoad) {
    WritePng("a.png", 16, 16);
    const uint32_t first = g_pTextureMgr->LoadTexture(nullptr, "a.png");
    ASSERT_NE(first, 0u);
    uint32_t second = 0;
    // The handle comes back through the pointer as well as by return value, and this second load
    // of the name adds a second reference.
    g_pTextureMgr->LoadTexture(&second, "a.png");
    EXPECT_EQ(second, first);
    EXPECT_EQ(g_pTextureMgr->GetRefCount(first), 2);
    g_pTextureMgr->ReleaseTexture(first);
    EXPECT_NE(g_pTextureMgr->GetTexture(first), nullptr) << "one load still holds it";
    g_pTextureMgr->ReleaseTexture(first);
    EXPECT_FALSE(g_pTextureMgr->IsValid(first));
    EXPECT_EQ(g_pTextureMgr->GetTexture(first), nullptr);
    // A dead handle answers with zero or null, so callers may still ask about it.
    EXPECT_EQ(g_pTextureMgr->GetWidth(first), 0u);
}

TEST_F(Textures, UncountedLoadsNeitherRaiseTheCountNorOutliveOneRelease) {
    WritePng("a.png", 8, 8);
    WritePng("b.png", 8, 8);
    const uint32_t a = g_pTextureMgr->LoadTexture(nullptr, "a.png");
    // With these flags a texture that is already loaded is shared without adding a reference, so
    // the count stays at 1 and a single release ends it.
    EXPECT_EQ(g_pTextureMgr->LoadTexture(nullptr, "a.png", 1, true, true), a);
    EXPECT_EQ(g_pTextureMgr->GetRefCount(a), 1);
    // The first load of a name with the same flags still gives a live texture, and one release is
    // enough to free it.
    const uint32_t b = g_pTextureMgr->LoadTexture(nullptr, "b.png", 1, true, true);
    ASSERT_NE(b, 0u);
    g_pTextureMgr->ReleaseTexture(b);
    EXPECT_FALSE(g_pTextureMgr->IsValid(b));
    g_pTextureMgr->ReleaseTexture(a);
}

TEST_F(Textures, AReleasedHandleStaysInvalidWhenItsSlotIsReused) {
    WritePng("a.png", 8, 8);
    WritePng("b.png", 8, 8, 0xFFFF0000u);
    const uint32_t a = g_pTextureMgr->LoadTexture(nullptr, "a.png");
    g_pTextureMgr->ReleaseTexture(a);
    const uint32_t b = g_pTextureMgr->LoadTexture(nullptr, "b.png");
    ASSERT_NE(b, 0u);
    // The low 16 bits of a handle pick the slot and the bits above tell its successive users
    // apart. Both handles therefore agree in the low half and differ as a whole, which is how the
    // stale one is recognised.
    EXPECT_EQ(b & 0xFFFF, a & 0xFFFF) << "the slot came back";
    EXPECT_NE(b, a);
    EXPECT_FALSE(g_pTextureMgr->IsValid(a));
    g_pTextureMgr->ReleaseTexture(a); // must not release b
    EXPECT_TRUE(g_pTextureMgr->IsValid(b));
    EXPECT_EQ(g_pTextureMgr->GetRefCount(b), 1);
    g_pTextureMgr->ReleaseTexture(b);
}

struct SizeCase {
    const char* name;
    const char* file;
    uint32_t fileW, fileH;
    uint32_t word32, word36; // DDS only
    // The logical size is what callers lay out with; the surface size is what the texture really
    // occupies.
    uint32_t logicalW, logicalH, surfaceW, surfaceH;
};

class TextureSizes : public Textures, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TextureSizes, PicturesKeepTheirOwnSizeOnAPowerOfTwoSurface) {
    const SizeCase& c = GetParam();
    // The file name picks the writer, and anything without ".png" is written as DDS, including the
    // upper-case extension.
    if (std::strstr(c.file, ".png") != nullptr) {
        WritePng(c.file, c.fileW, c.fileH);
    } else {
        WriteDds(c.file, c.fileW, c.fileH, c.word32, c.word36);
    }
    const uint32_t h = g_pTextureMgr->LoadTexture(nullptr, c.file);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(g_pTextureMgr->GetWidth(h), c.logicalW);
    EXPECT_EQ(g_pTextureMgr->GetHeight(h), c.logicalH);
    EXPECT_EQ(g_pTextureMgr->GetSurfaceWidth(h), c.surfaceW);
    EXPECT_EQ(g_pTextureMgr->GetSurfaceHeight(h), c.surfaceH);
    g_pTextureMgr->ReleaseTexture(h);
}

// The PNG of 300 x 200 goes onto the next powers of two, 512 x 256, and still reports 300 x 200. A
// DDS with the words 600 and 300 reports those over its 64 x 32 surface, and zero words fall back
// to the size of the surface.
INSTANTIATE_TEST_SUITE_P(
    Files, TextureSizes,
    ::testing::Values(SizeCase{"Png", "p.png", 300, 200, 0, 0, 300, 200, 512, 256},
                      SizeCase{"DdsWords", "d.dds", 64, 32, 600, 300, 600, 300, 64, 32},
                      SizeCase{"DdsUpperCaseExtension", "d.DDS", 64, 32, 600, 300, 600, 300, 64,
                               32},
                      SizeCase{"DdsNoWords", "z.dds", 64, 32, 0, 0, 64, 32, 64, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Textures, FilesThatCannotBeReadOrDecodedGiveNoHandle) {
    // Starts like a PNG but breaks off after seven bytes, so the file opens and the decoding
    // fails.
    WriteTextureFile("bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    WriteTextureFile("empty.png", {});
    EXPECT_EQ(g_pTextureMgr->LoadTexture(nullptr, "missing.png"), 0u);
    EXPECT_EQ(g_pTextureMgr->LoadTexture(nullptr, "bad.png"), 0u);
    EXPECT_EQ(g_pTextureMgr->LoadTexture(nullptr, "empty.png"), 0u);
    render->SetTexture(0, 0x12345678u); // a handle that never was: no texture
    // Starts as a non-null marker, so the null below can only have been written by GetTexture.
    IDirect3DTexture9* bound = reinterpret_cast<IDirect3DTexture9*>(1);
    render->GetDevice()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(Textures, CreatingAnExistingNameSharesItWhateverTheSize) {
    const uint32_t a = g_pTextureMgr->CreateTexture(nullptr, "GuassianA", 256, 256,
                                                    TEXKIND_RENDERTARGET, D3DFMT_X8R8G8B8);
    ASSERT_NE(a, 0u);
    // The name alone decides: size, kind and format of the second request are ignored. It still
    // counts as a reference, hence the two releases below.
    EXPECT_EQ(
        g_pTextureMgr->CreateTexture(nullptr, "GuassianA", 64, 64, TEXKIND_PLAIN, D3DFMT_A8R8G8B8),
        a);
    EXPECT_EQ(g_pTextureMgr->GetWidth(a), 256u);
    EXPECT_EQ(g_pTextureMgr->GetRefCount(a), 2);
    g_pTextureMgr->ReleaseTexture(a);
    g_pTextureMgr->ReleaseTexture(a);
}

TEST_F(Textures, AFrameListLoadsEachLineFromItsFolder) {
    std::filesystem::create_directory("fx");
    WritePng("fx/f1.png", 8, 8);
    WritePng("fx/f3.png", 8, 8);
    // Mixes the cases a list can hold: a good name, a missing file, a blank line, and a last line
    // without a line end. The blank line gives no entry, while the missing file keeps its place as
    // a zero handle, so three frames come out.
    const std::string list = "f1.png\r\nmissing.png\r\n\r\nf3.png";
    WriteTextureFile("fx/spark.an", std::vector<uint8_t>(list.begin(), list.end()));
    // Starts with a stray value to show that loading replaces the old contents instead of
    // appending.
    std::vector<uint32_t> frames{42};
    uint32_t last = 0;
    EXPECT_EQ(g_pTextureMgr->LoadTextureAnim(&last, "fx/spark.an", &frames), last);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NE(frames[0], 0u);
    EXPECT_EQ(frames[1], 0u);
    EXPECT_EQ(frames[2], last);
    // Names in the list are relative to its folder, so "f1.png" shares its texture with
    // "fx/f1.png". This load adds a reference of its own.
    EXPECT_EQ(g_pTextureMgr->LoadTexture(nullptr, "fx/f1.png"), frames[0]);
    EXPECT_EQ(g_pTextureMgr->LoadTextureAnim(nullptr, "fx/f1.png", &frames), 0u)
        << "not a frame list";
    // The first frame was loaded twice and goes twice; the second is zero and holds nothing. The
    // loop also relies on the refused list above having left the vector alone.
    for (uint32_t h : {frames[0], frames[0], frames[2]}) {
        g_pTextureMgr->ReleaseTexture(h);
    }
}

TEST_F(Textures, ADeviceLossTakesTargetsAwayAndTheResetBringsThemBackEmpty) {
    const uint32_t target = g_pTextureMgr->CreateTexture(nullptr, "GuassianB", 128, 128,
                                                         TEXKIND_RENDERTARGET, D3DFMT_X8R8G8B8);
    WritePng("kept.png", 8, 8);
    const uint32_t kept = g_pTextureMgr->LoadTexture(nullptr, "kept.png");
    IDirect3DTexture9* keptBefore = g_pTextureMgr->GetTexture(kept);
    // Render targets do not survive a device loss, so their texture has to go before the reset,
    // while the loaded picture keeps the very same object. Holders of the target's handle need not
    // ask for a new one.
    g_pTextureMgr->OnLostDevice();
    EXPECT_EQ(g_pTextureMgr->GetTexture(target), nullptr);
    EXPECT_TRUE(g_pTextureMgr->IsValid(target)) << "the handle stays";
    EXPECT_EQ(g_pTextureMgr->GetTexture(kept), keptBefore);
    g_pTextureMgr->OnResetDevice();
    IDirect3DTexture9* again = g_pTextureMgr->GetTexture(target);
    ASSERT_NE(again, nullptr);
    D3DSURFACE_DESC desc;
    again->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    // The usage flag shows that the texture was rebuilt as a render target, not as a plain one of
    // the same size.
    EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, uint32_t{D3DUSAGE_RENDERTARGET});
    g_pTextureMgr->ReleaseTexture(target);
    g_pTextureMgr->ReleaseTexture(kept);
}

// "t<i>.png", built by appending: g++ 12 at -O3 misreads "t" + std::to_string(i) as an
// overlapping copy.
std::string NumberedPng(int i) {
    std::string name = "t";
    name += std::to_string(i);
    name += ".png";
    return name;
}

TEST_F(Textures, ALoaderThreadAndTheMainThreadShareTheManager) {
    for (int i = 0; i < 8; ++i) {
        WritePng(NumberedPng(i), 4, 4);
    }
    // The loader loads and releases half the names while the main thread does the other half
    // and reads sizes of both: the tables must stay whole.
    auto work = [](int from) {
        // Each release drops the last reference, so the next round loads the file again. That is
        // 200 loads and releases per thread, with slots freed and taken by both sides.
        for (int round = 0; round < 50; ++round) {
            for (int i = from; i < from + 4; ++i) {
                const std::string name = NumberedPng(i);
                const uint32_t h = g_pTextureMgr->LoadTexture(nullptr, name.c_str());
                EXPECT_EQ(g_pTextureMgr->GetWidth(h), 4u);
                g_pTextureMgr->ReleaseTexture(h);
            }
        }
    };
    std::thread loader(work, 0);
    work(4);
    // The counts below mean something only when the other thread has finished.
    loader.join();
    for (int i = 0; i < 8; ++i) {
        const std::string name = NumberedPng(i);
        const uint32_t h = g_pTextureMgr->LoadTexture(nullptr, name.c_str());
        // A fresh load must be the sole reference; a higher count would mean that one was left
        // over from the threads.
        EXPECT_EQ(g_pTextureMgr->GetRefCount(h), 1) << name;
        g_pTextureMgr->ReleaseTexture(h);
    }
}

} // namespace
