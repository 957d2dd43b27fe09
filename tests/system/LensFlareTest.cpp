// The lens flare on the recording null device: its ten seconds, the 40-degree cone, the
// screen test and the streak's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/DeviceHooks.h"
#include "system/CameraMgr.h"
#include "system/Kernel.h"
#include "system/LensFlare.h"
#include "system/RenderSysD3D.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

// Mirrors the bytes of a recorded vertex, 28 in all, and matches FVF 0x144: transformed position
// with rhw, diffuse colour, one texture pair. Field order and sizes must stay as they are, since
// Vertices() copies raw bytes into it.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// Builds the device, kernel, camera manager and flare in that order and takes them down in
// reverse. The camera itself outlives the manager that was handed its pointer, because it goes
// only with the fixture.
class LensFlareTest : public ::testing::Test {
protected:
    void SetUp() override {
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_TRUE(render->BeginScene());
        clock = new test::FakeLocalTime;
        // Set before the flare is built: the ten seconds tested below count from this 5000.
        clock->time = 5000;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cameras = std::make_unique<CCameraMgr>();
        // The eye stands at z = -100 and looks along +z at the origin; Off() relies on both.
        camera = std::make_unique<CCamera>(D3DXVECTOR3(0, 0, -100), D3DXVECTOR3(0, 0, 0));
        cameras->ChangeCamera(camera.get());
        cameras->Update();
        flare = std::make_unique<CLensFlare>();
    }
    void TearDown() override {
        flare.reset();
        cameras.reset();
        kernel.reset();
        render->Shutdown();
        render.reset();
    }
    // A point 100 units from the eye, degrees to the right of the line of sight.
    static D3DXVECTOR3 Off(double degrees) {
        const double r = degrees * M_PI / 180.0;
        // Off(0) is the origin and Off(90) is (100, 0, -100), level with the eye.
        return D3DXVECTOR3(static_cast<float>(100 * std::sin(r)), 0.0f,
                           static_cast<float>(-100 + 100 * std::cos(r)));
    }
    // The world point that projects to screen pixel (sx, sy).
    D3DXVECTOR3 AtPixel(float sx, float sy) {
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &cameras->GetViewProjection());
        // Maps pixels of an 800 x 600 screen to the -1..1 range, with y flipped because screen y
        // grows downwards. Pixel (700, 300) gives (0.75, 0). The depth of 0.5 is just one point on
        // the ray through that pixel.
        const D3DXVECTOR3 p(sx / 400.0f - 1.0f, (300.0f - sy) / 300.0f, 0.5f);
        D3DXVECTOR3 out;
        // TransformCoord also divides by w, without which the inverse projection would not give a
        // world point.
        D3DXVec3TransformCoord(&out, &p, &inverse);
        return out;
    }
    std::vector<gfx::RecordedDraw> DrawsOf(const D3DXVECTOR3& point) {
        flare->SetPosition(point);
        // The frame's record keeps growing within a test, so only the draws added after this count
        // are returned.
        const size_t before = Frame().draws.size();
        flare->Render();
        return {Frame().draws.begin() + static_cast<std::ptrdiff_t>(before), Frame().draws.end()};
    }
    const gfx::RecordedFrame& Frame() { return gfx::RecordOf(render->GetDevice())->frame; }
    static std::vector<ScreenVertex> Vertices(const gfx::RecordedDraw& d) {
        std::vector<ScreenVertex> out(d.vertices.size() / sizeof(ScreenVertex));
        std::memcpy(out.data(), d.vertices.data(), out.size() * sizeof(ScreenVertex));
        return out;
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CRenderSysD3D> render;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CCamera> camera;
    std::unique_ptr<CLensFlare> flare;
};

TEST_F(LensFlareTest, ShowsForTenSecondsInsideTheFortyDegreeCone) {
    const struct {
        double degrees;
        bool visible;
    } cones[] = {{0, false}, {10, true}, {39.9, true}, {40.0001, false}, {90, false}};
    // Both ends are open: a flare dead ahead at 0 degrees is hidden, and so is one just past 40.
    for (const auto& c : cones) {
        flare->SetPosition(Off(c.degrees));
        EXPECT_EQ(flare->IsVisible(), c.visible) << c.degrees;
    }
    flare->SetPosition(Off(10));
    // The last millisecond counts: 15000 still shows, 15001 does not.
    clock->time = 5000 + 10000;
    EXPECT_TRUE(flare->IsVisible());
    clock->time = 5000 + 10001;
    EXPECT_FALSE(flare->IsVisible());
    EXPECT_TRUE(DrawsOf(Off(10)).empty());

    // The clock goes back inside the ten seconds, so that the camera alone can hide the flare.
    clock->time = 5000;
    cameras->UseDefaultCamera(); // the default camera does not count
    EXPECT_FALSE(flare->IsVisible());
}

TEST_F(LensFlareTest, TheScreenEdgeTruncatesTowardsZero) {
    const struct {
        float sx;
        size_t draws;
    } cases[] = {{-0.5f, 19}, {-1.5f, 0}, {800.5f, 19}, {801.5f, 0}};
    // -0.5 truncates to 0 and is on screen, while -1.5 becomes -1 and is off. On the right 800.5
    // becomes 800, which still counts, and 801.5 becomes 801, which does not.
    for (const auto& c : cases) {
        EXPECT_EQ(DrawsOf(AtPixel(c.sx, 300.0f)).size(), c.draws) << c.sx;
    }
}

TEST_F(LensFlareTest, NearTheCentreEverySpriteGathersThereAtFullBrightness) {
    // One pixel off the line of sight (exactly on it the flare does not show): d = 1,
    // t = 1 / 100, stretch 2 - t, brightness clamped to 1.
    const float sx = 401.0f;
    const std::vector<gfx::RecordedDraw> draws = DrawsOf(AtPixel(sx, 300.0f));
    ASSERT_EQ(draws.size(), 19u);
    const float stretch = 2.0f - 0.01f;
    for (size_t k = 0; k < draws.size(); ++k) {
        const gfx::RecordedDraw& d = draws[k];
        EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(d.primitives, 2u);
        EXPECT_EQ(d.fvf, 0x144u);
        EXPECT_TRUE(d.blending);
        const std::vector<ScreenVertex> v = Vertices(d);
        ASSERT_EQ(v.size(), 4u);
        const float h = LensFlareElements[k].halfSize;
        // With t = 1 the sprite lands at 401 - 1.99 x 0.8 = 399.408, so the whole streak stays
        // within pixels of the centre.
        const float x = sx + (400.0f - sx) * stretch * LensFlareElements[k].t * 0.8f;
        // Vertices 0 and 3 are opposite corners of the strip, so their mean is the sprite's centre
        // and their difference its full width.
        EXPECT_NEAR((v[0].x + v[3].x) / 2, x, 0.01f) << k;
        EXPECT_NEAR((v[0].y + v[3].y) / 2, 300.0f, 0.01f) << k;
        EXPECT_NEAR(v[3].x - v[0].x, 2 * h, 1e-3) << k;
        // The table colour comes through unchanged because brightness is clamped to 1.
        EXPECT_EQ(v[0].colour, LensFlareElements[k].colour) << k;
        EXPECT_EQ(v[0].v, LensFlareElements[k].v);
        // A sprite takes an eighth of the texture's height and its full width.
        EXPECT_EQ(v[2].v, LensFlareElements[k].v + 0.125f);
        EXPECT_EQ(v[1].u, 1.0f);
    }
    // The blend factors are read after the draws; one plus one adds the sprites to the picture.
    uint32_t src = 0, dst = 0;
    render->GetDevice()->GetRenderState(D3DRS_SRCBLEND, &src);
    render->GetDevice()->GetRenderState(D3DRS_DESTBLEND, &dst);
    EXPECT_EQ(src, static_cast<uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(dst, static_cast<uint32_t>(D3DBLEND_ONE));
}

TEST_F(LensFlareTest, AwayFromTheCentreTheStreakSpreadsThroughIt) {
    // At (700, 300): d = 300, brightness (1.25 - 300 / 565.69) x 50 > 1, t = 3, stretch 1.
    const std::vector<gfx::RecordedDraw> draws = DrawsOf(AtPixel(700.0f, 300.0f));
    ASSERT_EQ(draws.size(), 19u);
    for (size_t k = 0; k < draws.size(); ++k) {
        const std::vector<ScreenVertex> v = Vertices(draws[k]);
        // The sprite with t = 1 lands at 700 - 300 x 0.8 = 460; those with t above 1.25 pass x =
        // 400 and lie on the far side of the centre.
        const float x = 700.0f + (400.0f - 700.0f) * LensFlareElements[k].t * 0.8f;
        EXPECT_NEAR((v[0].x + v[3].x) / 2, x, 0.05f) << k;
    }
}

} // namespace
