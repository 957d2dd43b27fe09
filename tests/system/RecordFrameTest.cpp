// Frames of the whole client, headless: the fixed 50 ms step while a video is captured,
// and the frame whose device is lost, which draws nothing and saves no screenshot.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "platform/clock/Utilix.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/Window.h"
#include "system/GameMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/SysRoot.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"

namespace {

// Stands in for the input manager while Print Screen is held.
class PrintScreenHeld : public CInputMgrDInput {
public:
    bool IsKeyPressed(uint32_t code) override { return code == CGameMgr::kKeyPrintScreen; }
};

std::vector<std::string> SavedScreenshots() {
    std::vector<std::string> names;
    if (DIR* dir = opendir("screensave")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

class ClientFrames : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseNullWindowBackend();
        test::WriteEmptyArchive();
        test::WriteWindowedConfig();
        m_root.CreateSingletons();
        m_root.Startup1();
        m_root.Startup2();
        m_clock = g_pKernel->GetLocalTime();
    }
    void TearDown() override {
        m_root.ShutdownSystems();
        m_root.DestroySingletons();
    }

    // Runs one frame with Print Screen held; the real input manager comes back after it.
    void FrameWithPrintScreen() {
        CInputMgrDInput* real = g_pInputMgr;
        {
            PrintScreenHeld held;
            m_game.Frame();
        }
        g_pInputMgr = real;
    }

    test::ScopedTempDir m_dir;
    CSysRoot m_root;
    CGameMgr m_game;
    ILocalTime* m_clock = nullptr;
};

TEST_F(ClientFrames, RecordModeStepsFiftyMsAndALostFrameSavesNoScreenshot) {
    m_game.Frame();
    m_game.SetRecordMode(true);
    uint32_t last = m_clock->GetTime();
    for (int i = 0; i < 4; ++i) {
        m_game.Frame();
        EXPECT_EQ(m_clock->GetTime() - last, CGameMgr::kRecordFrameMs) << "frame " << i;
        EXPECT_EQ(m_clock->GetElapsed(), CGameMgr::kRecordFrameMs) << "frame " << i;
        last = m_clock->GetTime();
    }

    // The loss shows at the frame's present; that frame ends before anything is drawn.
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    gfx::LossScript script;
    script.cooperativeLevel = {D3DERR_DEVICELOST};
    gfx::LoseDevice(device, script);
    const uint32_t scenes = gfx::RecordOf(device)->frame.scenes;
    FrameWithPrintScreen();
    EXPECT_TRUE(g_pRenderSysD3D->IsDeviceLost());
    EXPECT_EQ(gfx::RecordOf(device)->frame.scenes, scenes) << "nothing drawn";
    EXPECT_TRUE(SavedScreenshots().empty());
    EXPECT_FALSE(m_dir.Exists("screensave")) << "the key was not even looked at";
    EXPECT_EQ(m_clock->GetTime() - last, CGameMgr::kRecordFrameMs) << "the update half ran";
    last = m_clock->GetTime();

    // Reset in the next frame: drawn again, and the held key saves one picture.
    FrameWithPrintScreen();
    EXPECT_FALSE(g_pRenderSysD3D->IsDeviceLost());
    EXPECT_EQ(gfx::RecordOf(device)->resets, 1u);
    EXPECT_EQ(SavedScreenshots().size(), 1u);
    EXPECT_EQ(m_clock->GetTime() - last, CGameMgr::kRecordFrameMs);
}

} // namespace
