// Unlit fans that differ only in their world matrix (particles, billboards) are handed to
// OpenGL together. What the frame shows must stay what one draw at a time would give:
// each fan where its own matrix puts it, in the order drawn, and whatever comes between
// two fans (a state, texels, a clear, a read-back) between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/gfx/DeviceFixture.h"

namespace {

using gfxtest::DeviceTest;
using gfxtest::Near;
using gfxtest::Pixel;

// The fields follow the fixed order that kFanFvf implies: position, diffuse, specular, then one
// pair of texture coordinates. Seven members of four bytes make a stride of 28, so a field added
// or moved here needs the same change in the FVF.
struct FanVertex {
    float x, y, z;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float u, v;
};
constexpr uint32_t kFanFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Direct3D multiplies row vectors, so the translation sits in the fourth row. The 0.5 in z lifts
// fans drawn at z 0 to the middle of the 0 to 1 depth range, clear of both clip planes.
D3DMATRIX Placement(float x, float y, float size) {
    D3DMATRIX m = {};
    m.m[0][0] = m.m[1][1] = size;
    m.m[2][2] = m.m[3][3] = 1;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = 0.5f;
    return m;
}

class GlFans : public DeviceTest {
protected:
    void SetUp() override {
        MakeGl();
        // A skip or fatal failure inside MakeGl only leaves that function, so SetUp has to look
        // for it before it touches the device.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The particles' states; view and projection stay identity, so the world matrix
        // places a fan in device coordinates.
        device->SetRenderState(D3DRS_LIGHTING, 0);
        // The corners in Fan run counterclockwise on screen, which the default cull mode would
        // discard.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Every fan lies at the same depth, so with no depth test the order of drawing alone
        // decides which one shows.
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_SPECULARENABLE, 1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // The diffuse alpha has to count in the stage's result, or the half transparent fan in the
        // blending test would come out opaque.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetFVF(kFanFvf);
    }

    // GoogleTest calls this even when SetUp skipped or failed, hence the null check. The stage
    // lets go of its texture first, then the fixture's references go, and the base class comes
    // last.
    void TearDown() override {
        if (device != nullptr) {
            device->SetTexture(0, nullptr);
        }
        for (IDirect3DTexture9* t : m_textures) {
            t->Release();
        }
        DeviceTest::TearDown();
    }

    // The texture belongs to m_textures and is released in TearDown; a test must not release it as
    // well.
    IDirect3DTexture9* Plain(D3DCOLOR colour) {
        m_textures.push_back(MakeTexture(8, 8, [colour](uint32_t, uint32_t) { return colour; }));
        return m_textures.back();
    }

    // A unit square about (x, y) in device coordinates, scaled by size.
    void Fan(float x, float y, float size, D3DCOLOR diffuse = 0xFFFFFFFFu, D3DCOLOR specular = 0) {
        // The vertices are the same for each fan apart from their colours. Place and size travel
        // only in the world matrix, which is what makes consecutive fans candidates for one batch.
        const D3DMATRIX world = Placement(x, y, size);
        device->SetTransform(D3DTS_WORLD, &world);
        const FanVertex v[4] = {{-0.5f, -0.5f, 0, diffuse, specular, 0, 1},
                                {0.5f, -0.5f, 0, diffuse, specular, 1, 1},
                                {0.5f, 0.5f, 0, diffuse, specular, 1, 0},
                                {-0.5f, 0.5f, 0, diffuse, specular, 0, 0}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(FanVertex)), D3D_OK);
    }

    void Begin() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
    }

    std::vector<IDirect3DTexture9*> m_textures;
};

// Device x from -1 to 1 covers 800 pixels and y covers 600, with y pointing up. The first fan
// spans x 80 to 320 and the second 160 to 400, so pixel 100 sees only the first, 260 both and 380
// only the second.
TEST_F(GlFans, EachFanKeepsItsPlaceItsColoursAndItsTurn) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Begin();
    Fan(-0.5f, 0, 0.6f, 0xFFFF0000u);
    Fan(-0.3f, 0, 0.6f, 0x8000FF00u);                // half over the first, drawn after it
    Fan(0.5f, 0.5f, 0.4f, 0xFF800000u, 0xFF000080u); // the specular colour is added
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 100, 300), 0xFF0000));
    // Alpha 0x80 is 128/255: green gives 255 * 0.502 = 0x80, and the red beneath keeps 255 * 0.498
    // = 0x7F.
    EXPECT_TRUE(Near(At(p, 260, 300), 0x7F8000)) << "the later fan blends over the earlier";
    EXPECT_TRUE(Near(At(p, 380, 300), 0x008000));
    EXPECT_TRUE(Near(At(p, 600, 150), 0x800080));
    // The third fan is centred on (600, 150), so this is where it would land if y were flipped.
    EXPECT_TRUE(Near(At(p, 600, 450), 0x000000));
    EXPECT_TRUE(Near(At(p, 400, 100), 0x000000));
}

// Returns void because ASSERT_EQ needs that. A failed lock therefore ends only this helper, and
// the calling test runs on.
void Texels(IDirect3DTexture9* t, D3DCOLOR colour) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 8; ++y) {
        // Pitch is in bytes and may exceed the 32 bytes of eight texels, so the row is found by
        // byte offset before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                static_cast<size_t>(y) * locked.Pitch);
        std::fill(row, row + 8, colour);
    }
    t->UnlockRect(0);
}

// Fan A on the left with the texture, then `between`, then fan B on the right.
struct BetweenCase {
    std::string name;
    D3DCOLOR texture; // 0: none
    std::function<void(IDirect3DDevice9*, IDirect3DTexture9*)> between;
    // Both colours are those of the finished frame, after everything has been drawn: in the clear
    // case A is expected in the clear colour.
    uint32_t a;            // colour at A
    uint32_t b;            // colour at B
    uint32_t bY = 300;     // where B is looked for
    uint32_t bMissing = 0; // where B must not be (0: not checked)
};

void PrintTo(const BetweenCase& c, std::ostream* os) {
    *os << c.name;
}

class GlFansBetween : public GlFans, public ::testing::WithParamInterface<BetweenCase> {};

// Fans of size 0.5 cover x 100 to 300 for A and 500 to 700 for B, both y 225 to 375, so the
// sampled pixels are their centres.
TEST_P(GlFansBetween, TakesEffectBetweenTheFans) {
    const BetweenCase& c = GetParam();
    IDirect3DTexture9* t = c.texture != 0 ? Plain(c.texture) : nullptr;
    device->SetTexture(0, t);
    Begin();
    Fan(-0.5f, 0, 0.5f);
    c.between(device, t);
    Fan(0.5f, 0, 0.5f);
    const auto p = End();
    EXPECT_TRUE(Near(At(p, 200, 300), c.a)) << "fan A";
    EXPECT_TRUE(Near(At(p, 600, c.bY), c.b)) << "fan B";
    if (c.bMissing != 0) {
        EXPECT_TRUE(Near(At(p, 600, c.bMissing), 0x000000)) << "fan B where A would be";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fans, GlFansBetween,
    ::testing::Values(
        BetweenCase{"another_texture", 0xFFFF0000u,
                    [](IDirect3DDevice9* d, IDirect3DTexture9*) { d->SetTexture(0, nullptr); },
                    0xFF0000, 0xFFFFFF},
        BetweenCase{"changed_texels", 0xFFFFFFFFu,
                    [](IDirect3DDevice9*, IDirect3DTexture9* t) { Texels(t, 0xFF0000FFu); },
                    0xFFFFFF, 0x0000FF},
        BetweenCase{"stage_states", 0,
                    [](IDirect3DDevice9* d, IDirect3DTexture9*) {
                        d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00u);
                        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
                        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                    },
                    0xFFFFFF, 0x00FF00},
        BetweenCase{"clear", 0,
                    [](IDirect3DDevice9* d, IDirect3DTexture9*) {
                        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
                    },
                    0x0000FF, 0xFFFFFF},
        BetweenCase{"projection", 0,
                    [](IDirect3DDevice9* d, IDirect3DTexture9*) {
                        D3DMATRIX down = Placement(0, -0.5f, 1);
                        // The world matrix already adds 0.5 to z. Another 0.5 from here would put
                        // fan B right on the far plane at 1.
                        down.m[3][2] = 0;
                        d->SetTransform(D3DTS_PROJECTION, &down);
                    },
                    0xFFFFFF, 0xFFFFFF, 450, 300}),
    [](const ::testing::TestParamInfo<BetweenCase>& info) { return info.param.name; });

TEST_F(GlFans, CopiesAndReadsBetweenFansSeeWhatWasDrawnBeforeThem) {
    // A quarter of the frame each way, so frame pixel (200, 150) ends up near (50, 37) in the copy
    // and (600, 150) near (150, 37).
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(200, 150, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    m_textures.push_back(target);
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    Begin();
    Fan(-0.5f, 0.5f, 0.5f);
    ASSERT_EQ(device->StretchRect(back, nullptr, level, nullptr, D3DTEXF_POINT), D3D_OK);
    Fan(0.5f, 0.5f, 0.5f);
    // Read in the middle of the scene: both fans drawn so far must have reached the target,
    // including the one issued just before.
    const auto read = ReadTarget(&m_width);
    Fan(0, -0.5f, 0.5f);
    const auto frame = End();
    EXPECT_TRUE(Near(At(read, 200, 150), 0xFFFFFF));
    EXPECT_TRUE(Near(At(read, 600, 150), 0xFFFFFF));
    EXPECT_TRUE(Near(At(read, 400, 450), 0x000000)) << "read before the third fan";
    EXPECT_TRUE(Near(At(frame, 400, 450), 0xFFFFFF));
    // ReadTarget reads whatever target is bound, so the copy is bound for the read and the back
    // buffer put back before its reference is released.
    device->SetRenderTarget(0, level);
    const auto copy = ReadTarget(&m_width);
    EXPECT_TRUE(Near(At(copy, 50, 37), 0xFFFFFF)) << "the copy holds the first fan";
    EXPECT_TRUE(Near(At(copy, 150, 37), 0x000000)) << "and not the second";
    device->SetRenderTarget(0, back);
    back->Release();
    level->Release();
}

} // namespace
