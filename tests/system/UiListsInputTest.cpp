// The lists screen on the real SDL window with injected mouse and wheel input: the wheel
// window, handle drags, arrow clicks and row selection, through the input manager.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlDragView.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTextList.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/ArcFormat.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/platform/input/SdlInjection.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"

using namespace Ctl2D;

namespace {

class UiListsInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        plat::font::UseFontSystem(nullptr);
        {
            ArcKeys keys;
            std::string error;
            ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
            CArcWriter writer(keys);
            std::vector<makeui::FolderSource> folders = test::SampleUIFolders(false);
            std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/tests/fixtures/ui/lists/lists.txt",
                             std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            ASSERT_TRUE(makeui::ParseUISource(text.str(), folders, error)) << error;
            test::AddUIFolders(writer, folders);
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
        clock = new test::FakeLocalTime;
        clock->time = 5000;
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock,
                                           new test::FakeNetHandler);
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        sdl = plat::SdlWindowOf(window->GetHandle());
        inject = std::make_unique<test::ScopedInputInjection>(SDL_GetWindowID(sdl));
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("lists\\");
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
        SetCurrentArc("Datas\\UI.bin");
        ui->OpenStateScreen("lists\\ListsScreen.xml");
        ClearCurrentArc();
        input = std::make_unique<CInputMgrDInput>();
        input->Initialize();
        Frame();
    }
    void TearDown() override {
        if (input) {
            input->Shutdown();
        }
        input.reset();
        ui.reset();
        pictures.reset();
        fonts.reset();
        if (render) {
            render->Shutdown();
        }
        render.reset();
        inject.reset();
        window.reset();
        kernel.reset();
        CArcFile::EndArc();
    }

    // One pass of the main loop on a 20 ms frame: the pump hands the SDL events to the
    // mouse's state, the update reads it.
    void Frame() {
        Pump();
        clock->time += 20;
        clock->elapsed = 20;
        input->Update();
        ui->Update();
    }
    void Pump() {
        plat::MSG m;
        while (plat::PeekMessage(m)) {
            plat::DispatchMessage(m);
        }
    }
    // Puts the pointer at the window position and lets the interface see it there.
    void MoveTo(int x, int y) {
        SDL_WarpMouseInWindow(sdl, x, y);
        EXPECT_TRUE(test::WaitFor([&] {
            Pump();
            int px = -1, py = -1;
            return window->GetCursorPos(px, py) && px == x && py == y;
        }));
        Frame();
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        inject->Button(SDL_BUTTON_LEFT, true);
        Frame();
        inject->Button(SDL_BUTTON_LEFT, false);
        Frame();
    }
    template <class T> T* Find(const char* name) { return dynamic_cast<T*>(ui->FindControl(name)); }

    test::ScopedTempDir dir;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CWindowWnd> window;
    SDL_Window* sdl = nullptr;
    std::unique_ptr<test::ScopedInputInjection> inject;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CZorUIMgr> ui;
    std::unique_ptr<CInputMgrDInput> input;
};

TEST_F(UiListsInput, PressesDragsAndTheWheelReachTheControls) {
    auto* table = Find<CCtlReportList>("Table");
    auto* hbar = Find<CCtlScrollBarH>("HBar");
    auto* vbar = Find<CCtlScrollBarV>("VBar");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(hbar, nullptr);
    ASSERT_NE(vbar, nullptr);
    for (int i = 0; i < 30; ++i) {
        table->AddItemStyled(std::to_string(i).c_str());
    }

    // A row: the table's rows start at y 20 + 10 + 2 = 32 in the window, 20 px each.
    Click(500, 32 + 2 * 20 + 5);
    EXPECT_EQ(table->GetSelectedItem(), 2);

    // The right arrow of the horizontal bar steps once.
    Click(20 + 240 - 8, 328);
    Frame();
    EXPECT_EQ(hbar->GetPos(), 1);

    // The vertical bar's handle dragged 69 px down: its track is 160 - 2 x 17 = 126 long
    // with a 24 px handle, so 102 px span the range 0..20.
    const float startY = vbar->m_handle->m_y;
    MoveTo(308, 320 + static_cast<int>(startY) + 5);
    inject->Button(SDL_BUTTON_LEFT, true);
    Frame();
    MoveTo(308, 320 + static_cast<int>(startY) + 5 + 51);
    EXPECT_EQ(vbar->GetPos(), 10);
    inject->Button(SDL_BUTTON_LEFT, false);
    Frame();
    Frame();
    EXPECT_EQ(vbar->GetPos(), 10);

    // The wheel belongs to the scroll controls of the "needscrollwhell" window pressed
    // last: the table's. A notch down scrolls one row on the next frame.
    auto* tableWin = Find<CCtlStatic>("TableWin");
    ASSERT_NE(tableWin, nullptr);
    Click(500, 210); // (the row click above already pressed there)
    EXPECT_EQ(CCtlStatic::WheelWindow(), tableWin);
    EXPECT_TRUE(table->GetScrollBar()->IsWheelEnabled());
    const int32_t top = table->GetTopRow();
    MoveTo(100, 500); // the wheel works wherever the pointer is
    inject->Wheel(-2);
    Frame();
    Frame();
    EXPECT_EQ(table->GetTopRow(), top + 2);
    inject->Wheel(1);
    Frame();
    Frame();
    EXPECT_EQ(table->GetTopRow(), top + 1);

    // A press in the chat window takes the wheel from the table: each notch moves the
    // text list by 16 px.
    auto* chat = Find<CCtlTextList>("Chat");
    auto* chatWin = Find<CCtlStatic>("ChatWin");
    ASSERT_NE(chat, nullptr);
    for (int i = 0; i < 40; ++i) {
        chat->AddLine(("line " + std::to_string(i)).c_str(), chat->m_font);
    }
    Frame();
    Frame();
    Click(300, 280);
    EXPECT_EQ(CCtlStatic::WheelWindow(), chatWin);
    EXPECT_FALSE(table->GetScrollBar()->IsWheelEnabled());
    const int32_t newest = chat->GetTopOffset();
    ASSERT_GT(newest, 32);
    inject->Wheel(2);
    Frame();
    Frame();
    EXPECT_EQ(chat->GetTopOffset(), newest - 32);
    inject->Wheel(-1);
    Frame();
    Frame();
    EXPECT_EQ(chat->GetTopOffset(), newest - 16);
    EXPECT_EQ(table->GetTopRow(), top + 1);

    // The combo box opens upwards on a press; a row clicked is picked 100 ms later.
    auto* combo = Find<CCtlComboBox>("Pick");
    ASSERT_NE(combo, nullptr);
    Click(100, 251);
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    ASSERT_TRUE(combo->IsOpen());
    CCtlReportList* drop = combo->GetList();
    float x = static_cast<float>(drop->m_itemRect.left + 20);
    float y = static_cast<float>(drop->m_itemRect.top + 3 * 20 + 10);
    drop->LocalToScreen(&x, &y);
    Click(static_cast<int>(x), static_cast<int>(y));
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_EQ(combo->GetChosenRow(), 3);
    EXPECT_EQ(combo->GetText(), "Test_3");
}

} // namespace
