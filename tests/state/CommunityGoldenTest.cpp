// What a player sees of the community square with "myhouse" hovered: the scene through the
// square's camera and the six buildings (OpenGL device under Xvfb, every clock stopped).
#include <algorithm>
#include <cstdlib>

#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "character/StageScene.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "sound/SoundMgr.h"
#include "state/community/StateCommunity.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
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
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

namespace commtest {
namespace {

class SquareClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 1000; }
    uint32_t TickCount() override { return 5000; }
    uint32_t MilliTime() override { return 5000; }
    void Sleep(uint32_t) override {}
};

TEST(CommunityGolden, TheSquareWithMyHouseHovered) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    SquareClock stopped;
    plat::SetClockSource(&stopped);
    plat::font::UseFontSystem(nullptr);
    CArcFile::StartArc((std::string(ZOR_BINARY_DIR) + "/sample/Datas").c_str());
    auto* clock = new test::FakeLocalTime;
    clock->time = 5000;
    auto kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
    plat::UseSdlWindowBackend();
    auto window = std::make_unique<CWindowWnd>();
    window->Initialize();
    auto render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
    auto fonts = std::make_unique<CFontMgr>();
    fonts->SetFactory(new CFontD3DWinFactory);
    fonts->Init();
    auto cache = std::make_unique<CResourceMgr>();
    auto queue = std::make_unique<CRenderQueue>();
    queue->ReserveBuckets();
    auto cameras = std::make_unique<CCameraMgr>();
    auto motions = std::make_unique<CMotionLibrary>();
    auto pictures = std::make_unique<CUIPicMgr>();
    auto sound = std::make_unique<CSoundMgr>();
    auto ui = std::make_unique<CZorUIMgr>();
    ui->Initialize();
    auto config = std::make_unique<CClientConfig>();
    auto users = std::make_unique<CUserMgr>();
    auto mail = std::make_unique<CMailBox>();
    auto bag = std::make_unique<CItemBag>();
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        users->AddUser(&own, true, true);
    }
    std::srand(1);
    {
        CStateCommunity state;
        state.PreLoad();
        state.Initialize();
        ASSERT_NE(state.Scene(), nullptr);
        // The light program's frame textures in the sample: six series, 34 pictures.
        std::size_t frames = 0;
        for (const std::vector<uint32_t>& series : state.Scene()->frames) {
            frames += static_cast<std::size_t>(std::count_if(
                series.begin(), series.end(), [](uint32_t h) { return h != 0; }));
        }
        EXPECT_EQ(frames, 34u);
        ui->StopFade();
        state.OnMyHouseHover(0, 0);
        for (int frame = 0; frame < 2; ++frame) {
            cameras->Update();
            state.MainStep();
            ui->Update();
            queue->UpdateTransforms();
        }
        ASSERT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        render->BeginStandInBackbuffer();
        ui->RenderBackground();
        cameras->ApplyViewProjection();
        queue->Render();
        ui->RenderLayers();
        render->EndStandInBackbuffer();
        cameras->ApplyViewProjection();
        render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        ui->RenderScreens();
        ui->RenderTopScreen();
        render->EndScene();
        test::ExpectGolden("community", test::ReadFrame(render->GetDevice()));
        state.Leave();
    }
    bag.reset();
    mail.reset();
    users.reset();
    config.reset();
    ui->Shutdown();
    ui.reset();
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
    plat::SetClockSource(nullptr);
}

} // namespace
} // namespace commtest
