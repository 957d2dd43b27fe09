// The notice line and a kind-4 banner as the player sees them: the real font, the sample's
// banner pictures and the OpenGL device, against tests/golden/banner-notice.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZorUIMgr.h"
#include "data/Banner.h"
#include "data/BulletinBoard.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"

namespace {

// Draws one notice and one kind-4 banner at a fixed moment of a fake clock and compares the top of
// the screen with a stored picture. The window and renderer come first, then pictures, fonts, the
// UI manager and the kernel, and last the two objects being drawn. The banner gets its content
// from a network message, the notice directly through SetText.
TEST(BannerGolden, AKindFourBannerUnderTheNoticeLine) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    // Drops a fake font system that another test in the same process may have installed.
    plat::font::UseFontSystem(nullptr);
    test::ScopedTempDir dir;
    test::WriteEmptyArchive();
    CArcFile::StartArc("Datas");
    plat::UseSdlWindowBackend();
    auto window = std::make_unique<CWindowWnd>();
    window->Initialize();
    auto render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    IDirect3DDevice9* device = render->GetDevice();
    // Only the recording null device has a record, so null here means real pixels can be drawn.
    ASSERT_EQ(gfx::RecordOf(device), nullptr) << "expected the OpenGL device";
    auto pictures = std::make_unique<CUIPicMgr>();
    SetCurrentArc("Datas\\UI.bin");
    pictures->LoadPics("Item2D_Pack\\");
    auto fonts = std::make_unique<CFontMgr>();
    fonts->SetFactory(new CFontD3DWinFactory);
    fonts->Init();
    auto ui = std::make_unique<CZorUIMgr>();
    ui->Initialize();
    auto* clock = new test::FakeLocalTime;
    auto kernel =
        std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);

    auto board = std::make_unique<CBulletinBoard>();
    board->Initialize();
    auto banner = std::make_unique<CBanner>();
    banner->Initialize();
    board->SetText(plat::Gbk("系统公告：今晚八点维护 Maintenance at eight"));
    CMsg msg;
    msg.ID(2055);
    // Field order: result, kind, sender, target, text. The fields after the result are sent only
    // with result 0.
    msg << int32_t{0} << int32_t{4} << "Kai"
        << "Mira" << plat::Gbk("晚上八点见！");
    msg.Clear();
    banner->OnNetMessage(msg);
    ASSERT_TRUE(banner->IsActive());
    // 6 s in: the notice is 300 px in, the banner's text has entered 300 px.
    clock->time += 6000;

    const test::Picture shown = test::Shot(device, [&] {
        EXPECT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF305070, 1.0f, 0);
        ui->SetProjection(0);
        board->Render();
        banner->Render();
        render->EndScene();
    });
    // The current archive is global state; drawing must leave it as it was set before the pictures
    // were loaded.
    EXPECT_EQ(GetCurrentArc(), "Datas\\UI.bin");
    test::ExpectGolden("banner-notice", test::Crop(shown, 0, 0, 800, 112),
                       test::GoldenMode::Exact);

    // Released in reverse order of construction: whatever drew with the renderer goes before it,
    // and the window goes after it.
    banner.reset();
    board.reset();
    kernel.reset();
    ui.reset();
    fonts.reset();
    pictures.reset();
    render->Shutdown();
    render.reset();
    window.reset();
    CArcFile::EndArc();
}

} // namespace
