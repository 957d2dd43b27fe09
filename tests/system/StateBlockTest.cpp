// Drawables' render states and recorded state blocks around a device reset.
#include <gtest/gtest.h>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "tests/support/TempDir.h"

namespace {

// Applies the states a new CRenderable starts with, and draws nothing.
class StateDrawable : public CRenderable {
public:
    void Render() override { ApplyRenderStates(); }
};

// Records a block that turns culling off; counts how often it was asked.
class CullOffRecorder : public IStateBlockRecorder {
public:
    void RecordStateBlock(CRenderStateBlockD3D* block) override {
        ++recorded;
        // Between BeginBlock and EndBlock the device records state calls into the block and
        // doesn't carry them out.
        block->BeginBlock();
        g_pRenderSysD3D->SetCullMode(CULL_NONE);
        block->EndBlock();
    }
    int recorded = 0;
};

class StateBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        render = new CRenderSysD3D;
        render->Initialize();
        device = render->GetDevice();
    }
    void TearDown() override {
        render->Shutdown();
        delete render;
    }
    // Asks the device itself, so the tests see what really arrived there and not what the render
    // system believes it has set.
    uint32_t State(D3DRENDERSTATETYPE state) {
        uint32_t value = 0;
        device->GetRenderState(state, &value);
        return value;
    }
    // Takes the device through a loss and back. The loss has to come before SwapBuffers, and
    // BeginScene must succeed again afterwards. A failed ASSERT_TRUE leaves only this helper; the
    // calling test goes on.
    void Reset() {
        gfx::LoseDevice(device);
        render->SwapBuffers();
        ASSERT_TRUE(render->BeginScene());
        render->EndScene();
    }

    test::ScopedTempDir dir;
    CRenderSysD3D* render = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(StateBlocks, AFreshDrawableDrawsOpaqueDepthTestedLitAndCulled) {
    // Everything the other way round first.
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_ONE);
    render->SetDepthBias(5);
    render->SetDepthState(false, false);
    render->SetLighting(false);
    render->SetAlphaTest(CMP_GREATER, 9);
    render->SetCullMode(CULL_NONE);
    StateDrawable d;
    d.Render();
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);
    // Direct3D keeps the depth bias as the bits of a float, and 0.0f is all zero bits, so it can
    // be compared with 0.
    EXPECT_EQ(State(D3DRS_DEPTHBIAS), 0u);
    EXPECT_EQ(State(D3DRS_ZENABLE), uint32_t{D3DZB_TRUE});
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(State(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(State(D3DRS_CULLMODE), uint32_t{D3DCULL_CCW});
}

TEST_F(StateBlocks, TheDefaultBlockIsRecordedAgainByTheResetAndRestoresTheDefaults) {
    Reset();
    CRenderStateBlockD3D* defaults = g_pRenderStateBatchMgr->GetDefaultBlock();
    ASSERT_TRUE(defaults->IsRecorded());
    render->SetCullMode(CULL_NONE);
    render->SetLighting(false);
    // Set on the device directly, to show that the default block also covers texture stage and
    // sampler states.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    defaults->Apply();
    EXPECT_EQ(State(D3DRS_CULLMODE), uint32_t{D3DCULL_CCW});
    EXPECT_EQ(State(D3DRS_LIGHTING), 1u);
    uint32_t value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, uint32_t{D3DTOP_MODULATE});
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, uint32_t{D3DTADDRESS_WRAP});
}

TEST_F(StateBlocks, RecordersRunAfterAResetAndDeletedBlocksAreForgotten) {
    CullOffRecorder recorder;
    CRenderStateBlockD3D* kept = g_pRenderStateBatchMgr->CreateBlock(0, &recorder);
    CRenderStateBlockD3D* gone = g_pRenderStateBatchMgr->CreateBlock(0, &recorder);
    // Creating a block doesn't record it, so the first recording is made by hand.
    recorder.RecordStateBlock(kept);
    delete gone;
    // The deleted pointer serves only as a key for the lookup and is never followed.
    EXPECT_FALSE(g_pRenderStateBatchMgr->HasBlock(gone));
    // Cleared so that only the calls made by the reset are counted.
    recorder.recorded = 0;
    Reset();
    EXPECT_EQ(recorder.recorded, 1) << "only the block still alive";
    // Differs from the recorded CULL_NONE, so the value read below can only come from Apply.
    render->SetCullMode(CULL_CCW);
    kept->Apply();
    EXPECT_EQ(State(D3DRS_CULLMODE), uint32_t{D3DCULL_NONE});
    delete kept;
}

TEST_F(StateBlocks, ABlockWithoutItsDeviceBlockIsNeitherAppliedNorCaptured) {
    CullOffRecorder recorder;
    CRenderStateBlockD3D* block = g_pRenderStateBatchMgr->CreateBlock(0, &recorder);
    EXPECT_FALSE(block->IsRecorded());
    // The recorder would set CULL_NONE, so CULL_CW still being there proves that Apply did
    // nothing.
    render->SetCullMode(CULL_CW);
    EXPECT_NO_THROW(block->Capture());
    EXPECT_NO_THROW(block->Apply());
    EXPECT_EQ(State(D3DRS_CULLMODE), uint32_t{D3DCULL_CW});
    recorder.RecordStateBlock(block);
    // Called directly, without losing the device, to check that this call alone drops the
    // recording.
    g_pRenderStateBatchMgr->OnLostDevice();
    EXPECT_FALSE(block->IsRecorded());
    EXPECT_NO_THROW(block->Apply());
    delete block;
}

TEST_F(StateBlocks, CapturingIntoTheDefaultBlockBringsThoseStatesBack) {
    // The 2-D list's model drawing: capture now, draw with other states, apply.
    render->SetCullMode(CULL_NONE);
    render->SetAlphaTest(CMP_GREATER, 0x40);
    CRenderStateBlockD3D* defaults = g_pRenderStateBatchMgr->GetDefaultBlock();
    // Capture overwrites the block's stored values with the device's current ones. From here on
    // the default block holds CULL_NONE and the 0x40 alpha test, not the defaults it was recorded
    // with.
    defaults->Capture();
    render->SetCullMode(CULL_CW);
    render->SetAlphaTest(CMP_ALWAYS, 0);
    defaults->Apply();
    EXPECT_EQ(State(D3DRS_CULLMODE), uint32_t{D3DCULL_NONE});
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(State(D3DRS_ALPHAREF), 0x40u);
}

} // namespace
