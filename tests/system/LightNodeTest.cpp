// Light nodes through the render queue onto the recording null device.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/D3d9.h"
#include "system/LightNode.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "tests/support/TempDir.h"

namespace {

// Gives each test its own device and render queue, with the queue deleted before the device it
// draws on is shut down.
class LightNodeTest : public testing::Test {
protected:
    void SetUp() override {
        // A call on the class rather than on the object, made before the device exists and again
        // after it is gone, so that nothing remembered there passes between tests.
        CRenderSysD3D::ForgetDirectStretch();
        render = new CRenderSysD3D;
        render->Initialize();
        device = render->GetDevice();
        queue = new CRenderQueue;
    }
    void TearDown() override {
        delete queue;
        render->Shutdown();
        delete render;
        CRenderSysD3D::ForgetDirectStretch();
    }

    // Hangs a new light under the root; the caller gets the pointer just to adjust it. The red
    // value serves as a tag that shows which light ended up in which device slot.
    CLightNode* AddLight(int32_t kind, D3DXVECTOR3 direction, float red) {
        auto* light = new CLightNode;
        light->kind = kind;
        light->direction = direction;
        light->diffuse = D3DCOLORVALUE{red, 0.5f, 0.5f, 1};
        light->directionChanged = 1;
        queue->GetRoot()->AddChild(light);
        return light;
    }

    bool Enabled(uint32_t index) {
        // Starts as false, so a query that leaves it untouched reads as off.
        bool on = false;
        device->GetLightEnable(index, &on);
        return on;
    }

    test::ScopedTempDir dir;
    CRenderSysD3D* render = nullptr;
    IDirect3DDevice9* device = nullptr;
    CRenderQueue* queue = nullptr;
};

TEST_F(LightNodeTest, ThreeLightsTurnOnZeroToTwoAndTheRestOff) {
    // Children are collected newest first: the point light becomes device light 0.
    AddLight(1, D3DXVECTOR3(-1, -1, 1), 0.7f);
    AddLight(2, D3DXVECTOR3(0, -1, 0), 0.6f);
    AddLight(3, D3DXVECTOR3(0, 0, 1), 0.5f);
    CLightNode* off = AddLight(1, D3DXVECTOR3(0, 0, 1), 0.4f);
    // As the newest child it would take slot 0 if it were collected, and every expected index
    // below would shift by one.
    off->visible = false; // disabled: not collected
    queue->UpdateTransforms();
    queue->Render();
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Enabled(i), i < 3) << "light " << i;
    }
    // Added as directional 0.7, spot 0.6 and point 0.5, the lights come out in reverse, so slot 2
    // holds the first one. The table also fixes the kinds: 1 is directional, 2 spot and 3 point.
    const struct {
        uint32_t index;
        D3DLIGHTTYPE type;
        float red;
    } cases[] = {{0, D3DLIGHT_POINT, 0.5f}, {1, D3DLIGHT_SPOT, 0.6f}, {2, D3DLIGHT_DIRECTIONAL, 0.7f}};
    for (const auto& c : cases) {
        D3DLIGHT9 light{};
        ASSERT_EQ(device->GetLight(c.index, &light), D3D_OK);
        EXPECT_EQ(light.Type, c.type) << c.index;
        EXPECT_FLOAT_EQ(light.Diffuse.r, c.red) << c.index;
        EXPECT_FLOAT_EQ(light.Position.x, 0.0f) << c.index;
    }
    D3DLIGHT9 directional{};
    device->GetLight(2, &directional);
    EXPECT_FLOAT_EQ(directional.Direction.x, -1.0f);
    EXPECT_FLOAT_EQ(directional.Direction.z, 1.0f);

    // With none enabled, every device light goes off.
    queue->DeleteAllNodes();
    // Slots 0 to 2 were on after the first pass, so this shows that Render switches them off and
    // not merely that they start off.
    queue->Render();
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_FALSE(Enabled(i)) << "light " << i;
    }
}

TEST_F(LightNodeTest, TheWorldDirectionFollowsTheParentsRotation) {
    auto* parent = new CSceneNode;
    queue->GetRoot()->AddChild(parent);
    auto* light = new CLightNode;
    light->direction = D3DXVECTOR3(1, 0, 0);
    parent->AddChild(light);
    parent->SetRotationYawPitchRoll(0, static_cast<float>(M_PI / 2), 0); // a quarter about y
    // The world direction is read only after this pass, which carries the parent's rotation down
    // to the light.
    queue->UpdateTransforms();
    EXPECT_NEAR(light->worldDirection.x, 0.0f, 1e-5);
    // A quarter turn about y takes +x to +z or -z depending on the sense of rotation; the absolute
    // value accepts both.
    EXPECT_NEAR(std::fabs(light->worldDirection.z), 1.0f, 1e-5);
    // The device is given the direction as set.
    EXPECT_FLOAT_EQ(light->GetRenderLight().direction.x, 1.0f);
}

} // namespace
