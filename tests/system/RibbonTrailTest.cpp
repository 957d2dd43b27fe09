// Ribbon trails on the recording null device.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gfx/DeviceHooks.h"
#include "system/RenderSysD3D.h"
#include "system/RibbonTrail.h"
#include "tests/support/TempDir.h"

namespace {

class RibbonTrailTest : public ::testing::Test {
protected:
    // The scene is begun here, so the tests can call Render directly and look at what the device
    // recorded.
    void SetUp() override {
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_TRUE(render->BeginScene());
    }
    void TearDown() override {
        render->Shutdown();
        render.reset();
    }
    // Returns the live record, not a copy, so a test notes the number of draws before a call and
    // compares it afterwards.
    const gfx::RecordedFrame& Frame() { return gfx::RecordOf(render->GetDevice())->frame; }
    // One sample as the dancers feed it: a = hand, b = finger, c = hand.
    static void Feed(CRibbonTrail* trail, float x) {
        // Shift comes first: it moves the older samples back and frees slot 0, which AddPoints
        // then fills.
        trail->Shift();
        const D3DXVECTOR3 hand(x, 10, 0), finger(x + 1, 10, 0);
        trail->AddPoints(hand, finger, hand);
    }
    // Vertices come in threes per sample: 3k is the outer edge, 3k + 1 the hand, and 3k + 2 the
    // middle between pairs k and k + 1.
    static D3DXVECTOR3 At(const CRibbonTrail& t, uint32_t vertex) {
        const RibbonVertex& v = t.GetVertices()[vertex];
        return D3DXVECTOR3(v.x, v.y, v.z);
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CRenderSysD3D> render;
};

TEST_F(RibbonTrailTest, DrawsFromTheSixteenthSampleOn) {
    CRibbonTrail trail;
    trail.Create(8, 0, 0xFFFFFFFF);
    for (int i = 1; i <= 20; ++i) {
        Feed(&trail, static_cast<float>(i));
        const size_t before = Frame().draws.size();
        trail.Render();
        const bool drew = Frame().draws.size() > before;
        EXPECT_EQ(drew, i >= 16) << i;
        if (drew) {
            const gfx::RecordedDraw& d = Frame().draws.back();
            // Eight segments of four triangles give 32 primitives. The record holds three vertices
            // per triangle, hence 96, although the trail itself shares vertices through indexes.
            EXPECT_EQ(d.primitives, 32u);
            EXPECT_EQ(d.fvf, 0x142u);
            EXPECT_EQ(d.vertices.size(), 96u * sizeof(RibbonVertex));
            EXPECT_TRUE(d.blending);
        }
    }
    EXPECT_TRUE(trail.IsFull());
    // Twenty samples were fed, but the count stops at 16.
    EXPECT_EQ(trail.GetSampleCount(), 16u);
    // Render leaves these states set on the device, so they can be read after the last draw.
    uint32_t cull = 0, dst = 0;
    render->GetDevice()->GetRenderState(D3DRS_CULLMODE, &cull);
    render->GetDevice()->GetRenderState(D3DRS_DESTBLEND, &dst);
    EXPECT_EQ(cull, static_cast<uint32_t>(D3DCULL_NONE));
    EXPECT_EQ(dst, static_cast<uint32_t>(D3DBLEND_ONE));
    trail.Release();
}

TEST_F(RibbonTrailTest, ASampleMovesThePairsBackAndSmoothsTheNewestMiddle) {
    CRibbonTrail trail;
    trail.Create(8, 0, 0xFF336699);
    Feed(&trail, 1);
    // a + (b - a) x 2 beyond the hand; the hand raised by half a unit.
    EXPECT_EQ(At(trail, 0), D3DXVECTOR3(3, 10, 0));
    EXPECT_EQ(At(trail, 1), D3DXVECTOR3(1, 10.5f, 0));
    Feed(&trail, 2);
    EXPECT_EQ(At(trail, 3), D3DXVECTOR3(3, 10, 0)); // pair 1 = the previous pair 0
    EXPECT_EQ(At(trail, 4), D3DXVECTOR3(1, 10.5f, 0));
    // The middle is the mean of the four corners. Pair 0 is (4, 10, 0) and (2, 10.5, 0), pair 1 is
    // (3, 10, 0) and (1, 10.5, 0), so it lies at (2.5, 10.25, 0).
    const D3DXVECTOR3 mid =
        ((At(trail, 0) + At(trail, 3)) * 0.5f + (At(trail, 1) + At(trail, 4)) * 0.5f) * 0.5f;
    EXPECT_EQ(At(trail, 2), mid);
    Feed(&trail, 3);
    EXPECT_EQ(At(trail, 5), mid); // the middles move back too
    // Colours and texture coordinates stay with the slots.
    const RibbonVertex* v = trail.GetVertices();
    // The newest pair has colour 0 and the middle next to it the full colour, so the trail fades
    // in over its first half segment.
    EXPECT_EQ(v[0].colour, 0u);
    EXPECT_EQ(v[1].colour, 0u);
    EXPECT_EQ(v[2].colour, 0xFF336699u);
    EXPECT_EQ(v[3].colour, 0xFF336699u);
    // u runs from 0 to 1 over the eight segments: the first middle is at 0.5 / 8 and the last
    // pair, vertices 24 and 25, at 1.
    EXPECT_FLOAT_EQ(v[2].u, 0.5f / 8);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
    EXPECT_FLOAT_EQ(v[3 * 8].u, 1.0f);
    EXPECT_FLOAT_EQ(v[3 * 8 + 1].v, 1.0f);
    const uint16_t* idx = trail.GetIndexes();
    // Four triangles around the middle vertex 5, with pair 1 (3, 4) on one side and pair 2 (6, 7)
    // on the other. Segment 0 takes the first 12 indexes, so this one starts at 12.
    const uint16_t segment1[12] = {3, 4, 5, 3, 5, 6, 5, 4, 7, 6, 5, 7};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(idx[12 + k], segment1[k]) << k;
    }
}

TEST_F(RibbonTrailTest, OneSegmentAndASecondCreate) {
    CRibbonTrail trail;
    trail.Create(4, 0, 0xFFFFFFFF);
    trail.Create(1, 0, 0xFFFFFFFF); // the first arrays go
    EXPECT_EQ(trail.GetSegments(), 1u);
    Feed(&trail, 1);
    // With one segment two samples are enough to draw. The first is now pair 1, so vertex 3 holds
    // its outer edge, 1 + (2 - 1) x 2 = 3.
    Feed(&trail, 5);
    EXPECT_EQ(At(trail, 3), D3DXVECTOR3(3, 10, 0));
    trail.Render();
    const gfx::RecordedDraw& d = Frame().draws.back();
    EXPECT_EQ(d.primitives, 4u);
    EXPECT_EQ(d.vertices.size(), 12u * sizeof(RibbonVertex));
    trail.Release();
    Feed(&trail, 6); // released: nothing is touched
    trail.Render();
    EXPECT_EQ(trail.GetVertices(), nullptr);
}

} // namespace
