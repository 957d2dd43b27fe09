// The lists test screen as the player sees it: a report list with a selected row, a text
// list of mixed Chinese and ASCII chat with expressions, a tab control, number labels, a
// progress bar, both scroll bars and a slider, at a fixed fake time with no animation
// running, against tests/golden/ui-lists.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTextList.h"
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
#include "tools/makeui/UIPack.h"

#include <fstream>
#include <sstream>

using namespace Ctl2D;

namespace {

// Adds the folders of lists.txt to the sample ones, as ParseUISource appends to the vector it is
// given. Passing true keeps the expressions folder, which the chat lines need.
std::vector<makeui::FolderSource> ListsFolders() {
    std::vector<makeui::FolderSource> folders = test::SampleUIFolders(true);
    std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/tests/fixtures/ui/lists/lists.txt",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // The stream is tested first: if the file could not be opened, parsing is skipped and the test
    // is marked failed, with an empty error text.
    EXPECT_TRUE(in && makeui::ParseUISource(text.str(), folders, error)) << error;
    return folders;
}

TEST(UiListsGolden, TheListsScreenFromItsLayout) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::font::UseFontSystem(nullptr);
    test::ScopedTempDir dir;
    // The archive must be written before the scene is built, because the scene's constructor opens
    // "Datas" at once.
    ASSERT_TRUE(test::WriteUiArchive(ListsFolders()));
    test::UiGoldenScene scene;
    ASSERT_EQ(gfx::RecordOf(scene.device), nullptr) << "expected the OpenGL device";
    auto& ui = scene.ui;
    auto& render = scene.render;
    auto& pictures = scene.pictures;
    IDirect3DDevice9* device = scene.device;
    pictures->LoadPics("lists\\");
    pictures->LoadPics("expressions\\");

    scene.OpenStateScreen("lists\\ListsScreen.xml");

    // The cast gives null both when no control has this name and when it is of another type, so
    // the check below covers a changed layout either way.
    auto* table = dynamic_cast<CCtlReportList*>(ui->FindControl("Table"));
    ASSERT_NE(table, nullptr);
    const char* names[] = {"舞者", "Alice", "小明", "Bob_99", "星星", "Carol", "月亮", "Dave",
                           "花儿", "Eve", "雪", "Frank"};
    for (int i = 0; i < 12; ++i) {
        // The text given here fills the first column, numbered 1 to 12. The returned row index is
        // what the other three columns are set by.
        const int row = table->AddItemStyled(std::to_string(i + 1).c_str());
        // The source text is UTF-8 while the controls take GBK, so Chinese text is converted
        // before it is handed over. The font comes from the column, which keeps the look set by
        // the layout.
        table->SetItemText(row, 1, plat::Utf8ToGbk(names[i]).c_str(), table->m_columns[1].font, 0);
        // Falls from 1200 in the first row to 100 in the last, so the numbers vary in width.
        table->SetItemText(row, 2, std::to_string(100 * (12 - i)).c_str(),
                           table->m_columns[2].font, 0);
        table->SetItemText(row, 3, plat::Utf8ToGbk(i % 2 ? "等待" : "准备").c_str(),
                           table->m_columns[3].font, 0);
    }
    // Rows count from 0, so this is the fourth one added: "4", "Bob_99", 900 and the odd-row text.
    table->SelectItem(3);
    auto* chat = dynamic_cast<CCtlTextList*>(ui->FindControl("Chat"));
    ASSERT_NE(chat, nullptr);
    // Switched on before the first AddLine, so that the slash codes ending the first and third
    // lines are added with expressions enabled.
    chat->m_emoticons = true;
    for (const char* line : {"[舞者] 大家好! hello everyone /开始", "[Alice] ready? 准备好了吗",
                             "[小明] 这首歌太难了, the notes are too fast for me to follow /是",
                             "[Bob_99] gg"}) {
        chat->AddLine(plat::Utf8ToGbk(line).c_str(), chat->m_font);
    }
    auto* debt = dynamic_cast<CCtlNumLabel*>(ui->FindControl("Debt"));
    ASSERT_NE(debt, nullptr);
    // A negative value, so that the picture also covers a number with a sign.
    debt->SetValue(-42);
    auto* load = dynamic_cast<CCtlProgressBar*>(ui->FindControl("Load"));
    ASSERT_NE(load, nullptr);
    load->SetPos(120);
    // All three controls are reached through CCtlScrollBar, the base that provides SetPos.
    // Different positions keep a mix-up between them visible.
    dynamic_cast<CCtlScrollBar*>(ui->FindControl("HBar"))->SetPos(10);
    dynamic_cast<CCtlScrollBar*>(ui->FindControl("VBar"))->SetPos(5);
    dynamic_cast<CCtlScrollBar*>(ui->FindControl("Volume"))->SetPos(7);
    // Runs after the last SetPos, so the handles and the fill are drawn for the positions set
    // above and not for those the layout opened with.
    ui->Update(); // binds the tab pages, settles the handles and the fill
    ui->Update();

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
    // Exact mode leaves no room for drift, which is why the rows, the positions and the time are
    // all fixed. A deliberate change to the layout, the fonts or the drawing needs a new golden
    // picture.
    test::ExpectGolden("ui-lists", shown, test::GoldenMode::Exact);

}

} // namespace
