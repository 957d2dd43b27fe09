// The render system on the recording null device: state conversions, the lost-device
// protocol, screenshots, the substitute back buffer and the record target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/HwBufferMgrD3D.h"
#include "system/LogMgr.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/ZorException.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the engine's render system without a window, on a device that keeps its states and draws
// for reading back. The tests drive the engine's calls and then look at what reached the device,
// through the helpers below.
class RenderSys : public ::testing::Test {
protected:
    void SetUp() override {
        CRenderSysD3D::ForgetDirectStretch();
        // Held by a plain pointer so that TearDown can delete it and then check that the global
        // pointer was cleared. A leftover would make the next test work on a dead object.
        render = new CRenderSysD3D;
        render->Initialize();
        device = render->GetDevice();
        // The tests read the record of the frame, which just the null device has; on another
        // device RecordOf gives null and Frame would dereference it.
        ASSERT_NE(gfx::RecordOf(device), nullptr) << "expected the null device";
    }
    void TearDown() override {
        render->Shutdown();
        delete render;
        EXPECT_EQ(g_pRenderSysD3D, nullptr);
        CRenderSysD3D::ForgetDirectStretch();
    }

    // Asks the device and not the engine, so a value the engine merely remembers without passing
    // it on does not count.
    uint32_t State(D3DRENDERSTATETYPE state) {
        uint32_t value = 0;
        device->GetRenderState(state, &value);
        return value;
    }
    uint32_t Stage(uint32_t stage, D3DTEXTURESTAGESTATETYPE type) {
        uint32_t value = 0;
        device->GetTextureStageState(stage, type, &value);
        return value;
    }
    // Returns a reference into the device's record, so the contents change as drawing goes on.
    const gfx::RecordedFrame& Frame() { return gfx::RecordOf(device)->frame; }

    test::ScopedTempDir dir;
    CRenderSysD3D* render = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(RenderSys, StartsInTheEnginesDefaultStates) {
    EXPECT_EQ(Stage(0, D3DTSS_COLOROP), uint32_t{D3DTOP_MODULATE});
    EXPECT_EQ(Stage(0, D3DTSS_COLORARG2), uint32_t{D3DTA_DIFFUSE});
    EXPECT_EQ(Stage(0, D3DTSS_ALPHAOP), uint32_t{D3DTOP_MODULATE});
    EXPECT_EQ(Stage(1, D3DTSS_COLOROP), uint32_t{D3DTOP_DISABLE});
    EXPECT_EQ(State(D3DRS_AMBIENT), 0xFFAAAAAFu);
    EXPECT_EQ(State(D3DRS_DIFFUSEMATERIALSOURCE), uint32_t{D3DMCS_MATERIAL});
    uint32_t mip = 0;
    // In Direct3D 9 the filters are sampler states, apart from the texture stage states, so Stage
    // cannot read them.
    device->GetSamplerState(0, D3DSAMP_MIPFILTER, &mip);
    EXPECT_EQ(mip, uint32_t{D3DTEXF_POINT});
    ASSERT_NE(g_pRenderStateBatchMgr->GetDefaultBlock(), nullptr);
    // The default block must be recorded once start-up is over; the lost-device test expects it to
    // be recorded again after a reset.
    EXPECT_TRUE(g_pRenderStateBatchMgr->GetDefaultBlock()->IsRecorded());
}

TEST_F(RenderSys, NoBlendingAndNoAlphaTestLeaveTheirOtherStatesAlone) {
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_ONE);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(State(D3DRS_SRCBLEND), uint32_t{D3DBLEND_SRCALPHA});
    EXPECT_EQ(State(D3DRS_DESTBLEND), uint32_t{D3DBLEND_ONE});
    // One and zero describe a plain overwrite, so the engine turns blending off and leaves the
    // factors unset. Code that turns blending on behind its back would therefore find the older
    // factors, here source alpha.
    render->SetBlendFunc(BLEND_ONE, BLEND_ZERO);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(State(D3DRS_SRCBLEND), uint32_t{D3DBLEND_SRCALPHA}) << "left as it was";

    render->SetAlphaTest(CMP_GREATER, 160);
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(State(D3DRS_ALPHAFUNC), uint32_t{D3DCMP_GREATER});
    EXPECT_EQ(State(D3DRS_ALPHAREF), 160u);
    // A test that always passes is the same as no test: the enable state goes to 0, and the
    // reference 7 is dropped, leaving 160 on the device.
    render->SetAlphaTest(CMP_ALWAYS, 7);
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(State(D3DRS_ALPHAREF), 160u) << "left as it was";
}

struct Conversion {
    // One number is put through five unrelated enumerations, and the other fields hold what each
    // conversion must give for it.
    int engine;
    uint32_t blend, compare, address, filter, sampler;
};

TEST(RenderStateValues, EngineValuesBecomeDeviceValues) {
    // The result for a number that an enumeration does not know. Comparisons are the exception and
    // give 0.
    constexpr uint32_t kForce = 0x7FFFFFFF;
    // The enumerations end at different places: 2 is the last texture address and sampler state
    // here, 3 the last filter and 7 the last comparison. Row 3 thus still expects a filter but no
    // address. The rows for 10 and -1 lie past both ends of the blend factors.
    const Conversion table[] = {
        {0, D3DBLEND_ZERO, D3DCMP_NEVER, D3DTADDRESS_WRAP, D3DTEXF_NONE, D3DSAMP_MINFILTER},
        {1, D3DBLEND_ONE, D3DCMP_ALWAYS, D3DTADDRESS_MIRROR, D3DTEXF_POINT, D3DSAMP_MAGFILTER},
        {2, D3DBLEND_SRCCOLOR, D3DCMP_LESS, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DSAMP_MIPFILTER},
        {3, D3DBLEND_INVSRCCOLOR, D3DCMP_LESSEQUAL, kForce, D3DTEXF_ANISOTROPIC, kForce},
        {4, D3DBLEND_SRCALPHA, D3DCMP_EQUAL, kForce, kForce, kForce},
        {5, D3DBLEND_INVSRCALPHA, D3DCMP_NOTEQUAL, kForce, kForce, kForce},
        {6, D3DBLEND_DESTALPHA, D3DCMP_GREATEREQUAL, kForce, kForce, kForce},
        {7, D3DBLEND_INVDESTALPHA, D3DCMP_GREATER, kForce, kForce, kForce},
        {9, D3DBLEND_INVDESTCOLOR, 0, kForce, kForce, kForce},
        {10, kForce, 0, kForce, kForce, kForce},
        {-1, kForce, 0, kForce, kForce, kForce},
    };
    for (const Conversion& c : table) {
        SCOPED_TRACE(c.engine);
        EXPECT_EQ(ToD3DBlend(static_cast<BlendFactor>(c.engine)), c.blend);
        EXPECT_EQ(ToD3DCompare(static_cast<CompareFunc>(c.engine)), c.compare);
        EXPECT_EQ(ToD3DAddress(static_cast<TextureAddress>(c.engine)), c.address);
        EXPECT_EQ(ToD3DFilter(static_cast<TextureFilter>(c.engine)), c.filter);
        EXPECT_EQ(ToD3DSamplerState(static_cast<SamplerStateKind>(c.engine)), c.sampler);
    }
    EXPECT_EQ(ToD3DCull(CULL_NONE), uint32_t{D3DCULL_NONE});
    EXPECT_EQ(ToD3DCull(CULL_CCW), uint32_t{D3DCULL_CCW});
    EXPECT_EQ(ToD3DBlendOp(BLENDOP_REVSUBTRACT), uint32_t{D3DBLENDOP_REVSUBTRACT});
    EXPECT_EQ(ToD3DBlendOp(BLENDOP_MAX), uint32_t{D3DBLENDOP_MAX});
}

TEST_F(RenderSys, LightsBeyondTheDevicesCountAreIgnored) {
    // With eight lights the valid indices are 0 to 7, so 8 is the first one refused. On a device
    // with another count the check further down would prove nothing.
    ASSERT_EQ(render->GetCaps().maxActiveLights, 8u);
    RenderLight light;
    light.kind = 1;
    light.direction = D3DVECTOR{0, -1, 0};
    light.diffuse = D3DCOLORVALUE{0.36f, 0.38f, 0.39f, 1};
    render->SetLight(0, &light);
    render->SetLight(8, &light);
    D3DLIGHT9 set;
    ASSERT_EQ(device->GetLight(0, &set), D3D_OK);
    EXPECT_EQ(set.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(set.Direction.y, -1.0f);
    EXPECT_EQ(set.Diffuse.g, 0.38f);
    bool enabled = false;
    device->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    // The device reports an invalid call for a light that was never set, which tells a light
    // dropped by the engine from one set and left disabled.
    EXPECT_EQ(device->GetLight(8, &set), D3DERR_INVALIDCALL) << "index 8 never reached the device";
    // A null light disables the index.
    render->SetLight(0, nullptr);
    device->GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
}

TEST_F(RenderSys, ALostDeviceSkipsFramesUntilItIsResetAndEverythingComesBack) {
    uint32_t target = 0;
    ASSERT_NE(g_pTextureMgr->CreateTexture(&target, "GuassianA", 256, 256, TEXKIND_RENDERTARGET,
                                           D3DFMT_X8R8G8B8),
              0u);
    // Buffers and render targets in the default pool do not survive a Direct3D 9 reset. They have
    // to be let go before it and made again after it, behind the same handle or object the game
    // holds.
    CHwVtxBufferD3D* fixed =
        g_pHwBufferMgr->CreateVertexBuffer(24, 64, HWBUFFER_WRITEONLY, HWPOOL_DEFAULT, false);
    gfx::LossScript script;
    // Two scripted answers, one for each of the two BeginScene calls that must fail. By the third
    // call the script has run out, the device can be reset, and the same call goes on to open the
    // scene.
    script.cooperativeLevel = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    gfx::LoseDevice(device, script);

    render->SwapBuffers(); // reports the loss; not an error
    EXPECT_TRUE(render->IsDeviceLost());
    EXPECT_FALSE(render->BeginScene());
    EXPECT_FALSE(render->BeginScene());
    EXPECT_EQ(gfx::RecordOf(device)->resets, 0u);
    EXPECT_TRUE(render->BeginScene()) << "reset now";
    render->EndScene();
    EXPECT_FALSE(render->IsDeviceLost());
    EXPECT_EQ(gfx::RecordOf(device)->resets, 1u);

    EXPECT_NE(g_pTextureMgr->GetTexture(target), nullptr);
    EXPECT_NE(fixed->GetD3DBuffer(), nullptr);
    D3DVERTEXBUFFER_DESC desc;
    fixed->GetD3DBuffer()->GetDesc(&desc);
    // The recreated buffer must keep its stride and count: 24 bytes times 64 vertices, 1536 bytes.
    EXPECT_EQ(desc.Size, 24u * 64u);
    EXPECT_NE(g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColorTex)->GetD3DBuffer(),
              nullptr);
    EXPECT_TRUE(g_pRenderStateBatchMgr->GetDefaultBlock()->IsRecorded());
    // Both resources go before TearDown shuts the render system down.
    delete fixed;
    g_pTextureMgr->ReleaseTexture(target);
}

TEST_F(RenderSys, TheFirstFailedResetIsRememberedAndASecondOneRaises) {
    gfx::LossScript script;
    // No cooperative level is scripted, so the first BeginScene goes straight to a reset. That
    // attempt takes the first error and sets the flag; the direct call below takes the second and,
    // with the flag set, raises.
    script.reset = {D3DERR_DRIVERINTERNALERROR, D3DERR_DRIVERINTERNALERROR};
    gfx::LoseDevice(device, script);
    render->SwapBuffers();
    EXPECT_FALSE(render->BeginScene());
    EXPECT_TRUE(render->IsResetFailed());
    try {
        render->RestoreLostDevice();
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        FAIL() << "no error raised";
    } catch (const CZorException& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Reset()\n") + DXGetErrorDescription9A(D3DERR_DRIVERINTERNALERROR));
    }
    // Takes back the remembered failure by hand. Both scripted errors are used up, so the next
    // reset succeeds.
    render->SetResetFailed(false);
    EXPECT_EQ(render->RestoreLostDevice(), D3D_OK);
}

struct ScreenshotCase {
    const char* name;
    bool saved;
    // Part of the expected log text, looked at only when saved is false.
    const char* logged;
};

class Screenshots : public RenderSys, public ::testing::WithParamInterface<ScreenshotCase> {};

TEST_P(Screenshots, TheExtensionChoosesTheTypeAndFailuresAreLoggedNotRaised) {
    const ScreenshotCase& c = GetParam();
    // The log has to exist while the screenshot is attempted, or there is nowhere for the message
    // to go. It is deleted before its file is read, so all it had to write is there.
    auto* log = new CLogMgr;
    const bool saved = render->WriteScreenToFile(c.name);
    delete log;
    EXPECT_EQ(saved, c.saved);
    // Holds both ways: a refused name must not leave an empty or half-written file behind.
    EXPECT_EQ(dir.Exists(c.name), c.saved);
    const std::string text = dir.Read(CLogMgr::kFileName);
    if (c.saved) {
        EXPECT_EQ(text.find("WriteScreenToFile"), std::string::npos) << text;
    } else {
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
    if (c.saved) {
        const std::string bmp = dir.Read(c.name);
        // 26 bytes reach just past the height field, which starts at offset 22 and is 4 bytes
        // long; a shorter file would be read beyond its end.
        ASSERT_GE(bmp.size(), 26u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        int32_t width = 0;
        int32_t height = 0;
        // Offsets 18 and 22 of a BMP hold width and height as 32-bit little-endian numbers. They
        // are not aligned to 4 bytes, hence the copies.
        std::memcpy(&width, bmp.data() + 18, 4);
        std::memcpy(&height, bmp.data() + 22, 4);
        EXPECT_EQ(width, 800);
        EXPECT_EQ(height, 600);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, Screenshots,
    ::testing::Values(ScreenshotCase{"shot.BMP", true, ""},
                      ScreenshotCase{"shot", false, "Unable to determine image type for shot"},
                      ScreenshotCase{"shot.gif", false, "Unable to save image of this type"},
                      ScreenshotCase{"missing/shot.bmp", false, "Can't write screen to file!"}),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores: missing/shot.bmp becomes
        // missing_shot_bmp. The four results stay distinct, as the test library requires.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (ch == '.' || ch == '/') {
                ch = '_';
            }
        }
        return n;
    });

TEST_F(RenderSys, RecordedFramesComeBottomRowFirstAndMissWhatFollowsTheCopy) {
    ASSERT_TRUE(render->BeginScene());
    render->SetRecordRenderTarget();
    // Clear fills no more than the viewport, so two viewports of 300 rows paint the upper half red
    // and the lower half blue without any geometry.
    D3DVIEWPORT9 top;
    top.Width = 800;
    top.Height = 300;
    render->SetViewport(top);
    render->Clear(D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    D3DVIEWPORT9 bottom = top;
    bottom.Y = 300;
    render->SetViewport(bottom);
    render->Clear(D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    // Ends the recorded part. The green clear that follows must leave the capture untouched, or
    // the two pixels read below would not be red and blue.
    render->EndRecordFrame();
    render->Clear(D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0); // the screen only
    render->EndScene();

    std::unique_ptr<uint8_t[]> frame = render->ReadRecordFrame();
    ASSERT_NE(frame, nullptr);
    // Reads the pixel in column 400 of a capture row; a row is 800 * 4 = 3200 bytes.
    auto pixel = [&](uint32_t row) {
        uint32_t p = 0;
        std::memcpy(&p, frame.get() + static_cast<size_t>(row) * 3200 + 400 * 4, 4);
        return p;
    };
    EXPECT_EQ(pixel(0), 0xFF0000FFu) << "bottom screen row first";
    EXPECT_EQ(pixel(599), 0xFFFF0000u) << "top screen row last";
    // Both getters add a reference, released below once the pointers have been compared.
    IDirect3DSurface9* current = nullptr;
    device->GetRenderTarget(0, &current);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(current, back) << "drawing went back to the screen";
    current->Release();
    back->Release();
    render->ReleaseRecordRenderTarget();
    // Without a record target there is no frame to read, and the result is null.
    EXPECT_EQ(render->ReadRecordFrame(), nullptr);
}

TEST_F(RenderSys, ADeviceThatStretchesFromItsBackBufferNeedsNoSubstitute) {
    // The null device can stretch straight from its back buffer, so acquiring creates no texture.
    // The matching release at the end is still made.
    render->AcquireStandInBackbuffer();
    EXPECT_EQ(render->GetStandInBackbuffer(), nullptr);
    // The 3-D section still ends with the device drawing it to the end.
    ASSERT_TRUE(render->BeginScene());
    render->BeginStandInBackbuffer();
    render->EndStandInBackbuffer();
    render->EndScene();
    // An entry of finishes is the number of draws made when the device was told to finish. One
    // finish with nothing drawn gives a single 0.
    EXPECT_EQ(Frame().finishes, std::vector<size_t>{0});
    uint32_t copy = 0;
    g_pTextureMgr->CreateTexture(&copy, "copy", 800, 600, TEXKIND_RENDERTARGET, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(render->BeginScene());
    render->Clear(D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0);
    render->CopyFrmBufToTexture(copy);
    render->EndScene();
    IDirect3DSurface9* level = nullptr;
    g_pTextureMgr->GetTexture(copy)->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* sys = nullptr;
    // A render target cannot be locked for reading, so its pixels are first brought into a surface
    // in system memory.
    device->CreateOffscreenPlainSurface(800, 600, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys);
    device->GetRenderTargetData(level, sys);
    D3DLOCKED_RECT locked;
    sys->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    // The clear gave every pixel the same colour, so any index in the surface would do.
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[1000], 0xFF123456u);
    sys->UnlockRect();
    sys->Release();
    level->Release();
    g_pTextureMgr->ReleaseTexture(copy);
    render->ReleaseStandInBackbuffer();
}

TEST_F(RenderSys, WithoutStretchingTheSubstituteTakesTheSceneAndIsDrawnBack) {
    // The null device can do more than this test needs, so two abilities are taken away. Without
    // stretching the engine needs a substitute, and without odd texture sizes its sides must be
    // powers of two, rounded down from 800 and 600 to 512.
    RenderCaps caps = render->GetCaps();
    caps.stretchRectFromTextures = false;
    caps.nonPow2Conditional = false;
    render->OverrideCaps(caps);
    render->AcquireStandInBackbuffer();
    render->AcquireStandInBackbuffer(); // a second holder
    IDirect3DTexture9* standIn = render->GetStandInBackbuffer();
    ASSERT_NE(standIn, nullptr);
    D3DSURFACE_DESC desc;
    standIn->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 512u) << "largest power of two below 800";
    EXPECT_EQ(desc.Height, 512u);

    ASSERT_TRUE(render->BeginScene());
    render->BeginStandInBackbuffer();
    IDirect3DSurface9* current = nullptr;
    device->GetRenderTarget(0, &current);
    D3DSURFACE_DESC currentDesc;
    current->GetDesc(&currentDesc);
    current->Release();
    EXPECT_EQ(currentDesc.Width, 512u) << "the scene goes into the substitute";
    render->EndStandInBackbuffer();
    // The finish comes after the substitute has been drawn back: the one entry equals the number
    // of draws so far. Finishing earlier would give a smaller number.
    EXPECT_EQ(Frame().finishes, std::vector<size_t>{Frame().draws.size()})
        << "drawn to the end before anything goes over it";
    render->EndScene();
    ASSERT_FALSE(Frame().draws.empty());
    // The last draw puts the substitute on the screen as a quad in screen coordinates, with the
    // substitute itself as the texture on stage 0.
    const gfx::RecordedDraw& composite = Frame().draws.back();
    EXPECT_EQ(composite.fvf, uint32_t{D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1});
    EXPECT_EQ(composite.textures[0], standIn);
    // Depth writing must be on again after that quad, or later 3-D drawing would leave no depth.
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 1u);

    // A device reset brings a substitute with two holders back.
    gfx::LoseDevice(device);
    render->SwapBuffers();
    ASSERT_TRUE(render->BeginScene());
    render->EndScene();
    // The count of holders has to survive the reset too: after two acquisitions the first release
    // keeps the texture and the second frees it.
    EXPECT_NE(render->GetStandInBackbuffer(), nullptr);
    render->ReleaseStandInBackbuffer();
    EXPECT_NE(render->GetStandInBackbuffer(), nullptr);
    render->ReleaseStandInBackbuffer();
    EXPECT_EQ(render->GetStandInBackbuffer(), nullptr);
}

} // namespace
