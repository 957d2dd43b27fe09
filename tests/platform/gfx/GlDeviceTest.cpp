// The OpenGL device against what the engine expects of the real thing, read back from the
// frame: pixel centres, winding, blending, combiners, lighting, targets. Large solid areas
// are checked, and edges only where pixel centres put them beyond doubt.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/Skinning.h"
#include "tests/platform/gfx/DeviceFixture.h"

namespace {

using gfxtest::DeviceTest;
using gfxtest::Near;
using gfxtest::Pixel;

// Holds an untransformed position, which goes through the world, view and projection matrices,
// unlike ScreenVertex with its finished screen coordinates. The size is 12 + 4 + 8 = 24 bytes.
struct XyzVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
constexpr uint32_t kXyzFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class GlDevice : public DeviceTest {
protected:
    void SetUp() override {
        MakeGl();
        // A skip or failure inside MakeGl returns only from MakeGl. Without this check the states
        // would be set on a device that does not exist.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ApplyTestStates();
    }

    // Kept apart from SetUp because a device reset puts the states back to their defaults, and the
    // reset test calls this again. With lighting off the vertex colours come through, and with
    // culling off the winding of a quad does not matter.
    void ApplyTestStates() {
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The engine's stage 0: texture times vertex colour, alpha too.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }

    // Sets the depth to 1, the far end, so that the first thing drawn at a point passes the depth
    // test. End is the counterpart that closes the scene and reads it.
    void Begin(D3DCOLOR background = 0xFF000000u) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        device->BeginScene();
    }

    // A quad in normalised device coordinates (identity transforms) at depth z.
    void NdcQuad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour) {
        // Here y points up, so y1 is the top edge and gets texture row 0. On the 800 x 600 target
        // x becomes (x + 1) * 400 and y becomes (1 - y) * 300.
        const XyzVertex q[4] = {{x0, y1, z, colour, 0, 0},
                                {x1, y1, z, colour, 1, 0},
                                {x0, y0, z, colour, 0, 1},
                                {x1, y0, z, colour, 1, 1}};
        device->SetFVF(kXyzFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(XyzVertex)), D3D_OK);
    }

};

TEST_F(GlDevice, PreTransformedEdgesAtHalfPixelsCoverExactlyThosePixels) {
    Begin();
    // Pixel centres lie on whole numbers, so the edges at 9.5 and 29.5 take in the columns 10 to
    // 29, and 19.5 and 39.5 the rows 20 to 39. The checks sit on the last pixels inside and the
    // first outside, with no tolerance.
    Quad(9.5f, 19.5f, 29.5f, 39.5f, 0xFFFFFFFFu);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 10, 20), 0xFFFFFF, 0));
    EXPECT_TRUE(Near(At(p, 29, 39), 0xFFFFFF, 0));
    EXPECT_TRUE(Near(At(p, 9, 25), 0x000000, 0));
    EXPECT_TRUE(Near(At(p, 30, 25), 0x000000, 0));
    EXPECT_TRUE(Near(At(p, 15, 19), 0x000000, 0));
    EXPECT_TRUE(Near(At(p, 15, 40), 0x000000, 0));
}

TEST_F(GlDevice, TransformedPixelCentresMatchTheScreensGrid) {
    // From 0.25 to 10.25 on the screen: the centres 1 to 10 lie inside, as they do when
    // pixel centres fall on whole numbers (not 0 to 9, as with centres on halves).
    const float a = 0.25f;
    const float b = 10.25f;
    device->SetRenderState(D3DRS_ZENABLE, 0);
    Begin();
    // Turns screen positions into device coordinates: x maps to -1 + 2x / 800 and y to 1 - 2y /
    // 600. As y is flipped, the larger value b gives the bottom edge and a the top.
    NdcQuad(-1.0f + 2.0f * a / 800.0f, 1.0f - 2.0f * b / 600.0f, -1.0f + 2.0f * b / 800.0f,
            1.0f - 2.0f * a / 600.0f, 0.5f, 0xFFFFFFFFu);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 0, 5), 0x000000, 0));
    EXPECT_TRUE(Near(At(p, 1, 5), 0xFFFFFF, 0));
    EXPECT_TRUE(Near(At(p, 10, 5), 0xFFFFFF, 0));
    EXPECT_TRUE(Near(At(p, 11, 5), 0x000000, 0));
    EXPECT_TRUE(Near(At(p, 5, 0), 0x000000, 0));
    EXPECT_TRUE(Near(At(p, 5, 10), 0xFFFFFF, 0));
    EXPECT_TRUE(Near(At(p, 5, 11), 0x000000, 0));
}

TEST_F(GlDevice, TheTopOfTheScreenIsTheTopOfTheFrame) {
    Begin();
    NdcQuad(-1, 0, 1, 1, 0.5f, 0xFFFF0000u); // upper half in device coordinates
    // Fills the rows 500 to 599 through screen coordinates, while the quad before fills 0 to 299
    // through device coordinates. The black band between them makes the picture asymmetric, so
    // turning either kind of drawing, or the read-back, upside down would be noticed.
    Quad(-0.5f, 499.5f, 799.5f, 599.5f, 0xFF0000FFu);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 400, 100), 0xFF0000));
    EXPECT_TRUE(Near(At(p, 400, 400), 0x000000));
    EXPECT_TRUE(Near(At(p, 400, 550), 0x0000FF));
}

TEST_F(GlDevice, FacesClockwiseOnScreenAreFrontFaces) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); // the engine's default
    Begin();
    device->SetFVF(gfxtest::kColourFvf);
    // With y pointing down, going right and then back down to the left is clockwise. The next
    // triangle goes down first and is anticlockwise.
    const gfxtest::ColourVertex clockwise[3] = {{100, 100, 0, 1, 0xFF00FF00u},
                                                {300, 100, 0, 1, 0xFF00FF00u},
                                                {100, 300, 0, 1, 0xFF00FF00u}};
    const gfxtest::ColourVertex anticlockwise[3] = {{500, 100, 0, 1, 0xFFFF0000u},
                                                    {500, 300, 0, 1, 0xFFFF0000u},
                                                    {700, 100, 0, 1, 0xFFFF0000u}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(gfxtest::ColourVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, anticlockwise, sizeof(gfxtest::ColourVertex));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Clockwise like the first one, but drawn while clockwise faces are culled, so this place
    // stays black.
    const gfxtest::ColourVertex culledNow[3] = {{100, 400, 0, 1, 0xFFFFFFFFu},
                                                {300, 400, 0, 1, 0xFFFFFFFFu},
                                                {100, 580, 0, 1, 0xFFFFFFFFu}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, culledNow, sizeof(gfxtest::ColourVertex));
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 150, 150), 0x00FF00));
    EXPECT_TRUE(Near(At(p, 550, 150), 0x000000));
    EXPECT_TRUE(Near(At(p, 150, 450), 0x000000));
}

TEST_F(GlDevice, DepthTestKeepsTheNearerQuadWhateverTheOrder) {
    Begin();
    NdcQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0.3f, 0xFF00FF00u);
    NdcQuad(-0.8f, -0.8f, 0.8f, 0.8f, 0.6f, 0xFFFF0000u); // behind, drawn later
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // An OpenGL clear obeys the depth mask and a Direct3D clear does not, so the device has to
    // clear the depth even with writes turned off. If it did not, the blue quad at 0.9 would lose
    // to the green at 0.3.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); // clears ignore z writes
    NdcQuad(-0.2f, -0.2f, 0.2f, 0.2f, 0.9f, 0xFF0000FFu);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 400, 300), 0x0000FF)) << "depth cleared before it";
    // Column 250 is -0.375 in device coordinates, where green and red overlap and the nearer green
    // stays although red came later. Column 120 is -0.7, where there is only red.
    EXPECT_TRUE(Near(At(p, 250, 300), 0x00FF00));
    EXPECT_TRUE(Near(At(p, 120, 300), 0xFF0000));
}

// Blending a quad of colour fg over a background.
struct BlendCase {
    const char* name;
    uint32_t source, dest, op;
    D3DCOLOR background, foreground;
    uint32_t expected;
};

class GlBlending : public GlDevice, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(GlBlending, BlendsAsConfigured) {
    const BlendCase& c = GetParam();
    // The clear puts the background in place before blending is switched on, so the quad has a
    // known colour to mix with.
    Begin(c.background);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, c.source);
    device->SetRenderState(D3DRS_DESTBLEND, c.dest);
    device->SetRenderState(D3DRS_BLENDOP, c.op);
    Quad(99.5f, 99.5f, 299.5f, 299.5f, c.foreground);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 200, 200), c.expected));
}

// SourceAlpha: alpha 0x40 is about a quarter, so blue gives 0x40 and three quarters of the green
// remain, 0xBF. AlphaAdditive: half of white on top of 0x20 is 0x80 + 0x20 = 0xA0. ReverseSubtract
// takes the source from the destination: 0xFF - 0x40 = 0xBF, 0xFF - 0x80 = 0x7F, 0xFF - 0xC0 =
// 0x3F.
INSTANTIATE_TEST_SUITE_P(
    Modes, GlBlending,
    ::testing::Values(BlendCase{"SourceAlpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                D3DBLENDOP_ADD, 0xFF00FF00u, 0x400000FFu, 0x00BF40},
                      BlendCase{"Additive", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF00FF00u,
                                0xFFFF0000u, 0xFFFF00},
                      BlendCase{"AlphaAdditive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD,
                                0xFF202020u, 0x80FFFFFFu, 0xA0A0A0},
                      // The frame has no alpha: the destination's alpha reads as one.
                      BlendCase{"DestinationAlpha", D3DBLEND_DESTALPHA, D3DBLEND_ZERO,
                                D3DBLENDOP_ADD, 0x00000000u, 0x00FF8000u, 0xFF8000},
                      BlendCase{"ReverseSubtract", D3DBLEND_ONE, D3DBLEND_ONE,
                                D3DBLENDOP_REVSUBTRACT, 0xFFFFFFFFu, 0xFF4080C0u, 0xBF7F3F}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDevice, AlphaTestDropsTexelsAtOrBelowTheReference) {
    // Left half opaque red, right half faint blue.
    IDirect3DTexture9* t = MakeTexture(
        64, 64, [](uint32_t x, uint32_t) { return x < 32 ? 0xFFFF0000u : 0x400000FFu; });
    Begin(0xFF00FF00u);
    device->SetTexture(0, t);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // The vertex alpha is 0xFF, so texel alpha passes through the modulation unchanged: 0xFF is
    // above 0x80 and is drawn, 0x40 is not and is dropped.
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    // Stretches 64 texels over 128 pixels from column 100, so red ends at column 163. The checked
    // columns 130 and 200 lie well inside their halves.
    Quad(99.5f, 99.5f, 227.5f, 227.5f);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 130, 160), 0xFF0000));
    EXPECT_TRUE(Near(At(p, 200, 160), 0x00FF00)) << "dropped: the background shows";
    // Unbound before the release, so that the stage does not keep a hold on the texture when the
    // device's references are counted in TearDown.
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlDevice, TextureStagesCombineWithTheTextureFactor) {
    IDirect3DTexture9* grey = MakeTexture(8, 8, [](uint32_t, uint32_t) { return 0xFF808080u; });
    Begin();
    device->SetTexture(0, grey);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF404040u);
    // factor + texture - factor x texture: 0.25 + 0.5 - 0.125
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    // Three quads share one frame with the states changed in between, so each has to be drawn with
    // the states that held at its own call. The sum for this one is 0.625, or 0x9F of 0xFF.
    Quad(-0.5f, -0.5f, 99.5f, 99.5f);
    // The factor alone.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF20C060u);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Quad(199.5f, -0.5f, 299.5f, 99.5f);
    // Texture times the vertex colour, the engine's default.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Half grey times 0xFF8000 halves each channel: 0x80, 0x40, 0.
    Quad(399.5f, -0.5f, 499.5f, 99.5f, 0xFFFF8000u);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 50, 50), 0x9F9F9F));
    EXPECT_TRUE(Near(At(p, 250, 50), 0x20C060));
    EXPECT_TRUE(Near(At(p, 450, 50), 0x804000));
    device->SetTexture(0, nullptr);
    grey->Release();
}

TEST_F(GlDevice, ADirectionalLightAndTheAmbientLightAMaterial) {
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    // The normals point at the viewer. There is no colour in the vertices, so the result comes
    // from the material and the lights alone.
    const LitVertex q[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1},
                            {0.5f, 0.5f, 0.5f, 0, 0, -1},
                            {-0.5f, -0.5f, 0.5f, 0, 0, -1},
                            {0.5f, -0.5f, 0.5f, 0, 0, -1}};
    D3DMATERIAL9 m;
    m.Diffuse = D3DCOLORVALUE{1, 0, 0, 1};
    m.Ambient = D3DCOLORVALUE{0, 0, 1, 1};
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    light.Direction = D3DVECTOR{0, 0, 1}; // into the screen, onto the quad's face
    Begin();
    device->SetRenderState(D3DRS_LIGHTING, 1);
    // Ambient 0x40 times the material's blue of 1 gives the 0x40 of blue in both results. Red
    // comes from the directional light, in full when it meets the face squarely.
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040u);
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, true);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LitVertex));
    // Half the light from 60 degrees off the normal.
    light.Direction = D3DVECTOR{0.8660254f, 0, 0.5f};
    device->SetLight(0, &light);
    D3DMATRIX right = {};
    for (int i = 0; i < 4; ++i) {
        right.m[i][i] = 1;
    }
    // Vectors are rows here, so a translation sits in the fourth row. Half a unit is 200 pixels,
    // which moves the quad from columns 200 to 600 to columns 400 to 800.
    right.m[3][0] = 0.5f; // shifted right, partly over the first
    device->SetTransform(D3DTS_WORLD, &right);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LitVertex));
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 300, 300), 0xFF0040));
    // Column 550 lies in both quads at equal depth. The default depth test lets equal values pass,
    // so the later quad shows.
    EXPECT_TRUE(Near(At(p, 550, 300), 0x800040));
}

TEST_F(GlDevice, RenderTargetTexturesAreSampledUpright) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* back = nullptr;
    // Back buffer and depth surface are fetched before the switch so that they can be put back.
    // Both calls add a reference, which is why the two are released at the end.
    device->GetRenderTarget(0, &back);
    IDirect3DSurface9* depth = nullptr;
    device->GetDepthStencilSurface(&depth);

    device->SetRenderTarget(0, level);
    device->SetDepthStencilSurface(nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    device->BeginScene();
    // Covers the rows 0 to 31 of the 64; the rest keeps the blue of the clear.
    Quad(-0.5f, -0.5f, 63.5f, 31.5f, 0xFFFF0000u); // top half red
    device->EndScene();

    device->SetRenderTarget(0, back);
    device->SetDepthStencilSurface(depth);
    Begin();
    device->SetTexture(0, target);
    // Shows the texture at twice its size: row 20 samples texel row 10, which is red, and row 100
    // samples row 50, which is blue. OpenGL counts rows from the bottom, so a target sampled
    // without care would appear upside down.
    Quad(-0.5f, -0.5f, 127.5f, 127.5f);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 64, 20), 0xFF0000)) << "top stays on top";
    EXPECT_TRUE(Near(At(p, 64, 100), 0x0000FF));
    device->SetTexture(0, nullptr);
    depth->Release();
    back->Release();
    level->Release();
    target->Release();
}

TEST_F(GlDevice, StretchingTheBackBufferIntoATargetKeepsItsRows) {
    IDirect3DTexture9* target = nullptr;
    device->CreateTexture(200, 150, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                          &target);
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    Begin(0xFF00FF00u);
    Quad(-0.5f, -0.5f, 799.5f, 299.5f, 0xFFFF0000u);
    device->EndScene();
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Shrinks 800 x 600 to a quarter on each axis. The red rows 0 to 299 become 0 to 74 and the
    // green ones 75 to 149, so rows 20 and 120 are far from the border.
    ASSERT_EQ(device->StretchRect(back, nullptr, level, nullptr, D3DTEXF_LINEAR), D3D_OK);
    // ReadTarget reads whatever is the current render target, so the texture has to be made that
    // first. The width goes to a local variable and the pixels are indexed by hand, as At uses the
    // width kept in m_width.
    device->SetRenderTarget(0, level);
    uint32_t width = 0;
    const auto p = ReadTarget(&width);
    EXPECT_TRUE(Near(p[20 * width + 100], 0xFF0000));
    EXPECT_TRUE(Near(p[120 * width + 100], 0x00FF00));
    device->SetRenderTarget(0, back);
    back->Release();
    level->Release();
    target->Release();
}

TEST_F(GlDevice, ChangedTexelsReachTheNextDraw) {
    IDirect3DTexture9* t = MakeTexture(16, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    Begin();
    device->SetTexture(0, t);
    Quad(-0.5f, -0.5f, 159.5f, 159.5f);
    // The scene is closed and opened again without a clear, so the quads drawn before and after
    // the change stand side by side in one frame.
    device->EndScene();
    D3DLOCKED_RECT locked;
    // Left, top, right, bottom: the right half of the texture. The locked pointer starts at the
    // corner of this part, so row[0] below is column 8 of the texture.
    const D3DRECT part{8, 0, 16, 16};
    ASSERT_EQ(t->LockRect(0, &locked, &part, 0), D3D_OK);
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                static_cast<size_t>(y) * locked.Pitch);
        for (int x = 0; x < 8; ++x) {
            row[x] = 0xFF0000FFu;
        }
    }
    t->UnlockRect(0);
    device->BeginScene();
    Quad(199.5f, -0.5f, 359.5f, 159.5f);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 40, 80), 0xFFFFFF)) << "drawn before the change";
    EXPECT_TRUE(Near(At(p, 120, 80), 0xFFFFFF));
    EXPECT_TRUE(Near(At(p, 240, 80), 0xFFFFFF));
    // A texel is 10 pixels wide. Column 320 is 120 pixels into the second quad, at texel 12, which
    // has changed; column 240 is at texel 4, which has not. Column 120 shows texel 12 as it was at
    // the first draw.
    EXPECT_TRUE(Near(At(p, 320, 80), 0x0000FF));
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlDevice, TextureTransformTranslatesTwoCoordinates) {
    IDirect3DTexture9* t = MakeTexture(
        64, 64, [](uint32_t x, uint32_t) { return x < 32 ? 0xFFFF0000u : 0xFF0000FFu; });
    D3DMATRIX shift = {};
    for (int i = 0; i < 4; ++i) {
        shift.m[i][i] = 1;
    }
    // With two coordinates the input counts as (u, v, 1), so the third row is the one added, not
    // the fourth as for positions.
    shift.m[2][0] = 0.5f; // u + 0.5, kept in the third row
    Begin();
    device->SetTexture(0, t);
    device->SetTransform(D3DTS_TEXTURE0, &shift);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    Quad(-0.5f, -0.5f, 127.5f, 127.5f);
    const auto p = End();
    // Column 20 has u of about 0.16, moved to 0.66 and so into the blue half. Column 100 has about
    // 0.79, moved to 1.29, which wraps round to 0.29 in the red half.
    EXPECT_TRUE(Near(At(p, 20, 64), 0x0000FF));
    EXPECT_TRUE(Near(At(p, 100, 64), 0xFF0000));
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlDevice, IndexedBlendingMovesVerticesByTheirOwnMatrix) {
    struct BlendVertex {
        float x, y, z;
        uint8_t index[4];
        D3DCOLOR colour;
    };
    // One influence per vertex: the last beta holds the matrix index.
    const BlendVertex q[4] = {{-0.2f, 0.2f, 0.5f, {3, 0, 0, 0}, 0xFFFFFFFFu},
                              {0.2f, 0.2f, 0.5f, {3, 0, 0, 0}, 0xFFFFFFFFu},
                              {-0.2f, -0.2f, 0.5f, {3, 0, 0, 0}, 0xFFFFFFFFu},
                              {0.2f, -0.2f, 0.5f, {3, 0, 0, 0}, 0xFFFFFFFFu}};
    D3DMATRIX moved = {};
    for (int i = 0; i < 4; ++i) {
        moved.m[i][i] = 1;
    }
    moved.m[3][0] = 0.6f;
    Begin();
    device->SetTransform(D3DTS_WORLDMATRIX(3), &moved);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    // The one beta is taken up by the four index bytes, so the vertex carries no weight and its
    // matrix counts in full. The struct follows the flags: position, indexes, colour.
    device->SetFVF(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(BlendVertex));
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 400, 300), 0x000000)) << "not at the origin";
    // 0.6 in device coordinates is 240 pixels, so the centre goes from column 400 to 640. Had the
    // index been ignored, the quad would still be at the centre.
    EXPECT_TRUE(Near(At(p, 640, 300), 0xFFFFFF)) << "moved right by 0.6";
}

TEST_F(GlDevice, SkinningTouchesOnlyTheVerticesOfTheDraw) {
    struct BlendVertex {
        float x, y, z;
        uint8_t index[4];
        D3DCOLOR colour;
    };
    // Eight quads; the draw uses the last one only (vertices 28 to 31), moved by matrix 2.
    std::vector<BlendVertex> v;
    for (int quad = 0; quad < 8; ++quad) {
        // The seven quads the draw leaves out use matrix 0, which keeps them at the centre, where
        // they would show if drawn.
        const uint8_t m = quad == 7 ? 2 : 0;
        v.push_back({-0.2f, 0.2f, 0.5f, {m, 0, 0, 0}, 0xFFFFFFFFu});
        v.push_back({0.2f, 0.2f, 0.5f, {m, 0, 0, 0}, 0xFFFFFFFFu});
        v.push_back({-0.2f, -0.2f, 0.5f, {m, 0, 0, 0}, 0xFFFFFFFFu});
        v.push_back({0.2f, -0.2f, 0.5f, {m, 0, 0, 0}, 0xFFFFFFFFu});
    }
    // The indexes count from the start of the array, not from the first vertex used. The draw call
    // names the range separately, as first vertex 28 and four vertices.
    const uint16_t indexes[6] = {28, 29, 30, 29, 31, 30};
    D3DMATRIX moved = {};
    for (int i = 0; i < 4; ++i) {
        moved.m[i][i] = 1;
    }
    moved.m[3][1] = 0.6f;
    Begin();
    device->SetTransform(D3DTS_WORLDMATRIX(2), &moved);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    device->SetFVF(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
    // The counter runs on across draws, so only the difference says what this one did: 4 vertices,
    // not the 32 in the array.
    const uint64_t before = gfx::SkinnedVertexCount();
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 28, 4, 2, indexes, D3DFMT_INDEX16,
                                             v.data(), sizeof(BlendVertex)),
              D3D_OK);
    EXPECT_EQ(gfx::SkinnedVertexCount() - before, 4u);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 400, 300), 0x000000)) << "not at the origin";
    // 0.6 of the half height is 180 pixels, which lifts the centre from row 300 to 120.
    EXPECT_TRUE(Near(At(p, 400, 120), 0xFFFFFF)) << "moved up by 0.6";
}

TEST_F(GlDevice, PointAndSpotLightsWithoutAttenuationLightAsWithConstantOne) {
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    const LitVertex q[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1},
                            {0.5f, 0.5f, 0.5f, 0, 0, -1},
                            {-0.5f, -0.5f, 0.5f, 0, 0, -1},
                            {0.5f, -0.5f, 0.5f, 0, 0, -1}};
    D3DMATERIAL9 m;
    m.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    // Draws a whole frame with the given light, so that two frames can be compared that differ
    // only in the constant attenuation. A value of 0 would mean dividing by zero if it were used
    // as it stands; the test expects it to act as 1.
    auto draw = [&](D3DLIGHTTYPE type, float constant) {
        D3DLIGHT9 light;
        light.Type = type;
        light.Diffuse = D3DCOLORVALUE{0.5f, 0.75f, 1, 1};
        // The light stands 2.5 in front of the quad's centre and points straight at it. Even the
        // corners are only about 0.28 radians off its axis, inside the inner cone, whose half
        // angle is Theta / 2 = 0.5, so the spot light does not fade at the edge.
        light.Position = D3DVECTOR{0, 0, -2};
        light.Direction = D3DVECTOR{0, 0, 1};
        light.Range = 100;
        light.Phi = 2.0f;
        light.Theta = 1.0f;
        light.Falloff = 1.0f;
        light.Attenuation0 = constant;
        Begin();
        device->SetRenderState(D3DRS_LIGHTING, 1);
        // No ambient light, so any brightness comes from the light under test.
        device->SetRenderState(D3DRS_AMBIENT, 0);
        device->SetMaterial(&m);
        device->SetLight(0, &light);
        device->LightEnable(0, true);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(LitVertex));
        return End();
    };
    for (D3DLIGHTTYPE type : {D3DLIGHT_POINT, D3DLIGHT_SPOT}) {
        const auto zero = draw(type, 0.0f);
        const auto one = draw(type, 1.0f);
        const Pixel z = At(zero, 400, 300), o = At(one, 400, 300);
        // Makes sure the light shines at all; two black frames would also be equal.
        EXPECT_GT(o.b, 0x80) << type;
        EXPECT_EQ(z.r, o.r) << type;
        EXPECT_EQ(z.g, o.g) << type;
        EXPECT_EQ(z.b, o.b) << type;
    }
}

TEST_F(GlDevice, AfterAResetManagedTexturesAndTheFrameWorkAsBefore) {
    IDirect3DTexture9* t = MakeTexture(8, 8, [](uint32_t, uint32_t) { return 0xFF20A0E0u; });
    Begin();
    device->SetTexture(0, t);
    Quad(-0.5f, -0.5f, 99.5f, 99.5f);
    End();
    // From here the device reports itself lost: Present fails, and TestCooperativeLevel says that
    // it is ready for a Reset. The managed texture is kept across it and not filled again by the
    // test.
    gfx::LoseDevice(device);
    EXPECT_EQ(device->Present(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS p = gfxtest::Params();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ApplyTestStates(); // the states went back to their defaults
    Begin(0xFF101010u);
    device->SetTexture(0, t);
    // Drawn in another place and on another background than before the loss, so that what is left
    // of the old frame cannot pass for the new one: pixel (50, 50) held the texture's colour then
    // and must now show the clear.
    Quad(99.5f, 99.5f, 199.5f, 199.5f);
    const auto frame = End();
    EXPECT_TRUE(Near(At(frame, 150, 150), 0x20A0E0));
    EXPECT_TRUE(Near(At(frame, 50, 50), 0x101010)) << "cleared after the reset";
    device->SetTexture(0, nullptr);
    t->Release();
}

} // namespace
