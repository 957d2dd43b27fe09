// Edit boxes as the player sees them at a fixed fake time (caret and composition in their
// "on" half-second), against tests/golden/ui-edit.png: Chinese text with a selection, an
// inline composition, a password, a wrapped multi-line edit with the caret, a chat bubble
// chain of three lines trailing its first.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "2DControl/Control.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabelButton.h"
#include "ZorUIMgr.h"
#include "platform/clock/Clock.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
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
#include "tools/makeui/MaskWriter.h"
#include "tools/makeui/UIPack.h"

namespace {

TEST(EditGolden, EditBoxesWithSelectionCompositionPasswordAndCaret) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::font::UseFontSystem(nullptr);
    test::ScopedTempDir dir;
    // The chat bubble's masks (its pictures are among the sample folders).
    auto addBubbles = [](CArcWriter& writer, std::string& error) {
        std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/UI/bubble2.txt",
                         std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<makeui::FolderSource> bubbles;
        if (!in || !makeui::ParseUISource(text.str(), bubbles, error) || bubbles.empty()) {
            error = "bubble2.txt: " + error;
            return false;
        }
        for (makeui::PackedFile& file : makeui::PackMasks(bubbles[0])) {
            writer.AddData("UI\\" + file.path, std::move(file.data));
        }
        return true;
    };
    // The edits' own folder: a dark field under each, as the sample's screens lay one.
    std::vector<makeui::FolderSource> folders = test::SampleUIFolders(false);
    std::string fieldError;
    ASSERT_TRUE(makeui::ParseUISource("folder edit\npanel EditField.an 448 264 1 0xFF101828\n",
                                      folders, fieldError))
        << fieldError;
    ASSERT_TRUE(test::WriteUiArchive(folders, addBubbles));
    test::UiGoldenScene scene;
    ASSERT_EQ(gfx::RecordOf(scene.device), nullptr) << "expected the OpenGL device";
    auto& ui = scene.ui;
    auto& render = scene.render;
    auto& pictures = scene.pictures;
    test::FakeLocalTime* clock = scene.clock;
    IDirect3DDevice9* device = scene.device;

    pictures->LoadPics("edit\\");
    scene.OpenStateScreen("edit\\EditScreen.xml");
    auto* chinese = dynamic_cast<Ctl2D::CCtlEdit*>(ui->FindControl("Edit-Chinese"));
    auto* compose = dynamic_cast<Ctl2D::CCtlEdit*>(ui->FindControl("Edit-Compose"));
    auto* password = dynamic_cast<Ctl2D::CCtlEdit*>(ui->FindControl("Edit-Password"));
    CCtlBase* panel = ui->FindControl("Panel");
    ASSERT_TRUE(chinese && compose && password && panel);

    chinese->SetFocus();
    chinese->SetText(plat::Gbk("你好，舞会abc"));
    chinese->GetBuffer()->m_ime.m_anchor = 2;
    chinese->GetBuffer()->m_ime.m_caret = 6;
    password->SetFocus();
    password->SetText("secret");
    compose->SetFocus();
    compose->SetText(plat::Gbk("拼音"));
    compose->GetBuffer()->m_ime.m_composition = "pin'yin";

    // A chain of three lines: the later ones trail the first by a third of the gap every
    // 50 ms, in frames of 16 ms on the frame clock until each stands at its gap over the one
    // before it (the first rises slowly the while); the clock then goes back to the edits'
    // time. The newest is drawn first, so the first line stays on top.
    pictures->LoadPics("bubble2\\");
    auto* chat = new Ctl2D::CCtlChatBubble;
    chat->SetFolder("bubble2\\");
    chat->m_chainColour = 0xFF000000u;
    // The rectangle a room gives each dancer's bubble (its height sets the chain's gap).
    RECT bubbleRect{400, 200, 571, 311};
    ASSERT_TRUE(chat->Create(&bubbleRect, panel, false));
    for (const char* line : {"hi!", "大家好，一起跳舞吧", "ok"}) {
        ASSERT_TRUE(chat->ShowMessage(plat::Gbk(line))) << line;
    }
    ASSERT_EQ(chat->ChainCount(), 3);
    const auto settled = [chat] {
        for (int i = 1; i < chat->ChainCount(); ++i) {
            const Ctl2D::CCtlLabelButton* b = chat->Chain(i);
            const Ctl2D::CCtlLabelButton* leader = chat->Chain(i - 1);
            if (std::fabs(b->m_x - leader->m_x) > 2.0f ||
                std::fabs(b->m_y - (leader->m_y - b->FollowGap())) > 2.0f) {
                return false;
            }
        }
        return true;
    };
    for (uint32_t waited = 0; !settled(); waited += 16) {
        ASSERT_LT(waited, 5000u) << "the chain never settled";
        clock->time += 16;
        chat->Update();
    }
    clock->time = 5000;

    auto* lines = new Ctl2D::CCtlEdit;
    lines->SetLimitText(200);
    lines->SetSingleLine(false);
    RECT rect{320, 20, 520, 120};
    ASSERT_TRUE(lines->Create("EditField.an", &rect, panel));
    lines->SetTextColor(0xFFFFFFFFu);
    lines->SetFocus();
    lines->SetText(plat::Gbk(
        "The quick brown fox jumps over the lazy dog, 中文换行测试，一二三四五六七八九十\r\nend"));
    ui->Update();

    // One edit holds the focus at a time: the composing one is drawn again last with it.
    const test::Picture shown = test::Shot(device, [&] {
        lines->SetFocus(); // as the frame begins: the lines hold the focus
        EXPECT_TRUE(render->BeginScene());
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        compose->SetVisible(false);
        ui->RenderBackground();
        ui->RenderLayers();
        ui->RenderScreens();
        compose->SetVisible(true);
        compose->SetFocus();
        ui->SetProjection(0);
        compose->Render(panel);
        ui->RenderFade();
        ui->RenderTopScreen();
        render->EndScene();
    });
    test::ExpectGolden("ui-edit", shown, test::GoldenMode::Exact);

}

} // namespace
