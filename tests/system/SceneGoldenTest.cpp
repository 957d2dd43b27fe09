// The 3-D scene on the OpenGL device: the sample dancer posed on the sample stage, lit by a
// light node and seen from a key of a camera path; the prop's transparent parts in their
// sorted order; and a skinned limb against a pose computed by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/CameraWriter.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"
#include "tools/scenekit/MshWriter.h"

namespace {

class SceneGolden : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once, but TearDown still runs, which is why it must cope with
        // members that were never created.
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        // The sample's scene data, written by the tool into the working folder.
        const std::string bin = std::string(std::getenv("ZOR_BINARY_DIR")) + "/bin/scenekit";
        const std::string src = std::string(std::getenv("ZOR_SOURCE_DIR")) + "/sample/";
        for (const char* manifest : {"Avatar/scenekit.txt", "Scene/scn0000/scenekit.txt"}) {
            // The final dot makes the working folder the target, where the tests then open the
            // files by relative path.
            const std::string command = bin + " batch " + src + manifest + " .";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        ClearCurrentArc();
        // The window backend is chosen before the window is made, and the window exists before the
        // renderer is initialised.
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        // RecordOf gives null for a device that does not record. On the recording device there
        // would be no real picture to compare, so the test stops here.
        ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
        clock = new test::FakeLocalTime;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cache = std::make_unique<CResourceMgr>();
        queue = std::make_unique<CRenderQueue>();
        queue->ReserveBuckets();
        auto* sun = new CLightNode;
        sun->direction = D3DXVECTOR3(0.4f, -0.8f, 0.45f);
        sun->diffuse = D3DCOLORVALUE{1, 1, 1, 1};
        // The light is handed to the scene root and not deleted here, like the nodes added by
        // Place.
        queue->GetRoot()->AddChild(sun);
    }
    void TearDown() override {
        // The scene goes first, while the cache and the renderer that its nodes depend on still
        // exist; the window goes last.
        queue.reset();
        cache.reset();
        kernel.reset();
        if (render) {
            render->Shutdown();
            render.reset();
        }
        window.reset();
    }

    // Loads a model with its skeleton and hangs a node for them under the root. A failed load is
    // reported and gives null, so callers check the result before going on.
    CModelNode* Place(const char* model, const char* skeleton) {
        CModel* m = cache->GetModel(model);
        CSkeleton* s = cache->GetSkeleton(skeleton);
        EXPECT_NE(m, nullptr) << model;
        EXPECT_NE(s, nullptr) << skeleton;
        if (m == nullptr || s == nullptr) {
            return nullptr;
        }
        CModelNode* node = CModelNode::Create(m, s);
        // These references came from the two cache calls and belong to this function. The node
        // stays usable after they are dropped.
        m->Release();
        s->Release();
        queue->GetRoot()->AddChild(node);
        return node;
    }

    // One frame of the scene from a fixed view, a clock step on.
    test::Picture Draw(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 1000.0f);
        // The clock moves on before the shot, so a motion started by the test has been given time
        // when the transforms are updated. The dancer test sets the time itself and calls Shot
        // directly.
        clock->Update();
        return Shot(view, projection);
    }

    // The scene's motions stepped, then the frame.
    test::Picture Shot(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
        // Poses and node transforms are brought up to date before drawing; otherwise the picture
        // would show the state of an earlier update.
        queue->UpdateTransforms();
        // The test:: prefix is needed, because the plain name would find this member function. The
        // matrices are captured by value, so the callback does not depend on the caller's
        // variables.
        return test::Shot(render->GetDevice(), [this, view, projection] {
            EXPECT_TRUE(render->BeginScene());
            // The limb test looks for this colour, 0x203040, as the background; change both
            // together.
            render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
            render->SetViewMatrix(&view);
            render->SetProjectionMatrix(&projection);
            render->EnableLighting();
            render->SetAmbient(0x50, 0x50, 0x50);
            queue->Render();
            render->EndScene();
        });
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
};

TEST_F(SceneGolden, TheDancerPosedOnTheStage) {
    ASSERT_NE(Place("Scene\\scn0000\\scene.msh", "Scene\\scn0000\\scene.hrc"), nullptr);
    CModelNode* dancer = Place("Avatar\\dancer.msh", "Avatar\\dancer.hrc");
    ASSERT_NE(dancer, nullptr);
    dancer->SetPositionXYZ(0, 0, 5);
    // Arms raised sideways, one knee bent: a pose far from the bind pose.
    CSkeleton* s = dancer->GetInstance()->GetSkeleton();
    // Finds a bone's index by its name. An unknown name gives 0, the first bone.
    const auto bone = [&](const char* name) {
        for (uint32_t i = 0; i < s->GetBoneCount(); ++i) {
            if (std::string(s->GetBone(i)->name) == name) {
                return i;
            }
        }
        return 0u;
    };
    std::vector<scenekit::MotTrack> tracks;
    // Adds a track that holds one bone at a fixed turn. The two keys, at 0 and 30, are equal, so
    // the pose is the same at whatever time it is sampled.
    const auto turn = [&](const char* name, float x, float y, float z, float degrees) {
        scenekit::MotTrack t;
        t.bone = bone(name);
        const D3DXMATRIX& local = s->GetBone(t.bone)->local;
        D3DXQUATERNION q;
        const D3DXVECTOR3 axis(x, y, z);
        D3DXQuaternionRotationAxis(&q, &axis, D3DXToRadian(degrees));
        // The translation is in the fourth row of the matrix. Repeating it in the position keys
        // keeps the bone at its usual offset from its parent, so that limbs turn without changing
        // length.
        const D3DXVECTOR3 at(local.m[3][0], local.m[3][1], local.m[3][2]);
        t.rotations = {{0.0f, q}, {30.0f, q}};
        t.positions = {{0.0f, at}, {30.0f, at}};
        tracks.push_back(t);
    };
    turn("Bip01_L_UpperArm", 0, 0, 1, 110);
    turn("Bip01_R_UpperArm", 0, 0, 1, -110);
    turn("Bip01_L_Thigh", 1, 0, 0, -60);
    turn("Bip01_L_Calf", 1, 0, 0, 70);
    const std::vector<uint8_t> bytes = scenekit::BuildMot(tracks, 30.0f);
    CMotion pose;
    pose.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
    dancer->PlayMotion(&pose, 1, false, 0, 0);
    // A dolly of four keys over 400 ms towards the dancer, seen at its third key.
    scenekit::CameraPath path;
    path.duration = 400;
    // The single target entry serves all four eye positions.
    path.singleTarget = true;
    path.targets = {D3DXVECTOR3(0, 8, 5)};
    for (int k = 0; k < 4; ++k) {
        // For k = 2, the third key, the eye is at (14 - 6, 16 - 2, -26 + 4) = (8, 14, -22).
        path.eyes.push_back(D3DXVECTOR3(14.0f - 3.0f * k, 16.0f - k, -26.0f + 2.0f * k));
        path.ups.push_back(D3DXVECTOR3(0, 1, 0));
    }
    std::vector<uint8_t> cv;
    std::string error;
    ASSERT_TRUE(scenekit::BuildCameraFile(path, cv, error)) << error;
    FILE* f = std::fopen("dolly.cv", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(cv.data(), 1, cv.size(), f);
    // The file is closed before the camera reads it.
    std::fclose(f);
    CCamera camera("dolly.cv");
    CCameraMgr cameras;
    cameras.ChangeCamera(&camera);
    // Four keys over 400 ms last 100 ms each, so 250 ms falls within the third, from 200 to 300.
    // The eye is held at the key, not blended, which is why x is exactly 8.
    clock->time = camera.startTime + 250;
    cameras.Update();
    // An ASSERT, so that a wrong camera key is reported as such and not as a difference between
    // pictures.
    ASSERT_FLOAT_EQ(camera.GetEye().x, 8.0f) << "the third key";
    test::ExpectGolden("scene-dancer", Shot(cameras.GetViewMatrix(), cameras.GetProjectionMatrix()));
    // The camera and the pose are locals, while the dancer node lives until TearDown. Manager and
    // node are therefore detached from them before the function ends.
    cameras.UseDefaultCamera();
    dancer->StopMotion();
}

TEST_F(SceneGolden, ThePropsTransparentPartsDrawSorted) {
    // No motion is played here, so the prop is drawn in its resting pose.
    CModelNode* prop = Place("Avatar\\prop.msh", "Avatar\\prop.hrc");
    ASSERT_NE(prop, nullptr);
    // Seen from the front and a little to the right, so that the glass, the lattice and
    // the glow overlap one another.
    test::ExpectGolden("scene-prop", Draw(D3DXVECTOR3(4, 4, -9), D3DXVECTOR3(0, 2, 0)));
}

TEST_F(SceneGolden, ASkinnedLimbFollowsAHandComputedPose) {
    // A bar along +x held by the second bone of a chain; that bone turns 90 degrees about z
    // at (0, 1, 0): the bar's far end goes from (3, 1, 0) to (0, 4, 0).
    std::vector<scenekit::HrcBone> bones(2);
    bones[0].name = "Root";
    D3DXMatrixIdentity(&bones[0].local);
    bones[1].name = "Joint";
    bones[1].parent = 0;
    D3DXMatrixTranslation(&bones[1].local, 0, 1, 0);
    scenekit::MshMeshDesc mesh;
    mesh.kind = 0;
    mesh.influences = 1;
    mesh.materials = {scenekit::MshMaterialDesc{"", 0, {1, 1, 1, 1}}};
    // The box is given by centre and size, so it spans x from 1.75 - 1.25 = 0.5 to 1.75 + 1.25 = 3
    // at height y = 1. Turned about the joint, it spans y from 1.5 to 4 at x = 0.
    scenekit::MshPiece bar =
        scenekit::Box(0, 1, D3DXVECTOR3(1.75f, 1, 0), D3DXVECTOR3(2.5f, 0.5f, 0.5f), 1);
    for (auto& v : bar.vertices) {
        // With one influence per vertex the first slot decides, so the whole bar follows bone 1,
        // the joint.
        v.bones[0] = 1;
    }
    mesh.pieces = {bar};
    std::vector<uint8_t> msh;
    std::string error;
    ASSERT_TRUE(scenekit::BuildMsh({mesh}, bones, &msh, &error)) << error;
    auto write = [](const char* name, const std::vector<uint8_t>& b) {
        FILE* f = std::fopen(name, "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    };
    write("limb.msh", msh);
    write("limb.hrc", scenekit::BuildHrc(bones));
    CModelNode* limb = Place("limb.msh", "limb.hrc");
    ASSERT_NE(limb, nullptr);
    // Without lighting the white material comes out as plain white, which allows an exact colour
    // comparison below.
    limb->GetInstance()->SetLighting(false);
    scenekit::MotTrack t;
    t.bone = 1;
    D3DXQUATERNION q;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&q, &z, D3DX_PI / 2);
    t.rotations = {{0.0f, q}};
    // The position key repeats the joint's offset from the root, so the turn is made about (0, 1,
    // 0).
    t.positions = {{0.0f, D3DXVECTOR3(0, 1, 0)}};
    const std::vector<uint8_t> bytes = scenekit::BuildMot({t}, 10.0f);
    CMotion pose;
    pose.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
    limb->PlayMotion(&pose, 1, false, 0, 0);
    const D3DXVECTOR3 eye(0, 2, -10), at(0, 2, 0);
    const test::Picture p = Draw(eye, at);
    // Project points of the posed and of the bind-pose bar by hand.
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 up(0, 1, 0);
    // These matrices must match those in Draw: same eye, target, field of view, aspect and depth
    // range. Otherwise the pixels looked up would not be where the points were drawn.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 1000.0f);
    const D3DXMATRIX vp = view * projection;
    // Maps a world point at z = 0 to a pixel of the 800 by 600 picture; y is flipped because rows
    // count downwards. For (0, 3.5) the projected y is 1.5 / (10 x 0.4142) = 0.362, which gives
    // column 400 and row 191.
    auto pixel = [&](float x, float y) {
        D3DXVECTOR3 s;
        const D3DXVECTOR3 w(x, y, 0);
        D3DXVec3TransformCoord(&s, &w, &vp);
        return p.At(static_cast<uint32_t>((s.x + 1) * 400), static_cast<uint32_t>((1 - s.y) * 300));
    };
    // The mask leaves out alpha. Height 3.5 lies within the posed bar's range of 1.5 to 4.
    EXPECT_EQ(pixel(0, 3.5f) & 0xFFFFFF, 0xFFFFFFu) << "the posed bar points up";
    // The point (2.5, 1) was inside the bar in the bind pose, so background here shows that the
    // vertices really moved and were not drawn twice.
    EXPECT_EQ(pixel(2.5f, 1) & 0xFFFFFF, 0x203040u) << "not where the bind pose had it";
}

} // namespace
