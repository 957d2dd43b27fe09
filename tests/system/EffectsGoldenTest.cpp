// Scene extras on the OpenGL device: the sample dancer swinging its arms with a ribbon trail
// on each hand, a set of glowing billboards, a name above it, the lens flare and the glow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/BillboardSet.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/GlowFilter.h"
#include "system/Kernel.h"
#include "system/LensFlare.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/RibbonTrail.h"
#include "system/Skeleton.h"
#include "system/TextBillboard.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/MotWriter.h"

namespace {

// Fixture that brings up the window, the OpenGL device, the services and the render queue for one
// test. It works on sample assets that scenekit builds into the current directory, which dir makes
// a temporary one.
class EffectsGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        // Both environment variables must be set, since getenv gives null for a missing one and a
        // std::string cannot be built from null.
        const std::string bin = std::string(std::getenv("ZOR_BINARY_DIR")) + "/bin/scenekit";
        const std::string src = std::string(std::getenv("ZOR_SOURCE_DIR")) + "/sample/";
        for (const char* manifest : {"Avatar/scenekit.txt", "3DEft/scenekit.txt"}) {
            const std::string command = bin + " batch " + src + manifest + " .";
            // A failed assertion here leaves SetUp early, but TearDown still runs, so every member
            // must cope with never having been created.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        ClearCurrentArc();
        plat::font::UseFontSystem(nullptr);
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
        // The kernel gets the clock as a raw pointer and the fixture never deletes it. It keeps
        // the pointer so that the test can move time by hand.
        clock = new test::FakeLocalTime;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cache = std::make_unique<CResourceMgr>();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        queue = std::make_unique<CRenderQueue>();
        queue->ReserveBuckets();
        cameras = std::make_unique<CCameraMgr>();
        auto* sun = new CLightNode;
        sun->direction = D3DXVECTOR3(0.4f, -0.8f, 0.45f);
        sun->diffuse = D3DCOLORVALUE{1, 1, 1, 1};
        queue->GetRoot()->AddChild(sun);
    }
    void TearDown() override {
        // The order matters: the scene, fonts and cached resources go while the device still
        // exists, then the device shuts down, and the window it was created after goes last.
        queue.reset();
        cameras.reset();
        fonts.reset();
        cache.reset();
        kernel.reset();
        // render is null when SetUp was skipped or failed before creating it.
        if (render) {
            render->Shutdown();
            render.reset();
        }
        window.reset();
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CCameraMgr> cameras;
};

// Reads the translation from row 3 of the bone's world matrix, where Direct3D's row-vector layout
// keeps it. An unknown bone gives the origin rather than a failure, so a misspelt name shows only
// in the picture.
D3DXVECTOR3 BonePosition(CSkeleton* s, const char* name) {
    const Bone* b = s->FindBone(name);
    return b != nullptr ? D3DXVECTOR3(b->world.m[3][0], b->world.m[3][1], b->world.m[3][2])
                        : D3DXVECTOR3(0, 0, 0);
}

TEST_F(EffectsGolden, TheDancerTrailsRibbonsUnderBillboardsANameAndTheFlare) {
    CModel* model = cache->GetModel("Avatar\\dancer.msh");
    CSkeleton* skeleton = cache->GetSkeleton("Avatar\\dancer.hrc");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(skeleton, nullptr);
    CModelNode* dancer = CModelNode::Create(model, skeleton);
    // The test gives up its own references here. The dancer is used long after, so the skeleton is
    // read back from its instance below.
    model->Release();
    skeleton->Release();
    queue->GetRoot()->AddChild(dancer);
    CSkeleton* s = dancer->GetInstance()->GetSkeleton();

    // Both arms sweep up from the sides over one second.
    std::vector<scenekit::MotTrack> tracks;
    // Builds one track that turns the named bone about the z axis through three evenly spaced
    // keys.
    const auto sweep = [&](const char* name, float from, float to) {
        scenekit::MotTrack t;
        for (uint32_t i = 0; i < s->GetBoneCount(); ++i) {
            if (std::string(s->GetBone(i)->name) == name) {
                t.bone = i;
            }
        }
        // Each key repeats the bone's local translation, so the arm turns at its joint instead of
        // moving away from it.
        const D3DXMATRIX& local = s->GetBone(t.bone)->local;
        const D3DXVECTOR3 at(local.m[3][0], local.m[3][1], local.m[3][2]);
        const D3DXVECTOR3 axis(0, 0, 1);
        // At 30 frames a second the keys at frames 0, 15 and 30 fall at 0, 0.5 and 1 s. For the
        // left arm, 20 to 150 degrees gives 20, 85 and 150.
        for (int k = 0; k <= 2; ++k) {
            D3DXQUATERNION q;
            D3DXQuaternionRotationAxis(&q, &axis, D3DXToRadian(from + (to - from) * k / 2.0f));
            t.rotations.push_back({15.0f * static_cast<float>(k), q});
            t.positions.push_back({15.0f * static_cast<float>(k), at});
        }
        tracks.push_back(t);
    };
    sweep("Bip01_L_UpperArm", 20, 150);
    sweep("Bip01_R_UpperArm", -20, -150);
    const std::vector<uint8_t> bytes = scenekit::BuildMot(tracks, 30.0f);
    CMotion motion;
    motion.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
    dancer->PlayMotion(&motion, 0, false, 0, 0);

    CCamera camera(D3DXVECTOR3(0, 10, -40), D3DXVECTOR3(0, 8, 0));
    cameras->ChangeCamera(&camera);
    CLensFlare flare;
    ASSERT_NE(flare.GetTexture(), 0u);
    flare.SetPositionXYZ(-12, 18, 0);

    uint32_t spark = 0;
    g_pTextureMgr->LoadTexture(&spark, "3DEft\\spark.png");
    ASSERT_NE(spark, 0u);
    CBillboardSet* lights = CBillboardSet::CreateInstance();
    lights->texture = spark;
    lights->bucket = 2;
    // Additive blending: the source, scaled by its alpha, is added to what is already drawn, so
    // the lights brighten the background and never darken it.
    lights->srcBlend = BLEND_SRCALPHA;
    lights->dstBlend = BLEND_ONE;
    const uint32_t colours[3] = {0xFFFF6060, 0xFF60FF60, 0xFF6080FF};
    for (int i = 0; i < 3; ++i) {
        // The x offsets come out as -8, 0 and 8, centred on the position given to the set below.
        Billboard* b = lights->CreateBillboard(D3DXVECTOR3(-8.0f + 8.0f * i, 0, 0), {5, 5});
        b->colour = colours[i];
    }
    lights->SetPositionXYZ(0, 24, 6);
    queue->GetRoot()->AddChild(lights);
    auto* name = new CTextBillboard;
    name->SetText("Zor Dancer");
    name->colour = 0xFFFFE080;
    name->SetPositionXYZ(0, 19.5f, 0); // under the lights, clear of their glow
    name->SetScaleXYZ(0.25f, 0.25f, 0.25f);
    queue->GetRoot()->AddChild(name);

    CRibbonTrail trails[2];
    for (CRibbonTrail& t : trails) {
        t.Create(8, spark, 0xFFFFFFFF);
    }
    const char* hands[2][2] = {{"Bip01_L_Hand", "Bip01_L_Finger0"},
                               {"Bip01_R_Hand", "Bip01_R_Finger0"}};
    CGlowFilter glow(256, 3, 0);
    ASSERT_TRUE(glow.Ready());
    // Samples every 30 ms for 0.6 s: the trails are full and drawing.
    for (int sample = 0; sample < 20; ++sample) {
        // The fake clock moves only here, and time and elapsed must agree. Twenty steps of 30 ms
        // make 600 ms, frame 18 of the motion, just past its middle key.
        clock->time += 30;
        clock->elapsed = 30;
        cameras->Update();
        // This must come before the bones are read, because BonePosition takes the world matrices
        // as they stand. Read earlier, the ribbons would lag one sample behind the arms.
        queue->UpdateTransforms();
        for (int k = 0; k < 2; ++k) {
            const D3DXVECTOR3 hand = BonePosition(s, hands[k][0]);
            const D3DXVECTOR3 finger = BonePosition(s, hands[k][1]);
            trails[k].Shift();
            trails[k].AddPoints(hand, finger, hand);
        }
    }
    // A hidden flare would otherwise show up only as an unexplained difference in the picture.
    ASSERT_TRUE(flare.IsVisible());
    const test::Picture shown = test::Shot(render->GetDevice(), [&] {
        EXPECT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF182030u, 1.0f, 0);
        cameras->ApplyViewProjection();
        render->EnableLighting();
        render->SetAmbient(0x50, 0x50, 0x50);
        queue->Render();
        // The ribbons are drawn unlit, so the sun and the ambient light do not shade their white
        // colour.
        render->SetLighting(false);
        for (CRibbonTrail& t : trails) {
            t.Render();
        }
        // The glow works on what has been drawn so far, so it follows the scene and the ribbons.
        // The flare comes after it and stays out of the glow.
        glow.PostProcess();
        flare.Render();
        render->EndScene();
    });
    EXPECT_TRUE(trails[0].IsFull());
    test::ExpectGolden("effects-dancer", shown);

    // The trails were created with the spark texture, so they are released before it.
    for (CRibbonTrail& t : trails) {
        t.Release();
    }
    g_pTextureMgr->ReleaseTexture(spark);
    // The camera and the motion are locals of this test, while the camera manager and the dancer
    // live until TearDown. Both must let go of them before the test returns.
    cameras->UseDefaultCamera();
    dancer->StopMotion();
}

} // namespace
