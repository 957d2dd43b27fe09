// A test world drawn the way the player sees it: the window is opened before the world
// builds its renderer (so the world gets the OpenGL device), the fonts after it and before
// the world's dialogs, and one frame of the whole interface is compared with a golden.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Golden.h"

class CWindowWnd;
class CFontMgr;
class CRenderSysD3D;
class CZorUIMgr;
class CCameraMgr;
class CRenderQueue;

namespace test {

class GoldenWindow {
public:
    GoldenWindow(); // nothing is opened without a display
    ~GoldenWindow();
    GoldenWindow(const GoldenWindow&) = delete;
    GoldenWindow& operator=(const GoldenWindow&) = delete;

    bool Opened() const { return window_ != nullptr; }
    // After the world's renderer; stopped before the renderer is shut down.
    void StartFonts();
    void StopFonts();
    // One frame as the client draws it (the scene queue through the cameras when given,
    // then the interface), compared with tests/golden/<name>.png.
    void Expect(const std::string& name, CRenderSysD3D& render, CZorUIMgr& ui,
                CCameraMgr* cameras = nullptr, CRenderQueue* queue = nullptr,
                GoldenMode mode = GoldenMode::Solid);
    // The same frame, read back for a test to look into (with what it shows).
    static Picture Draw(CRenderSysD3D& render, CZorUIMgr& ui, CCameraMgr* cameras = nullptr,
                        CRenderQueue* queue = nullptr);
    // Draws that frame without reading it.
    static void DrawFrame(CRenderSysD3D& render, CZorUIMgr& ui, CCameraMgr* cameras = nullptr,
                          CRenderQueue* queue = nullptr);

private:
    std::unique_ptr<CWindowWnd> window_;
    std::unique_ptr<CFontMgr> fonts_;
};

// The sample archive's dress, pet dress and head-ear tables, for a world whose goldens
// draw avatars, pets and item previews (the archive must be the world's current one);
// false when one is missing. The tables are emptied again by ClearDressTables.
bool LoadSampleDressTables();
void ClearDressTables();

// A test world W (any fixture that builds its renderer in its constructor) in the window.
template <class W> class GoldenWorld : public GoldenWindow, public W {
protected:
    GoldenWorld() {
        if (Opened()) {
            StartFonts();
        }
    }
    ~GoldenWorld() override { StopFonts(); }
    void SetUp() override {
        if (!Opened()) {
            GTEST_SKIP() << "no X display";
        }
        W::SetUp();
    }
    void Expect(const std::string& name) {
        GoldenWindow::Expect(name, *this->render, *this->ui, this->cameras.get(), this->queue.get());
    }
    Picture Draw() {
        return GoldenWindow::Draw(*this->render, *this->ui, this->cameras.get(), this->queue.get());
    }
};

} // namespace test
