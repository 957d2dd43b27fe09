// What the player sees, on the OpenGL device, against pictures kept in tests/golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxImage.h"
#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/StateBase.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/GameMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/SysRoot.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using test::ExpectGolden;
using test::HaveDisplay;
using test::Picture;
using test::ReadFrame;

// A picture file of blocks: each block one colour.
struct Block {
    // The right and bottom edges are exclusive: x0 = 0, x1 = 150 fills columns 0 to 149.
    uint32_t x0, y0, x1, y1, argb;
};

void WritePicture(const std::string& name, uint32_t w, uint32_t h,
                  const std::vector<Block>& blocks) {
    // Pixels that no block covers stay opaque black. Blocks are painted in list order, so a later
    // one covers an earlier one where they overlap, as the middle block of the logo does.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFF000000u);
    for (const Block& b : blocks) {
        for (uint32_t y = b.y0; y < b.y1; ++y) {
            for (uint32_t x = b.x0; x < b.x1; ++x) {
                pixels[static_cast<size_t>(y) * w + x] = b.argb;
            }
        }
    }
    // A bare name such as loading.png has an empty parent path, which cannot be created as a
    // folder, so the working folder stands in for it.
    fs::create_directories(fs::path(name).parent_path().empty() ? "."
                                                                : fs::path(name).parent_path());
    ASSERT_TRUE(D3DXSaveImageToFile(name.c_str(), D3DXIFF_PNG,
                                    reinterpret_cast<const uint8_t*>(pixels.data()), w * 4, w, h,
                                    D3DXImageFormat::A8R8G8B8));
}

// --- the render system on its own, on a real window ---

class RenderScenes : public ::testing::Test {
protected:
    // A skip returns from here with render and window still null, and TearDown runs all the same,
    // which is why it tests render first. The window has to exist before the render system, whose
    // device draws into it.
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        // The call is static, so what it clears can outlive one render system. It is made before
        // and after each test, so that no test starts with what another one found out about its
        // device.
        CRenderSysD3D::ForgetDirectStretch();
        ClearCurrentArc(); // pictures are loose files of the working folder
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        device = render->GetDevice();
        // RecordOf gives null for a device that does not record. Without this check a run on the
        // null device would go on to compare pictures that the OpenGL device never drew.
        ASSERT_EQ(gfx::RecordOf(device), nullptr) << "expected the OpenGL device";
    }
    void TearDown() override {
        // Takes things down in the reverse order of SetUp: the render system while its window
        // still exists, then the window.
        if (render) {
            render->Shutdown();
            render.reset();
        }
        window.reset();
        CRenderSysD3D::ForgetDirectStretch();
    }

    // The layout has to match the FVF that Quad sets: a transformed position with rhw, a diffuse
    // colour and one pair of texture coordinates. A field added or moved here would make the
    // device read the vertices wrongly.
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };

    // A screen quad through the engine's dynamic ring, as the 2-D drawers do.
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, uint32_t texture = 0) {
        // In Direct3D 9 the centre of a screen pixel lies on whole coordinates, so callers pass
        // edges ending in .5 to cover whole pixels: 19.5 to 119.5 fills pixels 20 to 119, a
        // hundred of them.
        CHwVtxBufferD3D* ring = g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatScreenColorTex);
        uint32_t first = 0;
        // LockAppend reports in first where the four vertices landed in the ring. The draw below
        // has to start there, as earlier quads may lie before them.
        auto* v = static_cast<ScreenVertex*>(ring->LockAppend(&first, 4));
        ASSERT_NE(v, nullptr);
        // The corners go top left, top right, bottom left, bottom right, the order in which a
        // strip of two triangles fills the rectangle.
        v[0] = ScreenVertex{x0, y0, 0, 1, colour, 0, 0};
        v[1] = ScreenVertex{x1, y0, 0, 1, colour, 1, 0};
        v[2] = ScreenVertex{x0, y1, 0, 1, colour, 0, 1};
        v[3] = ScreenVertex{x1, y1, 0, 1, colour, 1, 1};
        ring->Unlock();
        render->SetTexture(0, texture);
        render->SetVertexBuffer(0, ring);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
    }

    // Makes a 64 x 64 texture of 16-texel squares, opaque orange and faint blue in turn. The two
    // alphas, 0xFF and 0x30, let one texture serve both the alpha test and the blending modes. The
    // caller releases the handle.
    uint32_t CheckerTexture() {
        uint32_t handle = 0;
        g_pTextureMgr->CreateTexture(&handle, "checker", 64, 64, TEXKIND_PLAIN, D3DFMT_A8R8G8B8);
        IDirect3DTexture9* t = g_pTextureMgr->GetTexture(handle);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, 0);
        for (uint32_t y = 0; y < 64; ++y) {
            // Rows are found through the locked pitch, which a device may make larger than 64 * 4
            // bytes.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                    static_cast<size_t>(y) * locked.Pitch);
            for (uint32_t x = 0; x < 64; ++x) {
                // Texel (16, 0) gives 1 + 0 = 1, an odd square, so it is faint; texel (16, 16)
                // gives 1 + 1 = 2 and is opaque again.
                row[x] = ((x / 16 + y / 16) % 2) == 0 ? 0xFFE03020u : 0x302040F0u;
            }
        }
        t->UnlockRect(0);
        return handle;
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(RenderScenes, QuadsAlphaTestAndBlendingModes) {
    const uint32_t checker = CheckerTexture();
    const Picture frame = test::Shot(device, [this, checker] {
        EXPECT_TRUE(render->BeginScene());
        render->SetLighting(false);
        Quad(-0.5f, -0.5f, 799.5f, 599.5f, 0xFF406080u); // background
        // Exact pixel positions: a white frame of quads one pixel apart.
        Quad(19.5f, 19.5f, 119.5f, 119.5f, 0xFFFFFFFFu);
        // This quad begins at pixel 121 and the one before it ends at pixel 119, so column 120
        // keeps the background colour. An error of half a pixel in the device's rasterising would
        // close or widen that gap.
        Quad(120.5f, 19.5f, 220.5f, 119.5f, 0xFFFFFFFFu);
        // The checker, alpha tested: its faint squares vanish.
        render->SetAlphaTest(CMP_GREATER, 0x80);
        // The vertex alpha is 0xFF, so the texture's alpha decides: 0x30 fails against the
        // reference 0x80 and 0xFF passes. The 64 texels are spread over 256 pixels, so each square
        // of the checker is 64 pixels wide.
        Quad(259.5f, 19.5f, 515.5f, 275.5f, 0xFFFFFFFFu, checker);
        render->SetAlphaTest(CMP_ALWAYS, 0);
        // The checker blended three ways over stripes.
        for (int i = 0; i < 3; ++i) {
            // A light band above a dark one under each checker, since a blending mode can look
            // right over one brightness and wrong over the other: adding to near white saturates,
            // and multiplying by near black hides the texture.
            Quad(19.5f + 260.0f * static_cast<float>(i), 319.5f,
                 259.5f + 260.0f * static_cast<float>(i), 379.5f, 0xFFF0F0F0u);
            Quad(19.5f + 260.0f * static_cast<float>(i), 379.5f,
                 259.5f + 260.0f * static_cast<float>(i), 439.5f, 0xFF101010u);
        }
        // In order: ordinary transparency, adding, and multiplying with what is already on the
        // screen.
        const BlendFactor modes[3][2] = {{BLEND_SRCALPHA, BLEND_INVSRCALPHA},
                                         {BLEND_ONE, BLEND_ONE},
                                         {BLEND_DESTCOLOR, BLEND_ZERO}};
        for (int i = 0; i < 3; ++i) {
            render->SetBlendFunc(modes[i][0], modes[i][1]);
            // The checker spans rows 300 to 459 and the bands rows 320 to 439, so 20 rows above
            // and below blend with the background instead. The vertex alpha 0xC0 scales the
            // texture's: opaque squares come out at 192 and faint ones at 48 * 192 / 255, about
            // 36.
            Quad(59.5f + 260.0f * static_cast<float>(i), 299.5f,
                 219.5f + 260.0f * static_cast<float>(i), 459.5f, 0xC0FFFFFFu, checker);
        }
        // One and zero switch blending off, so the mode does not stay set on the device for later
        // drawing.
        render->SetBlendFunc(BLEND_ONE, BLEND_ZERO);
        render->EndScene();
    });
    // The column between the first two quads, their sides beside it and their corners,
    // pixel for pixel: elsewhere an edge may stand a pixel off.
    const test::PictureArea gap{118, 18, 5, 104};
    ExpectGolden("quads", frame, test::GoldenMode::Solid, {}, {gap});
    // A counter-check of the comparison itself. Painting column 120 white over rows 20 to 119
    // makes the two quads touch, which a comparison that lets edges stand a pixel off could
    // accept. The exact area must report a difference, that is, a text that is not empty.
    Picture closed = frame;
    for (uint32_t y = 20; y < 120; ++y) {
        closed.pixels[y * closed.width + 120] = 0xFFFFFFFFu;
    }
    EXPECT_NE(test::ComparePictures(test::LoadGolden("quads"), closed, test::GoldenMode::Solid,
                                    {}, {gap}),
              "")
        << "the gap closed";
    // The stage is unbound first, so the device no longer refers to the texture when it is
    // released.
    render->SetTexture(0, 0);
    g_pTextureMgr->ReleaseTexture(checker);
}

TEST_F(RenderScenes, ALitTriangleUnderADirectionalLight) {
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    // A triangle facing the camera, tilted about the vertical axis.
    const LitVertex tri[3] = {{-2, -1.5f, 0.5f, 0.3f, 0, -0.95f},
                              {0, 2, 0, 0.3f, 0, -0.95f},
                              {2, -1.5f, -0.5f, 0.3f, 0, -0.95f}};
    // Draws through the fixed-function pipeline with all three matrices, one light and one
    // material. The light travels along (0.5, -0.3, 0.8) and the normals are (0.3, 0, -0.95), so
    // the lit share is about 0.62 once both are brought to unit length; the red part of the
    // diffuse term is then 0.62 * 1.0 * 0.2, about 0.12, before ambient light is added.
    ExpectGolden("lit", test::Shot(device, [this, &tri] {
                     EXPECT_TRUE(render->BeginScene());
                     D3DXMATRIX world;
                     D3DXMatrixIdentity(&world);
                     D3DXMATRIX view;
                     const D3DXVECTOR3 eye(0, 0, -6), at(0, 0, 0), up(0, 1, 0);
                     D3DXMatrixLookAtLH(&view, &eye, &at, &up);
                     D3DXMATRIX projection;
                     D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 800.0f / 600.0f, 1.0f,
                                                100.0f);
                     render->SetWorldMatrix(&world);
                     render->SetViewMatrix(&view);
                     render->SetProjectionMatrix(&projection);
                     render->EnableLighting();
                     // The normals given are slightly shorter than one (0.09 + 0.9025 = 0.9925
                     // squared), so the device has to normalise them for the shading to be exact.
                     render->SetNormalizeNormals(true);
                     // With culling off the picture does not depend on the winding of the three
                     // vertices.
                     render->SetCullMode(CULL_NONE);
                     render->SetAmbient(0x30, 0x30, 0x40);
                     RenderLight light;
                     light.kind = 1;
                     light.direction = D3DVECTOR{0.5f, -0.3f, 0.8f};
                     light.diffuse = D3DCOLORVALUE{1.0f, 0.9f, 0.7f, 1.0f};
                     render->SetLight(0, &light);
                     D3DMATERIAL9 material;
                     material.Diffuse = D3DCOLORVALUE{0.2f, 0.6f, 1.0f, 1.0f};
                     material.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
                     device->SetMaterial(&material);
                     // The vertices carry no texture coordinates, so a texture left on stage 0
                     // would tint the triangle with an arbitrary texel.
                     render->SetTexture(0, 0);
                     device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
                     device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(LitVertex));
                     // A null light switches index 0 off again, so it does not light what is drawn
                     // later.
                     render->SetLight(0, nullptr);
                     render->EndScene();
                 }));
}

TEST_F(RenderScenes, TheFrameCopiedIntoATextureIsSampledUpright) {
    uint32_t copy = 0;
    g_pTextureMgr->CreateTexture(&copy, "copy", 256, 256, TEXKIND_RENDERTARGET, D3DFMT_X8R8G8B8);
    // Drawn into a texture as well: a render target set directly.
    uint32_t target = 0;
    g_pTextureMgr->CreateTexture(&target, "target", 128, 128, TEXKIND_RENDERTARGET,
                                 D3DFMT_A8R8G8B8);
    ExpectGolden("copy-and-target", test::Shot(device, [this, copy, target] {
                     EXPECT_TRUE(render->BeginScene());
                     render->SetLighting(false);
                     // Three differently coloured fields, unequal from top to bottom and from left
                     // to right, so a copy that is flipped or mirrored cannot match the golden
                     // picture.
                     Quad(-0.5f, -0.5f, 799.5f, 299.5f, 0xFFD04020u);   // top: red
                     Quad(-0.5f, 299.5f, 399.5f, 599.5f, 0xFF20C040u);  // bottom left: green
                     Quad(399.5f, 299.5f, 799.5f, 599.5f, 0xFF2040D0u); // bottom right: blue
                     render->CopyFrmBufToTexture(copy);
                     // The screen is blacked out after the copy, so the colours seen in the
                     // finished picture can come only from the texture.
                     render->Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
                     // Keeps the current target so that it can be put back. GetRenderTarget and
                     // GetSurfaceLevel both add a reference, and the two Release calls below give
                     // them back.
                     IDirect3DSurface9* back = nullptr;
                     render->GetRenderTarget(0, &back);
                     IDirect3DSurface9* level = nullptr;
                     g_pTextureMgr->GetTexture(target)->GetSurfaceLevel(0, &level);
                     // Setting target 0 in Direct3D 9 also sets the viewport to the whole of the
                     // new surface, so the next quad's coordinates count in the 128 x 128 texture
                     // and not in the window.
                     render->SetRenderTarget(0, level);
                     render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFF00u, 1.0f, 0);
                     // Fills pixels 0 to 63 both ways, a quarter of the 128 x 128 target, over
                     // yellow. A target sampled upside down would show the purple at the bottom
                     // left.
                     Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFF800080u); // top-left quarter
                     render->SetRenderTarget(0, back);
                     level->Release();
                     back->Release();
                     // The copy is drawn at its own size, 256 pixels, while the 128-texel target
                     // is doubled by the next quad.
                     Quad(99.5f, 99.5f, 355.5f, 355.5f, 0xFFFFFFFFu, copy);
                     Quad(499.5f, 99.5f, 755.5f, 355.5f, 0xFFFFFFFFu, target);
                     render->EndScene();
                 }));
    render->SetTexture(0, 0);
    g_pTextureMgr->ReleaseTexture(copy);
    g_pTextureMgr->ReleaseTexture(target);
}

TEST_F(RenderScenes, ARecordFrameHoldsTheSceneAndTheScreenWhatFollows) {
    // The frame: the scene into the record target, then a bar over the screen; or the scene
    // alone on the screen, as the capture holds it.
    const auto draw = [this](bool asCaptured) {
        EXPECT_TRUE(render->BeginScene());
        // Everything up to EndRecordFrame goes into the record target. EndRecordFrame then shows
        // the scene on the screen and sends further drawing there, so the bar must appear in the
        // screen picture and be absent from the capture.
        if (!asCaptured) {
            render->SetRecordRenderTarget();
        }
        render->SetLighting(false);
        Quad(-0.5f, -0.5f, 799.5f, 599.5f, 0xFF304050u);
        Quad(99.5f, 49.5f, 399.5f, 249.5f, 0xFFE0C020u);   // upper left
        Quad(449.5f, 349.5f, 749.5f, 549.5f, 0xFF20A0E0u); // lower right
        if (!asCaptured) {
            render->EndRecordFrame();
            Quad(-0.5f, 559.5f, 799.5f, 599.5f, 0xFFC02020u); // a bar only the screen shows
        }
        render->EndScene();
    };
    // The recorded variant has to be drawn before ReadRecordFrame, which returns the frame
    // captured here.
    const Picture screen = test::Shot(device, [draw] { draw(false); });
    std::unique_ptr<uint8_t[]> frame = render->ReadRecordFrame();
    ASSERT_NE(frame, nullptr);
    // Bottom row first in the capture: turn it over for the picture.
    Picture recorded;
    recorded.width = 800;
    recorded.height = 600;
    recorded.pixels.resize(800 * 600);
    for (uint32_t y = 0; y < 600; ++y) {
        // A row is 800 pixels of 4 bytes, 3200 bytes without padding. Row 0 of the capture lands
        // in row 599 of the picture, and row 599 in row 0.
        std::memcpy(&recorded.pixels[static_cast<size_t>(599 - y) * 800],
                    frame.get() + static_cast<size_t>(y) * 3200, 3200);
    }
    // What the capture holds, read as the same scene drawn on the screen.
    recorded.source = test::Shot(device, [draw] { draw(true); }).source;
    ExpectGolden("record-capture", recorded);
    ExpectGolden("record-screen", screen);
    // Release comes after the last use of the capture; from then on ReadRecordFrame has nothing to
    // return.
    render->ReleaseRecordRenderTarget();
}

// Loading pictures: unscaled, placed by their alignments, presented at once.
class LoadingState : public IState {
public:
    // The tests call DrawLoadingImage directly and never run the state, so the overrides stay
    // empty.
    void Initialize() override {}
    void Leave() override {}
    void MainStep() override {}
    void Render() override {}
    // Pictures are drawn by their position in this list: the first one added is index 0. The
    // handle still belongs to the test, which releases the texture itself.
    void Add(uint32_t handle) { m_loadingPictures.push_back(handle); }
};

struct Alignment {
    const char* name;
    // The numbers are those DrawLoadingImage takes. The cases below use 0, 1 and 2 for left,
    // centre and right, and 0, 1 and 8 for top, centre and bottom.
    int horizontal, vertical;
};

class LoadingPictures : public RenderScenes, public ::testing::WithParamInterface<Alignment> {};

TEST_P(LoadingPictures, ArePlacedByTheirAlignments) {
    const Alignment& a = GetParam();
    // 300 x 150 on a 512 x 256 texture: only the picture shows.
    WritePicture("loading.png", 300, 150,
                 {{0, 0, 150, 150, 0xFFE08020u},
                  {150, 0, 300, 75, 0xFF2080E0u},
                  {150, 75, 300, 150, 0xFF20E080u}});
    LoadingState state;
    const uint32_t picture = g_pTextureMgr->LoadTexture(nullptr, "loading.png");
    ASSERT_NE(picture, 0u);
    state.Add(picture);
    ExpectGolden(std::string("loading-") + a.name, test::Shot(device, [&state, &a] {
                     state.DrawLoadingImage(1, a.horizontal, a.vertical); // no such picture: nothing
                     // At its own size a 300 x 150 picture leaves 500 columns and 450 rows of the
                     // 800 x 600 screen free, so bottom right starts at (500, 450) and centred at
                     // (250, 225).
                     state.DrawLoadingImage(0, a.horizontal, a.vertical);
                 }));
    render->SetTexture(0, 0);
    g_pTextureMgr->ReleaseTexture(picture);
}

INSTANTIATE_TEST_SUITE_P(Places, LoadingPictures,
                         ::testing::Values(Alignment{"top-left", 0, 0},
                                           Alignment{"bottom-right", 2, 8},
                                           Alignment{"centred", 1, 1}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so the hyphens
                             // go: top-left becomes topleft here, while the golden file keeps
                             // loading-top-left.
                             std::string n = info.param.name;
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

// --- the start-up logo, through the client's own first start-up pass ---

TEST(StartupLogo, IsDrawnOverTheWholeScreenAndPresented) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    // The backend, the configuration and the files have to be in place before CreateSingletons and
    // Startup1, because that start-up pass opens the window and draws the logo.
    plat::UseSdlWindowBackend();
    test::WriteWindowedConfig();
    test::WriteEmptyArchive();
    // A 640 x 480 picture: the texture is 1024 x 512 and only the picture is stretched.
    WritePicture("Datas/logo.png", 640, 480,
                 {{0, 0, 320, 240, 0xFF1830A0u},
                  {320, 0, 640, 240, 0xFFA03018u},
                  {0, 240, 320, 480, 0xFF18A030u},
                  {320, 240, 640, 480, 0xFFE0E0E0u},
                  {240, 180, 400, 300, 0xFF000000u}});
    auto config = std::make_unique<CClientConfig>();
    CSysRoot root;
    CGameMgr game;
    root.CreateSingletons();
    root.Startup1();
    ASSERT_NE(g_pRenderSysD3D, nullptr);
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    ASSERT_EQ(gfx::RecordOf(device), nullptr);
    // Read before anything else is drawn: this is the frame that Startup1 itself left behind.
    const Picture startUp = ReadFrame(device);
    // From 640 x 480 to 800 x 600 is a factor of 1.25 both ways, so the black block at (240, 180)
    // to (400, 300) should cover (300, 225) to (500, 375). Stretching the padding of the 1024 x
    // 512 texture as well would move it off the centre.
    const Picture logo = test::Shot(device, [&root] { root.DrawLogo(); });
    // An empty result means the two pictures agree. Comparing them first shows that the golden
    // check below holds for the start-up frame as well as for this direct call.
    EXPECT_EQ(test::ComparePictures(logo, startUp), "") << "the start-up pass drew the logo";
    ExpectGolden("logo", logo);
    root.ShutdownSystems();
    root.DestroySingletons();
}

} // namespace
