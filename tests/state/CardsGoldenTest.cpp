// What a player sees of the card machine once a pattern-0 game has stopped and the banners
// are up (OpenGL device under Xvfb, the sample archive, clocks stepped by the test only).
#include <cstdlib>

#include "ZorUIMgr.h"
#include "data/MailBox.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/clock/Clock.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "sound/SoundMgr.h"
#include "state/community/CardTables.h"
#include "state/community/GamingDlg.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

namespace commtest {
namespace {

class CardsClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 1000; }
    uint32_t TickCount() override { return ms; }
    uint32_t MilliTime() override { return ms; }
    void Sleep(uint32_t) override {}
    uint32_t ms = 5000;
};

// A seed whose first rand() picks a pattern-0 entry of the first prize table.
unsigned PatternZeroSeed() {
    const auto& table = cards::PrizeTable(0);
    unsigned seed = 1;
    for (;; ++seed) {
        std::srand(seed);
        if (table[static_cast<std::size_t>(std::rand()) % table.size()].pattern == 0) {
            return seed;
        }
    }
}

TEST(CardsGolden, APatternZeroGameStoppedWithTheBannersUp) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    CardsClock milli;
    plat::SetClockSource(&milli);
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
    auto pictures = std::make_unique<CUIPicMgr>();
    auto sound = std::make_unique<CSoundMgr>();
    auto ui = std::make_unique<CZorUIMgr>();
    ui->Initialize();
    auto users = std::make_unique<CUserMgr>();
    auto mail = std::make_unique<CMailBox>();
    {
        CPlayerInfo own;
        std::snprintf(own.name, sizeof own.name, "%s", "Mira");
        own.yPoints = 3;
        users->AddUser(&own, true, true);
    }
    SetCurrentArc("Datas\\UI.bin");
    pictures->LoadPics("GamingDlg\\");
    {
        auto dlg = std::make_unique<CGamingDlg>();
        const auto frame = [&] {
            clock->time += CGamingDlg::kStepMs;
            clock->elapsed = CGamingDlg::kStepMs;
            milli.ms += CGamingDlg::kStepMs;
            dlg->Show();
            ui->Update();
        };
        for (int i = 0; i < 10; ++i) {
            frame();
        }
        dlg->OnLeverPress();
        dlg->OnLeverRelease();
        for (int i = 0; i < 30; ++i) {
            frame();
        }
        std::srand(PatternZeroSeed());
        CMsg reply;
        reply.ID(3501) << int32_t{0} << uint32_t{1425} << "Ring" << uint8_t{0};
        dlg->OnNetMessage(reply);
        for (int i = 0; i < 400 && dlg->Running(); ++i) {
            frame();
        }
        ASSERT_FALSE(dlg->Running());
        ASSERT_EQ(dlg->Pattern(), 0);
        Ctl2D::CCtlBase* banner = g_pZorUIMgr->FindControl("BinGo-Left");
        ASSERT_NE(banner, nullptr);
        for (int i = 0; i < 100 && !banner->IsShown(); ++i) {
            frame();
        }
        ASSERT_TRUE(banner->IsShown());
        ASSERT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ui->RenderBackground();
        ui->RenderLayers();
        ui->RenderScreens();
        ui->RenderTopScreen();
        render->EndScene();
        test::ExpectGolden("cards-prize", test::ReadFrame(render->GetDevice()));
        ui->CloseMessageBox();
    }
    mail.reset();
    users.reset();
    ui->Shutdown();
    ui.reset();
    sound.reset();
    pictures.reset();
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
