// What a player sees of the pet dialog: a hungry carried pet at the bubble's 35th second,
// the head tab with its items (OpenGL device under Xvfb, clocks stopped or stepped by hand).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/ItemBag.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "sound/SoundMgr.h"
#include "state/dialog/PetInfoDlg.h"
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
#include "tests/state/dialog/DialogFixture.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

namespace dlgtest {
namespace {

class PetGoldenClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 1000; }
    uint32_t TickCount() override { return ms; }
    uint32_t MilliTime() override { return ms; }
    void Sleep(uint32_t) override {}
    uint32_t ms = 5000; // stepped by hand
};

TEST(DialogGolden, AHungryCarriedPetAtTheBubblesThirtyFifthSecond) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    PetGoldenClock stopped;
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
    auto bag = std::make_unique<CItemBag>();
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        own.storageSlots[0] = 8; // head
        users->AddUser(&own, true, true);
    }
    CPlayerInfo* me = users->GetLocalPlayer();
    if (me->pets[0] == nullptr) {
        me->pets[0] = new CPetEntry;
    }
    me->pets[0]->petUid = 70002;
    me->pets[0]->fullness = 20; // hungry
    me->pets[0]->mood = 50;
    std::snprintf(me->pets[0]->petName, sizeof me->pets[0]->petName, "%s", "Tuft");
    me->ShowOwnPet(me->pets[0]);
    motions->Load();
    ASSERT_TRUE(LoadDressTable());
    pictures->PreloadCommon();
    {
        CPetInfoDlg dlg;
        auto frame = [&](uint32_t ms) {
            clock->time += ms;
            clock->elapsed = ms;
            stopped.ms += ms;
            dlg.Show();
            cameras->Update();
            ui->Update();
            queue->UpdateTransforms();
        };
        frame(16);
        for (int i = 0; i < 30; ++i) { // the opening effects end
            frame(50);
        }
        Bytes storage;
        storage.U32(2);
        storage.U16(1100).U32(1040000).U16(1).U8(0).Str("2027-05-01").U8(1).Str("Bell").U16(1);
        storage.U16(1101).U32(1040000).U16(1).U8(1).Str("2026-01-01").U8(1).Str("Cap").U16(1);
        CMsg items = MsgOf(11015, storage.b);
        items.Clear();
        dlg.OnNetMessage(items);
        Bytes pets;
        pets.U8(1).U32(70002).Str("Tuft").U32(1000000).U8(1).U8(12).U32(3100);
        pets.U16(20).U16(50).U16(40).U16(1100).U16(0).U16(0).U8(0).Str("2099-01-01");
        CMsg list = MsgOf(11011, pets.b);
        list.Clear();
        dlg.OnNetMessage(list);
        // To the bubble's 35th second, counted from the dialog's set-up.
        for (int i = 0; i < 70; ++i) {
            frame(500);
        }
        frame(100);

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
        test::ExpectGolden("dlg-pet", test::ReadFrame(render->GetDevice()));
    }
    bag.reset();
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
} // namespace dlgtest
