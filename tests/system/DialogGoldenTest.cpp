// The message box and the quit box as the player sees them: the sample pack's layouts and
// pictures on the OpenGL device, over a state screen, after their opening effects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/NoticeBoxDlg.h"
#include "2DControl/QuitDlg.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

// A state screen under the boxes: the login panel and a caption.
constexpr const char* kStateLayout =
    "<Screen><Window x=\"250\" y=\"60\" background=\"LoginPanel.an\"/>"
    "<Label x=\"0\" y=\"560\" w=\"800\" h=\"30\" color=\"ffffffff\" labeltext=\"Lobby\"/></Screen>";

// Builds a fresh archive and the whole drawing stack for each test, so no box or clock state
// carries over from one picture to the next.
class DialogGolden : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here still runs TearDown, with the pointers below unset.
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        plat::font::UseFontSystem(nullptr);
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        test::AddUIFolders(writer, test::SampleUIFolders(false));
        test::AddSampleLayouts(writer);
        // Added before Write so that it lands in the archive; OpenStateScreen later asks for it
        // without the UI prefix, because UI.bin is the current archive by then.
        writer.AddData("UI\\logindlg\\GoldenState.xml", kStateLayout);
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");

        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("logindlg\\");
        world = std::make_unique<test::ControlWorld>();
        SetCurrentArc("Datas\\UI.bin");
        world->ui.OpenStateScreen("logindlg\\GoldenState.xml");
    }
    // Releases things in the reverse of the order SetUp made them, and closes the archive last.
    // The check on render covers a SetUp that ended early.
    void TearDown() override {
        world.reset();
        pictures.reset();
        fonts.reset();
        if (render) {
            render->Shutdown();
        }
        render.reset();
        window.reset();
        ClearCurrentArc();
        SetCurrentUIFolder("");
        CArcFile::EndArc();
    }
    // Advances time in 20 ms steps with one UI update each, so 400 gives twenty updates. A length
    // that is no multiple of 20 is rounded up: 50 runs three steps, 60 ms.
    void Frames(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 20) {
            world->Advance(20);
            // Copies the time across so that both fake clocks agree before the update reads them.
            world->milli.ms = world->clock->time;
            world->ui.Update();
        }
    }
    // Draws one frame over a fixed clear colour. The order matters: the fade covers the screens,
    // and the top screen is drawn after it.
    test::Picture Draw() {
        return test::Shot(render->GetDevice(), [this] {
            EXPECT_TRUE(render->BeginScene());
            render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
            world->ui.RenderScreens();
            world->ui.RenderFade();
            world->ui.RenderTopScreen();
            render->EndScene();
        });
    }

    // Declared first and so destroyed last, after the members below.
    test::ScopedTempDir dir;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<test::ControlWorld> world;
};

TEST_F(DialogGolden, TheLostConnectionBox) {
    world->ui.MessageBox(1, false);
    world->ui.SetMessageText(plat::Gbk("与服务器连接中断!"));
    Frames(400);
    test::ExpectGolden("ui-message-box", Draw(), test::GoldenMode::Exact);
}

TEST_F(DialogGolden, TheQuitBox) {
    // A local, so it is destroyed before TearDown releases the world it was shown in.
    CQuitDlg quit;
    quit.Show();
    Frames(100);
    test::ExpectGolden("ui-quit-box", Draw(), test::GoldenMode::Exact);
}

} // namespace
