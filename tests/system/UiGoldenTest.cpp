// A state screen built from a layout as the player sees it: background, labels, buttons
// normal and hovered, a tooltip shown, at a fixed fake time, against
// tests/golden/ui-screen.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/font/Font.h"
#include "platform/text/Gbk.h"
#include "platform/window/WindowSdl.h"
#include "system/ArcFormat.h"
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
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"

namespace {

class FixedMilliClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 0; }
    uint32_t TickCount() override { return 5000; }
    uint32_t MilliTime() override { return 5000; }
    void Sleep(uint32_t) override {}
};

InputEvent Mouse(uint32_t type, int x, int y) {
    return {type, 0, static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16};
}

TEST(UiGolden, AStateScreenFromItsLayout) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::font::UseFontSystem(nullptr);
    test::ScopedTempDir dir;
    {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        test::AddUIFolders(writer, test::SampleUIFolders(false));
        test::AddSampleLayouts(writer);
        std::vector<makeui::PackedFile> fixtures;
        ASSERT_TRUE(makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/tests/fixtures/ui",
                                        fixtures, error))
            << error;
        for (makeui::PackedFile& file : fixtures) {
            writer.AddData("UI\\" + file.path, std::move(file.data));
        }
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
    }
    CArcFile::StartArc("Datas");
    FixedMilliClock milli;
    plat::SetClockSource(&milli);
    auto* clock = new test::FakeLocalTime;
    clock->time = 5000;
    CKernel kernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);

    plat::UseSdlWindowBackend();
    auto window = std::make_unique<CWindowWnd>();
    window->Initialize();
    auto render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    IDirect3DDevice9* device = render->GetDevice();
    ASSERT_EQ(gfx::RecordOf(device), nullptr) << "expected the OpenGL device";
    auto fonts = std::make_unique<CFontMgr>();
    fonts->SetFactory(new CFontD3DWinFactory);
    fonts->Init();
    auto pictures = std::make_unique<CUIPicMgr>();
    pictures->LoadPics("logindlg\\");
    pictures->LoadPics("tips\\");
    auto ui = std::make_unique<CZorUIMgr>();
    ui->Initialize();

    SetCurrentArc("Datas\\UI.bin");
    ui->OpenStateScreen("logindlg\\UiScreen.xml");
    ClearCurrentArc();
    CCtlBase* ok = ui->FindControl("Ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(ok->GetTip(), nullptr) << "the tooltip layout of Tips\\";
    ok->SetTipText(plat::Gbk("进入游戏"));
    ui->ShowTip(300, 330, ok->GetTip());
    // The pointer rests on Cancel.
    ui->ProcessInput(Mouse(INPUT_MOUSE_MOVE, 470, 298));
    ui->Update();

    ASSERT_TRUE(render->BeginScene());
    render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ui->RenderBackground();
    ui->RenderLayers();
    ui->RenderScreens();
    ui->RenderFade();
    ui->RenderTopScreen();
    render->EndScene();
    test::ExpectGolden("ui-screen", test::ReadFrame(device), test::GoldenMode::Exact);

    ui.reset();
    pictures.reset();
    fonts.reset();
    render->Shutdown();
    render.reset();
    window.reset();
    CArcFile::EndArc();
    plat::SetClockSource(nullptr);
}

} // namespace
