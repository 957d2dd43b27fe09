// The sample male avatar on the OpenGL device under a virtual display, on stage 0's
// scenery: skin tone 2 in its idle clip's first frame, and halfway through a dance step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/WindowWnd.h"
#include "tests/character/SampleLitScene.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"

namespace {

// Puts the stage and one dressed avatar under the render queue's root, so that one pass over the
// queue updates and draws both. A test then picks a motion and calls Draw, and compares the
// picture it returns with the stored one.
class AvatarGolden : public test::SampleLitScene {
protected:
    void SetUp() override {
        SampleLitScene::SetUp();
        if (!Ready()) {
            return;
        }
        CModel* scene = cache->GetModel("Scene\\scn0000\\scene.msh");
        CSkeleton* bones = cache->GetSkeleton("Scene\\scn0000\\scene.hrc");
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(bones, nullptr);
        CModelNode* stage = CModelNode::Create(scene, bones);
        // The references from the cache are given back only after the node has been created from
        // them.
        scene->Release();
        bones->Release();
        queue->GetRoot()->AddChild(stage);
        CPlayerInfo male;
        male.sex = 1;
        male.skinTone = 2;
        // Slots 0 to 5 wear items 900001 to 900006, so slot 3 gets 900004, and the higher slots
        // stay empty.
        for (int i = 0; i < CAvatar::kSlotCount; ++i) {
            male.partIds[i] = kEmptyItem;
            male.equippedItems[i] = i < 6 ? 900001 + i : kEmptyItem;
        }
        // The archive is current only while the avatar loads. It is cleared before the assertion,
        // because a failed ASSERT returns at once and would leave it set.
        SetCurrentArc("Datas\\avatar.bin");
        avatar = CAvatar::CreateFromPlayer(&male);
        ClearCurrentArc();
        ASSERT_NE(avatar, nullptr);
        queue->GetRoot()->AddChild(avatar);
    }
    // The motions stepped, then the frame.
    test::Picture Draw() {
        D3DXMATRIX view, projection;
        // The whole figure, about 65 units tall, a little from above and aside.
        const D3DXVECTOR3 eye(24, 56, -104), at(0, 32, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The eye is about 109 units from its target, where a 45 degree view spans about 91 units
        // in height: the figure fills some 70 percent of the picture.
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 1000.0f);
        queue->UpdateTransforms();
        return test::Shot(render->GetDevice(), [this, view, projection] {
            EXPECT_TRUE(render->BeginScene());
            render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
            render->SetViewMatrix(&view);
            render->SetProjectionMatrix(&projection);
            render->EnableLighting();
            render->SetAmbient(0x50, 0x50, 0x50);
            queue->Render();
            render->EndScene();
        });
    }

    CAvatar* avatar = nullptr;
};

TEST_F(AvatarGolden, ToneTwoIdleOnStageZero) {
    const CMotion* idle = library->GetMotion(0, 0, true);
    ASSERT_NE(idle, nullptr);
    // No time is set on the clock, so the update inside Draw shows the clip's start.
    avatar->PlayMotion(idle, 1, false, 0, 0);
    test::ExpectGolden("avatar-idle-tone2", Draw());
}

TEST_F(AvatarGolden, MidStepOfADanceClip) {
    SetCurrentArc("Datas\\Motion.bin");
    const uint32_t pair = library->AddMotionPair("mbreak002.mot");
    ClearCurrentArc();
    const CMotion* step = library->GetAddedMotion(pair, true);
    ASSERT_NE(step, nullptr);
    avatar->PlayMotion(step, 0, false, 0, 30);
    // The pose takes two updates: this one starts the clip, and the one inside Draw uses the 500
    // ms set in between. Without this one, Draw's update would be the first and would show the
    // start frame.
    queue->UpdateTransforms(); // the first update holds the start frame
    clock->SetElapsed(500);    // 15 of its 30 frames
    test::ExpectGolden("avatar-mid-step", Draw());
}

} // namespace
