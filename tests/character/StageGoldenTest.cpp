// Stage 0 of the sample archive on the OpenGL device: the scenery, the waving sign and the
// turning signboard at their first frames, lit by the stage's own light, from one camera.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gfx/D3d9.h"
#include "platform/window/WindowSdl.h"
#include "system/WindowWnd.h"
#include "tests/character/StageFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"

namespace {

// Draws the sample's stage 0 once on a real device and compares the picture with the stored golden
// image "stage-0". It builds by hand the services that the scene needs instead of using StageTest,
// whose SetUp insists on the recording device. The scene is updated first, then the transforms,
// and only then is the frame drawn, so the picture shows the motions' first pose.
TEST(StageGolden, StageZeroWithItsSigns) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    ClearCurrentArc();
    plat::UseSdlWindowBackend();
    auto window = std::make_unique<CWindowWnd>();
    window->Initialize();
    auto render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    // A device with a record is the null one, which would give no picture to compare.
    ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
    auto* clock = new test::FakeLocalTime;
    auto kernel =
        std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
    auto cache = std::make_unique<CResourceMgr>();
    auto queue = std::make_unique<CRenderQueue>();
    queue->ReserveBuckets();
    CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
    {
        CStageScene scene(0);
        ASSERT_EQ(scene.nodes.size(), 2u);
        queue->GetRoot()->AddChild(scene.root);
        // The first frame of each motion: a new clip does not advance on its first update.
        clock->Update();
        scene.Update();
        queue->UpdateTransforms();
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(10, 45, -105), at(5, 14, 15), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // A 45 degree field of view at a 4:3 aspect, with depths from 1 to 1000.
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 1000.0f);
        test::ExpectGolden("stage-0", test::Shot(render->GetDevice(), [&] {
                               EXPECT_TRUE(render->BeginScene());
                               render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101820u,
                                             1.0f, 0);
                               render->SetViewMatrix(&view);
                               render->SetProjectionMatrix(&projection);
                               render->EnableLighting();
                               render->SetAmbient(0x50, 0x50, 0x50);
                               queue->Render();
                               // The scene's own drawing comes after the queue's, within the same
                               // BeginScene and EndScene pair.
                               scene.Render();
                               render->EndScene();
                           }));
        queue->GetRoot()->RemoveChild(scene.root);
    }
    CArcFile::EndArc();
    // Services go in the reverse of the order they were made, and the render system is shut down
    // only after the kernel has gone and while the window still exists.
    queue.reset();
    cache.reset();
    kernel.reset();
    render->Shutdown();
    render.reset();
    window.reset();
}

} // namespace
