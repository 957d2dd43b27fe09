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
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"
#include "tests/system/UiGoldenScene.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"

namespace {

// Packs the position into one value, x in the low 16 bits and y in the high 16: (470, 298) becomes
// 0x012A01D6. Both must lie in 0 to 65535, as a negative x would overwrite the y half.
InputEvent Mouse(uint32_t type, int x, int y) {
    return {type, 0, static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16};
}

TEST(UiGolden, AStateScreenFromItsLayout) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::font::UseFontSystem(nullptr);
    // Declared before the scene so that it is destroyed after it: the scene's destructor still has
    // to close the archive.
    test::ScopedTempDir dir;
    ASSERT_TRUE(test::WriteUiArchive(test::SampleUIFolders(false)));
    test::UiGoldenScene scene;
    // RecordOf gives null for the OpenGL device. The comparison needs real pixels, so any other
    // device ends the test here.
    ASSERT_EQ(gfx::RecordOf(scene.device), nullptr) << "expected the OpenGL device";
    auto& ui = scene.ui;
    auto& render = scene.render;
    auto& pictures = scene.pictures;
    IDirect3DDevice9* device = scene.device;
    // The scene only creates the picture manager, so each test loads the folders its layout draws
    // from.
    pictures->LoadPics("logindlg\\");
    pictures->LoadPics("tips\\");

    scene.OpenStateScreen("logindlg\\UiScreen.xml");
    CCtlBase* ok = ui->FindControl("Ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(ok->GetTip(), nullptr) << "the tooltip layout of Tips\\";
    ok->SetTipText(plat::Gbk("进入游戏"));
    // Shows the tip of Ok directly, without hovering, so one picture can hold this tip and the
    // hovered Cancel together.
    ui->ShowTip(300, 330, ok->GetTip());
    // The pointer rests on Cancel.
    ui->ProcessInput(Mouse(INPUT_MOUSE_MOVE, 470, 298));
    ui->Update();

    // The passes run from back to front, each drawing over the one before, so their order is part
    // of the expected picture.
    const test::Picture shown = test::Shot(device, [&] {
        EXPECT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ui->RenderBackground();
        ui->RenderLayers();
        ui->RenderScreens();
        ui->RenderFade();
        ui->RenderTopScreen();
        render->EndScene();
    });
    test::ExpectGolden("ui-screen", shown, test::GoldenMode::Exact);

}

} // namespace
