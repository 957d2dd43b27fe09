// Billboard sets and text billboards on the recording null device: the shared pool, the
// orientation modes, and text facing the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/font/Font.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/TextBillboard.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

// Renders billboard sets and text billboards on a device that records its draws, then checks the
// recorded vertices, transforms and states. Vertex mirrors the recorded layout of position, colour
// and one pair of texture coordinates, so the raw bytes can be copied straight into it. The
// fixture opens one scene in SetUp, and draws pile up in a single frame, which is why tests look
// at the last draw or compare counts before and after. Tests that depend on the camera call Look
// first. Sets are either driven by hand or hung on the queue's root, which then deletes them.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class Billboards : public ::testing::Test {
protected:
    void SetUp() override {
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_TRUE(render->BeginScene());
        clock = new test::FakeLocalTime;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cameras = std::make_unique<CCameraMgr>();
        queue = std::make_unique<CRenderQueue>();
    }
    // The queue goes first, while the camera manager, kernel and device that its nodes may use
    // still exist.
    void TearDown() override {
        queue.reset();
        cameras.reset();
        kernel.reset();
        render->Shutdown();
        render.reset();
    }
    // Looks from eye at target through a fixed camera.
    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
        // The fixture owns the camera and lends the manager a bare pointer, so the camera has to
        // live as long as it is the current one.
        camera = std::make_unique<CCamera>(eye, target);
        cameras->ChangeCamera(camera.get());
        // The matrices that tests read through GetInverseView are brought up to date here.
        cameras->Update();
    }
    const gfx::RecordedFrame& Frame() { return gfx::RecordOf(render->GetDevice())->frame; }
    // The vertices of the last draw, as drawn (indexed draws expanded).
    std::vector<Vertex> LastVertices() {
        const gfx::RecordedDraw& d = Frame().draws.back();
        // The record holds bytes, not vertices. One quad is 6 vertices of 24 bytes, so 144 bytes
        // give 6 entries.
        std::vector<Vertex> out(d.vertices.size() / sizeof(Vertex));
        std::memcpy(out.data(), d.vertices.data(), out.size() * sizeof(Vertex));
        return out;
    }
    // The centre of quad k of the last draw (six expanded vertices per quad).
    D3DXVECTOR3 Centre(size_t k) {
        const std::vector<Vertex> v = LastVertices();
        D3DXVECTOR3 sum(0, 0, 0);
        for (size_t i = 6 * k; i < 6 * k + 6; ++i) {
            sum += D3DXVECTOR3(v[i].x, v[i].y, v[i].z);
        }
        // Two opposite corners are counted twice and the other two once. Both diagonals share a
        // midpoint, so the mean is still the centre of the quad.
        return sum / 6.0f;
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CRenderSysD3D> render;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CCamera> camera;
};

TEST_F(Billboards, ThePoolHolds256AndHandsBackTheLastReturnedFirst) {
    auto log = std::make_unique<CLogMgr>();
    // No set exists yet, so there is no pool either.
    EXPECT_EQ(CBillboardSet::FreeRecords(), 0u);
    CBillboardSet* a = CBillboardSet::CreateInstance();
    CBillboardSet* b = CBillboardSet::CreateInstance();
    // The pool is shared: two sets together still see 256 free records, not 512.
    EXPECT_EQ(CBillboardSet::FreeRecords(), 256u);
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(a->CreateBillboard({0, 0, 0}, {1, 1}), nullptr);
    }
    // 10 records in a and 246 in b use up all 256.
    for (int i = 0; i < 246; ++i) {
        ASSERT_NE(b->CreateBillboard({0, 0, 0}, {1, 1}), nullptr);
    }
    // The 257th request returns null and leaves the set's own list at 10.
    EXPECT_EQ(a->CreateBillboard({0, 0, 0}, {1, 1}), nullptr);
    EXPECT_EQ(a->Billboards().size(), 10u);
    Billboard* lastOfA = a->Billboards().back();
    // Marks the record, so that the check for a white colour after its reuse proves that creation
    // resets the fields.
    lastOfA->colour = 0x12345678;

    // The earlier 256 still draw.
    queue->GetRoot()->AddChild(b);
    // These three calls are made by hand here, where other tests let the queue drive its nodes.
    b->UpdateTransform(true);
    b->OnUpdate();
    b->Render();
    // Two triangles per quad, so 492 primitives for b's 246 billboards.
    EXPECT_EQ(Frame().draws.back().primitives, 2u * 246);

    // Deleting a set gives its records back: a's 10 become free while b keeps its 246.
    delete a;
    EXPECT_EQ(CBillboardSet::FreeRecords(), 10u);
    CBillboardSet* c = CBillboardSet::CreateInstance();
    Billboard* reused = c->CreateBillboard({1, 2, 3}, {4, 5});
    // The pool works as a stack. The last record a returned is the first one handed out again.
    EXPECT_EQ(reused, lastOfA);
    EXPECT_EQ(reused->colour, 0xFFFFFFFFu);
    EXPECT_EQ(reused->rotation, 0.0f);
    EXPECT_EQ(reused->width, 4.0f);

    delete c;
    queue->DeleteAllNodes(); // b goes with the root's children
    // Zero free records here means that the pool itself went with the last set, not that it is
    // full. The next set builds a new one with 256.
    EXPECT_EQ(CBillboardSet::FreeRecords(), 0u);
    CBillboardSet* fresh = CBillboardSet::CreateInstance();
    EXPECT_EQ(CBillboardSet::FreeRecords(), 256u);
    delete fresh;

    // The log is closed before its file is read back.
    log.reset();
    const std::string text = dir.Read(CLogMgr::kFileName);
    const auto at = text.find("Billboard pool exhausted!");
    ASSERT_NE(at, std::string::npos);
    // The second search starts just past the first hit, so the message must have been written once
    // only, for the one refused request.
    EXPECT_EQ(text.find("Billboard pool exhausted!", at + 1), std::string::npos);
    EXPECT_NE(text.find("CBillboardSet::CreateBillboard"), std::string::npos);
}

TEST_F(Billboards, OrientationModesPlaceTheQuads) {
    Look({50, 20, -50}, {0, 0, 0});
    const D3DXMATRIX& inv = cameras->GetInverseView();
    // With Direct3D's row vectors, the first row of the inverse view matrix is the camera's right
    // axis in world space.
    const D3DXVECTOR3 cameraRight(inv.m[0][0], inv.m[0][1], inv.m[0][2]);
    const struct {
        int32_t mode;
        D3DXVECTOR3 centre;
    } cases[] = {
        {0, {10, 0, 0}},          // along the set's own axes
        {1, cameraRight * 10.0f}, // along the camera's axes
        {2, {0, 0, 0}},           // every quad at the origin
        {-1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        CBillboardSet* set = CBillboardSet::CreateInstance();
        set->orientation = c.mode;
        // Only this quad is off the origin, and Centre(0) reads it. The second one makes the
        // expected primitive count 4.
        set->CreateBillboard({10, 0, 0}, {1, 1});
        set->CreateBillboard({0, 0, 0}, {1, 1});
        set->OnUpdate();
        set->Render();
        ASSERT_EQ(Frame().draws.back().primitives, 4u);
        const D3DXVECTOR3 got = Centre(0);
        EXPECT_NEAR(got.x, c.centre.x, 1e-4) << c.mode;
        EXPECT_NEAR(got.y, c.centre.y, 1e-4) << c.mode;
        EXPECT_NEAR(got.z, c.centre.z, 1e-4) << c.mode;
        delete set;
    }
}

TEST_F(Billboards, SizeAndRotationShapeTheQuad) {
    const struct {
        float rotation;
        // A quarter turn swaps the sides: the quad of 2 by 1 measures 1 by 2.
        float wide, high;
    } cases[] = {{0.0f, 2.0f, 1.0f}, {static_cast<float>(M_PI / 2), 1.0f, 2.0f}};
    for (const auto& c : cases) {
        CBillboardSet* set = CBillboardSet::CreateInstance();
        set->orientation = 2; // the bare rotation, in the set's x-y plane
        Billboard* b = set->CreateBillboard({0, 0, 0}, {2, 1});
        b->rotation = c.rotation;
        b->colour = 0x80FF0000;
        set->Render();
        // The limits start far outside any vertex, so the first one replaces them.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const Vertex& v : LastVertices()) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
            EXPECT_EQ(v.colour, 0x80FF0000u);
        }
        EXPECT_NEAR(maxX - minX, c.wide, 1e-5) << c.rotation;
        EXPECT_NEAR(maxY - minY, c.high, 1e-5) << c.rotation;
        // 0x142 is position (0x002), diffuse colour (0x040) and one texture coordinate set
        // (0x100), which matches Vertex.
        EXPECT_EQ(Frame().draws.back().fvf, 0x142u);
        delete set;
    }
    // Corner order and texture coordinates: (0, 1) at the bottom left, (1, 0) top right.
    CBillboardSet* set = CBillboardSet::CreateInstance();
    set->orientation = 2;
    set->CreateBillboard({0, 0, 0}, {1, 1});
    set->Render();
    const std::vector<Vertex> v = LastVertices(); // corners 0, 2, 1, 1, 2, 3
    // A side of 1 centred on the origin puts the corners at plus and minus 0.5.
    EXPECT_EQ(v[0].x, -0.5f);
    EXPECT_EQ(v[0].y, -0.5f);
    EXPECT_EQ(v[0].v, 1.0f);
    // The last expanded vertex is corner 3, the top right one.
    EXPECT_EQ(v[5].u, 1.0f);
    EXPECT_EQ(v[5].v, 0.0f);
    delete set;
}

TEST_F(Billboards, AnEmptySetIsCollectedButTouchesNoState) {
    Look({0, 0, -100}, {0, 0, 0});
    CBillboardSet* set = CBillboardSet::CreateInstance();
    set->bucket = 2;
    set->SetPositionXYZ(0, 0, 20);
    queue->GetRoot()->AddChild(set);
    // Lighting is switched on so that an empty set which changed it while rendering would show up
    // in the state read back below.
    render->SetLighting(true);
    render->SetBlendFunc(BLEND_ONE, BLEND_ZERO);
    const size_t before = Frame().draws.size();
    queue->UpdateTransforms();
    queue->Render();
    EXPECT_EQ(Frame().draws.size(), before);
    // The set is still put in its bucket, although it adds no draw.
    ASSERT_EQ(queue->Bucket(2).size(), 1u);
    EXPECT_EQ(queue->Bucket(2)[0], static_cast<CRenderable*>(set));
    // The sort key is the squared distance to the camera: from z = -100 to z = 20 is 120, so
    // 14400.
    EXPECT_FLOAT_EQ(set->sortKey, 120.0f * 120.0f);
    uint32_t lighting = 0;
    render->GetDevice()->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 1u);
    queue->DeleteAllNodes();
}

TEST_F(Billboards, TextFacesTheCameraAtItsNode) {
    auto fake = plat::font::MakeFakeFontSystem();
    plat::font::UseFontSystem(fake.get());
    {
        // Lives in an inner block so that it is destroyed before the font system it was set up
        // with is replaced and freed.
        CFontMgr fonts;
        fonts.SetFactory(new CFontD3DWinFactory);
        fonts.Init();
        Look({30, 0, -40}, {0, 0, 0});
        auto* text = new CTextBillboard;
        EXPECT_EQ(text->bucket, 2);
        EXPECT_EQ(text->srcBlend, BLEND_SRCALPHA);
        EXPECT_EQ(text->dstBlend, BLEND_INVSRCALPHA);
        EXPECT_FALSE(text->lighting);
        text->SetText("AB");
        text->SetText(text->GetText()); // itself: unchanged
        EXPECT_EQ(text->GetText(), "AB");
        text->SetPositionXYZ(0, 70, 0);
        text->SetScaleXYZ(0.5f, 0.5f, 0.5f);
        queue->GetRoot()->AddChild(text);
        const size_t before = Frame().draws.size();
        queue->UpdateTransforms();
        queue->Render();
        ASSERT_GT(Frame().draws.size(), before);
        // Squared distance from the eye (30, 0, -40) to the node (0, 70, 0): 900 + 4900 + 1600 =
        // 7400.
        EXPECT_FLOAT_EQ(text->sortKey, 30 * 30 + 70 * 70 + 40 * 40);
        EXPECT_EQ(Frame().draws.back().fvf, 0x142u);
        EXPECT_TRUE(Frame().draws.back().blending);

        // World = the camera's inverse view rotation, scaled, at the node.
        D3DMATRIX world{};
        render->GetDevice()->GetTransform(D3DTS_WORLD, &world);
        const D3DXMATRIX& inv = cameras->GetInverseView();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(world.m[r][c], inv.m[r][c] * 0.5f, 1e-5) << r << c;
            }
        }
        // The translation is in the fourth row, and the node's height is not scaled by its own
        // 0.5.
        EXPECT_FLOAT_EQ(world.m[3][1], 70.0f);
        // The text box is centred on the origin of that space.
        float minX = 1e9f, maxX = -1e9f;
        for (const Vertex& v : LastVertices()) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
        // This holds when the box's middle is less than half its width from the origin. A box from
        // -6 to 8 passes, as 2 is less than 14.
        EXPECT_LT(std::fabs(minX + maxX), maxX - minX);
        // Drawn again before the next update (a picture read back twice): the same place.
        queue->Render();
        // A second render must not apply the facing rotation or the scale on top of the first.
        D3DMATRIX again{};
        render->GetDevice()->GetTransform(D3DTS_WORLD, &again);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(again.m[r][c], world.m[r][c], 1e-5) << r << c;
            }
        }
        // Deletes the text while the font manager still exists.
        queue->DeleteAllNodes();
    }
    plat::font::UseFontSystem(nullptr);
}

} // namespace
