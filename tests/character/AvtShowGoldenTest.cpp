// The avatar preview showing the sample male avatar on the OpenGL device under a virtual
// display: dressed in his default outfit, seen whole, turned a little as a drag would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"

namespace {

TEST(AvtShowGolden, TheSampleAvatarSeenWhole) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    ClearCurrentArc();
    CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
    CClientConfig config;
    plat::UseSdlWindowBackend();
    CWindowWnd window;
    window.Initialize();
    CRenderSysD3D render;
    render.Initialize();
    ASSERT_EQ(gfx::RecordOf(render.GetDevice()), nullptr) << "expected the OpenGL device";
    {
        auto* clock = new test::FakeLocalTime;
        clock->time = 5000;
        CKernel kernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        CResourceMgr cache;
        CCameraMgr cameras;
        CFontMgr fonts;
        fonts.SetFactory(new CFontD3DWinFactory);
        fonts.Init();
        CZorUIMgr ui;
        ui.Initialize();
        ui.SetProjection(0);
        ASSERT_TRUE(LoadDressTable());

        CPlayerInfo male;
        male.sex = 1;
        male.skinTone = 2;
        for (int i = 0; i < CAvatar::kSlotCount; ++i) {
            male.partIds[i] = kEmptyItem;
            male.equippedItems[i] = i < 6 ? 900001 + i : kEmptyItem;
        }
        SetCurrentArc("Datas\\avatar.bin");
        Ctl2D::CCtlAvtShow preview;
        const RECT r{250, 50, 550, 550};
        ASSERT_TRUE(preview.Create(nullptr, &r, nullptr));
        preview.SetModel(CAvatar::CreateFromPlayer(&male), true);
        ASSERT_NE(preview.GetMainModel(), nullptr);
        // The sample figure is about 16 units tall: the free camera frames it whole.
        preview.SetState(1);
        preview.SetOffset(0.0f, 150.0f, 0.0f);
        preview.m_freeScale = 5.0f;
        preview.m_yaw = 20.0f;
        preview.m_pitch = -10.0f;
        preview.OnFrame();

        ASSERT_TRUE(render.BeginScene());
        render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
        preview.Render(nullptr);
        render.EndScene();
        test::ExpectGolden("avtshow-sample-avatar", test::ReadFrame(render.GetDevice()));
        Ctl2D::CCtlAvtShow::ReleaseHierarchy();
        GetDressTable().Clear();
    }
    render.Shutdown();
    CArcFile::EndArc();
}

} // namespace
