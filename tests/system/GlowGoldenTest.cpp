// The glow on the OpenGL device: the one- and two-stage blur paths give the same picture,
// and a glow switched off leaves the frame as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/File.h"
#include "system/GlowFilter.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/WindowWnd.h"
#include "tests/support/Golden.h"

namespace {

class GlowOnGl : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown runs after a skip as well, with neither window nor renderer made, which is why
        // it tests the renderer before shutting it down.
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        CRenderSysD3D::ForgetDirectStretch();
        ClearCurrentArc();
        // The backend has to be chosen before the window is created, and the window has to exist
        // before the renderer starts on it. TearDown undoes them in reverse order.
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        device = render->GetDevice();
        // A recording device keeps draw calls and gives no picture to compare, so the test stops
        // here if it got one.
        ASSERT_EQ(gfx::RecordOf(device), nullptr) << "expected the OpenGL device";
    }
    void TearDown() override {
        if (render) {
            render->Shutdown();
            render.reset();
        }
        window.reset();
        CRenderSysD3D::ForgetDirectStretch();
    }

    // The field order must match the vertex format that Quad sets: position with rhw, then the
    // diffuse colour.
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour) {
        // Strip order: top left, top right, bottom left, bottom right. Two triangles then cover
        // the rectangle.
        const ScreenVertex v[4] = {{x0, y0, 0, 1, colour},
                                   {x1, y0, 0, 1, colour},
                                   {x0, y1, 0, 1, colour},
                                   {x1, y1, 0, 1, colour}};
        // With no texture on stage 0, one left bound by an earlier frame's glow cannot tint the
        // quad.
        render->SetTexture(0, 0);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
    }
    // A dark frame with a bright block, then the glow when one is given.
    test::Picture Frame(CGlowFilter* glow) {
        EXPECT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010u, 1.0f, 0);
        render->SetLighting(false);
        render->SetBlendFunc(BLEND_ONE, BLEND_ZERO);
        // Pixel centres lie on whole coordinates here, so the half-pixel edges cover exactly
        // pixels 300 to 499 across and 200 to 399 down.
        Quad(299.5f, 199.5f, 499.5f, 399.5f, 0xFFE0C040u);
        if (glow != nullptr) {
            // The glow works on what the scene has drawn so far, so it comes after the block and
            // before EndScene.
            glow->PostProcess();
        }
        render->EndScene();
        return test::ReadFrame(device);
    }
    void UseStages(uint32_t stages) {
        RenderCaps caps = render->GetCaps();
        caps.maxSimultaneousTextures = stages;
        render->OverrideCaps(caps);
    }

    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    IDirect3DDevice9* device = nullptr;
};

int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// Largest gap over blue, green and red; alpha is ignored. For 0xFFE0C040 and 0xFFE0C846 the gaps
// are 6, 8 and 0, so the result is 8.
int MaxDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    }
    return worst;
}

TEST_F(GlowOnGl, BothBlurPathsGiveTheSamePicture) {
    const test::Picture plain = Frame(nullptr);
    test::Picture pictures[2];
    for (uint32_t stages : {1u, 2u}) {
        // The limit is set before the filter is built, since the filter picks its blur path from
        // it. Each filter is destroyed at the end of its round, before the next is made.
        UseStages(stages);
        CGlowFilter glow(256, 3, 0);
        ASSERT_TRUE(glow.Ready());
        ASSERT_EQ(glow.Stages(), stages);
        glow.active = true;
        // Active but not enabled: the filter is called and must leave each sampled pixel exactly
        // as in the plain frame.
        glow.enabled = false;
        const test::Picture off = Frame(&glow);
        for (uint32_t y = 50; y < 600; y += 50) {
            for (uint32_t x = 50; x < 800; x += 50) {
                EXPECT_EQ(off.At(x, y), plain.At(x, y))
                    << "off changes nothing at " << x << "," << y;
            }
        }
        glow.enabled = true;
        pictures[stages - 1] = Frame(&glow);
    }
    // Inside the block, its border and far away.
    const uint32_t points[][2] = {{400, 300}, {305, 300}, {295, 300}, {400, 195}, {100, 100}};
    for (const auto& p : points) {
        const uint32_t one = pictures[0].At(p[0], p[1]);
        const uint32_t two = pictures[1].At(p[0], p[1]);
        // The paths blend a different number of quads and so round differently; a few levels of
        // difference are allowed, not equality.
        EXPECT_LE(MaxDifference(one, two), 6) << p[0] << "," << p[1];
    }
    // The glow brightens the block and spills just outside it.
    EXPECT_GT(Channel(pictures[1].At(400, 300), 16), Channel(plain.At(400, 300), 16));
    // Shift 16 is red. Pixel 297 lies three outside the block, where the plain frame has the dark
    // background, so more red there can come only from the blur.
    EXPECT_GT(Channel(pictures[1].At(297, 300), 16), Channel(plain.At(297, 300), 16));
    EXPECT_LE(MaxDifference(pictures[1].At(100, 100), plain.At(100, 100)), 8);
}

} // namespace
