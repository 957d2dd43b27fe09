/*
 * Stands up the client's services in the constructor, draws frames with them and takes them down
 * in the destructor. The clock source and the open archives belong to the process, not to the
 * object, so one client has to be gone before the next is made. A picture goes from Shot through
 * DrawSceneFrame, which needs a client built with scene true.
 */
#include "tests/support/SampleClient.h"

#include <string>

#include <gtest/gtest.h>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "sound/SoundMgr.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/ScreenSource.h"

namespace test {

SampleClient::SampleClient(bool scene, FakeNormalTimer* serverClock) {
    plat::SetClockSource(&stopped);
    plat::font::UseFontSystem(nullptr);
    CArcFile::StartArc((std::string(ZOR_BINARY_DIR) + "/sample/Datas").c_str());
    clock = new FakeLocalTime;
    clock->time = 5000;
    // The kernel takes the services made with new; clock stays a plain pointer for the tests to
    // step and is good only while the kernel lives.
    kernel = std::make_unique<CKernel>(serverClock != nullptr ? serverClock : new FakeNormalTimer,
                                       clock, new FakeNetHandler);
    plat::UseSdlWindowBackend();
    window = std::make_unique<CWindowWnd>();
    window->Initialize();
    render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    fonts = std::make_unique<CFontMgr>();
    fonts->SetFactory(new CFontD3DWinFactory);
    fonts->Init();
    if (scene) {
        cache = std::make_unique<CResourceMgr>();
        queue = std::make_unique<CRenderQueue>();
        queue->ReserveBuckets();
        cameras = std::make_unique<CCameraMgr>();
        motions = std::make_unique<CMotionLibrary>();
    }
    pictures = std::make_unique<CUIPicMgr>();
    sound = std::make_unique<CSoundMgr>();
    ui = std::make_unique<CZorUIMgr>();
    ui->Initialize();
}

SampleClient::~SampleClient() {
    // Shutdown runs while the pictures, the sound, the fonts and the device still exist.
    ui->Shutdown();
    ui.reset();
    // Item previews load the shop bodies once per process; they go with these resources.
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
    sound.reset();
    pictures.reset();
    motions.reset();
    cameras.reset();
    queue.reset();
    cache.reset();
    fonts.reset();
    render->Shutdown();
    render.reset();
    window.reset();
    kernel.reset();
    CArcFile::EndArc();
    // The clock source points at a member, so it is unset before that member is destroyed.
    plat::SetClockSource(nullptr);
}

bool SampleClient::OpenGl() const {
    return gfx::RecordOf(render->GetDevice()) == nullptr;
}

Picture SampleClient::Shot() {
    // A scene that cannot begin is reported as a test failure here, without stopping the test.
    return test::Shot(render->GetDevice(), [this] { EXPECT_TRUE(DrawSceneFrame()); });
}

bool SampleClient::DrawSceneFrame() {
    if (!render->BeginScene()) {
        return false;
    }
    render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    render->BeginStandInBackbuffer();
    ui->RenderBackground();
    cameras->ApplyViewProjection();
    queue->Render();
    ui->RenderLayers();
    render->EndStandInBackbuffer();
    cameras->ApplyViewProjection();
    // Only the depth is cleared: the colours of the scene stay, and its depths cannot hide the
    // screens drawn next.
    render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ui->RenderScreens();
    ui->RenderTopScreen();
    render->EndScene();
    return true;
}

} // namespace test
