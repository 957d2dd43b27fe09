/*
 * Opens a real SDL window with its fonts for a test and draws one frame of the interface into it.
 * Expect gets its picture from Draw, which hands DrawFrame to Shot as a callback, so a compared
 * frame and one only read back are drawn alike.
 */
#include "tests/support/GoldenWindow.h"

#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/CameraMgr.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/WindowWnd.h"
#include "tests/support/ScreenSource.h"

namespace test {

bool LoadSampleDressTables() {
    // Stops at the first table that fails; those loaded before it stay filled until
    // ClearDressTables.
    return LoadDressTable() && LoadPetDress() && LoadPetHeadEar();
}

void ClearDressTables() {
    GetDressTable().Clear();
    GetPetDressTable().Clear();
    GetPetHeadEarTable().Clear();
}

GoldenWindow::GoldenWindow() {
    if (!HaveDisplay()) {
        // window_ stays null, so Opened() is false and the window backend is left as it was.
        return;
    }
    plat::font::UseFontSystem(nullptr);
    plat::UseSdlWindowBackend();
    window_ = std::make_unique<CWindowWnd>();
    window_->Initialize();
}

GoldenWindow::~GoldenWindow() {
    StopFonts();
    window_.reset();
}

void GoldenWindow::StartFonts() {
    fonts_ = std::make_unique<CFontMgr>();
    fonts_->SetFactory(new CFontD3DWinFactory);
    fonts_->Init();
}

void GoldenWindow::StopFonts() {
    fonts_.reset();
}

void GoldenWindow::Expect(const std::string& name, CRenderSysD3D& render, CZorUIMgr& ui,
                          CCameraMgr* cameras, CRenderQueue* queue, GoldenMode mode) {
    // A failure returns from here before anything is drawn or compared.
    ASSERT_EQ(gfx::RecordOf(render.GetDevice()), nullptr) << "expected the OpenGL device";
    ExpectGolden(name, Draw(render, ui, cameras, queue), mode);
}

Picture GoldenWindow::Draw(CRenderSysD3D& render, CZorUIMgr& ui, CCameraMgr* cameras,
                           CRenderQueue* queue) {
    return Shot(render.GetDevice(), [&render, &ui, cameras, queue] {
        DrawFrame(render, ui, cameras, queue);
    });
}

void GoldenWindow::DrawFrame(CRenderSysD3D& render, CZorUIMgr& ui, CCameraMgr* cameras,
                             CRenderQueue* queue) {
    EXPECT_TRUE(render.BeginScene());
    render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    render.BeginStandInBackbuffer();
    ui.RenderBackground();
    // The scene needs both; a queue without cameras is not drawn.
    if (cameras != nullptr && queue != nullptr) {
        queue->UpdateTransforms();
        cameras->ApplyViewProjection();
        queue->Render();
    }
    ui.RenderLayers();
    render.EndStandInBackbuffer();
    if (cameras != nullptr) {
        cameras->ApplyViewProjection();
    }
    // Clears depth alone: the colours drawn so far stay, and their depth cannot hide the screens
    // drawn next.
    render.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ui.RenderScreens();
    ui.RenderTopScreen();
    render.EndScene();
}

} // namespace test
