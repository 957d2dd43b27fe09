// What the UI golden pictures share: an archive "Datas" of UI folders, the sample's layouts
// and the test layouts under tests/fixtures/ui, and a real window, OpenGL device, fonts,
// picture manager and UI manager with every clock stopped at 5000 ms.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorUIMgr.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/D3d9.h"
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
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"

namespace test {

class FixedMilliClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 0; }
    uint32_t TickCount() override { return 5000; }
    uint32_t MilliTime() override { return 5000; }
    void Sleep(uint32_t) override {}
};

// Writes "Datas" in the current folder; `more` adds further files before it is written.
inline ::testing::AssertionResult WriteUiArchive(
    const std::vector<makeui::FolderSource>& folders,
    const std::function<bool(CArcWriter&, std::string&)>& more = {}) {
    ArcKeys keys;
    std::string error;
    if (!ReadArcKeys(keys, error)) {
        return ::testing::AssertionFailure() << error;
    }
    CArcWriter writer(keys);
    AddUIFolders(writer, folders);
    AddSampleLayouts(writer);
    std::vector<makeui::PackedFile> fixtures;
    if (!makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/tests/fixtures/ui", fixtures,
                             error)) {
        return ::testing::AssertionFailure() << error;
    }
    for (makeui::PackedFile& file : fixtures) {
        writer.AddData("UI\\" + file.path, std::move(file.data));
    }
    if ((more && !more(writer, error)) || !writer.Write("Datas", error)) {
        return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}

// Opens "Datas" and brings the client's drawing up; the device is the OpenGL one when a
// display is there (check with gfx::RecordOf). Torn down in the reverse order.
struct UiGoldenScene {
    UiGoldenScene() {
        CArcFile::StartArc("Datas");
        plat::SetClockSource(&milli);
        clock = new FakeLocalTime;
        clock->time = 5000;
        kernel = std::make_unique<CKernel>(new FakeNormalTimer, clock, new FakeNetHandler);
        plat::UseSdlWindowBackend();
        window = std::make_unique<CWindowWnd>();
        window->Initialize();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        device = render->GetDevice();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        pictures = std::make_unique<CUIPicMgr>();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
    }
    ~UiGoldenScene() {
        ui.reset();
        pictures.reset();
        fonts.reset();
        render->Shutdown();
        render.reset();
        window.reset();
        CArcFile::EndArc();
        plat::SetClockSource(nullptr);
    }
    UiGoldenScene(const UiGoldenScene&) = delete;
    UiGoldenScene& operator=(const UiGoldenScene&) = delete;

    // Builds a layout into the state screen from the UI archive.
    void OpenStateScreen(const char* path) {
        SetCurrentArc("Datas\\UI.bin");
        ui->OpenStateScreen(path);
        ClearCurrentArc();
    }

    FixedMilliClock milli;
    FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    IDirect3DDevice9* device = nullptr;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CZorUIMgr> ui;
};

} // namespace test
