// What a player sees of the lobby dialogs: the pet dialog with a hungry carried pet at the
// bubble's 35th second on the head tab, and a married player's card with both avatars over
// the couple background of their ring (OpenGL device under Xvfb, clocks stopped or stepped
// by hand).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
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
#include "state/dialog/PlayerInformationDlg.h"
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
#include "system/Skeleton.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/state/dialog/DialogFixture.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/WorldProfile.h"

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

// The client's drawing on the sample pack, the local player "Mira"; each test shows one
// dialog frame by frame and compares what is drawn.
class DialogGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        plat::SetClockSource(&stopped);
        plat::font::UseFontSystem(nullptr);
        CArcFile::StartArc((std::string(ZOR_BINARY_DIR) + "/sample/Datas").c_str());
        clock = new test::FakeLocalTime;
        clock->time = 5000;
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_EQ(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the OpenGL device";
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        cache = std::make_unique<CResourceMgr>();
        queue = std::make_unique<CRenderQueue>();
        queue->ReserveBuckets();
        cameras = std::make_unique<CCameraMgr>();
        motions = std::make_unique<CMotionLibrary>();
        pictures = std::make_unique<CUIPicMgr>();
        sound = std::make_unique<CSoundMgr>();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
        config = std::make_unique<CClientConfig>();
        users = std::make_unique<CUserMgr>();
        bag = std::make_unique<CItemBag>();
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        own.storageSlots[0] = 8; // head
        users->AddUser(&own, true, true);
        motions->Load();
        ASSERT_TRUE(LoadDressTable());
        pictures->PreloadCommon();
        ready = true;
    }
    void TearDown() override {
        if (!ready) {
            plat::SetClockSource(nullptr);
            return;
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
    void Frame(CDialogBase& dlg, uint32_t ms) {
        clock->time += ms;
        clock->elapsed = ms;
        stopped.ms += ms;
        dlg.Show();
        cameras->Update();
        ui->Update();
        queue->UpdateTransforms();
    }
    // The first frame and the opening effects.
    void Open(CDialogBase& dlg) {
        Frame(dlg, 16);
        for (int i = 0; i < 30; ++i) {
            Frame(dlg, 50);
        }
    }
    void Draw(const char* golden) {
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
        test::ExpectGolden(golden, test::ReadFrame(render->GetDevice()));
    }

    test::ScopedTempDir dir;
    PetGoldenClock stopped;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CMotionLibrary> motions;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CSoundMgr> sound;
    std::unique_ptr<CZorUIMgr> ui;
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<CUserMgr> users;
    std::unique_ptr<CItemBag> bag;
    bool ready = false;
};

TEST_F(DialogGolden, AHungryCarriedPetAtTheBubblesThirtyFifthSecond) {
    CPlayerInfo* me = users->GetLocalPlayer();
    if (me->pets[0] == nullptr) {
        me->pets[0] = new CPetEntry;
    }
    me->pets[0]->petUid = 70002;
    me->pets[0]->fullness = 20; // hungry
    me->pets[0]->mood = 50;
    std::snprintf(me->pets[0]->petName, sizeof me->pets[0]->petName, "%s", "Tuft");
    me->ShowOwnPet(me->pets[0]);
    CPetInfoDlg dlg;
    Open(dlg);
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
        Frame(dlg, 500);
    }
    Frame(dlg, 100);
    Draw("dlg-pet");
}

TEST_F(DialogGolden, AMarriedCardWithBothAvatarsOnTheFirstMedalPage) {
    // The card names its couple backgrounds in a folder that no folder list of the client
    // loads: loaded here, so that the picture the card picks for the ring shows.
    pictures->LoadPics("Datas\\Item2D\\");
    CPlayerInformationDlg dlg("Kai");
    Open(dlg);
    world::Profile kai;
    kai.name = "Kai";
    kai.partner = "Mira";
    kai.couple = 2;
    kai.level = 30;
    kai.experience = 60000;
    kai.charm = 30;
    kai.mvp = 40;
    kai.wins = 90;
    kai.others = 5;
    kai.losses = 60;
    kai.perfect = 9000;
    kai.good = 4000;
    kai.bad = 300;
    kai.miss = 700;
    kai.danPoints = 500;
    kai.danGrade = 2;
    kai.medals = 0x3005;
    kai.luck = 999;
    kai.background = 200005;
    kai.device = 0;
    world::Profile mira;
    mira.name = "Mira";
    mira.sex = 0;
    mira.partner = "Kai";
    mira.couple = 2;
    mira.level = 27;
    CMsg first = world::ProfileInfo(kai, false);
    first.Clear();
    dlg.OnNetMessage(first);
    CMsg second = world::ProfileInfo(mira, false);
    second.Clear();
    dlg.OnNetMessage(second);
    for (int i = 0; i < 10; ++i) {
        Frame(dlg, 50);
    }
    Draw("dlg-profile-couple");
    // The picture's comparison skips the edges, and little figures are mostly edges: where
    // the two heads were drawn is read back from the preview (its view is 128 units wide,
    // centred on the origin).
    auto* show = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AvatarShow"));
    ASSERT_NE(show, nullptr);
    const RECT& view = show->GetDrawRect();
    const float halfHeight = 64.0f * static_cast<float>(view.bottom - view.top) /
                             static_cast<float>(view.right - view.left);
    const CAvatar* avatars[2] = {show->GetMainModel(), show->GetPairModel()};
    float headX[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(avatars[i], nullptr) << i;
        const Bone* head = avatars[i]->FindBone("Bip01_Head");
        ASSERT_NE(head, nullptr);
        headX[i] = head->world._41();
        EXPECT_LT(std::fabs(head->world._41()), 64.0f) << i;
        EXPECT_LT(std::fabs(head->world._42()), halfHeight) << i;
    }
    EXPECT_GT(std::fabs(headX[0] - headX[1]), 10.0f) << "one avatar stands in the other";
}

} // namespace
} // namespace dlgtest
