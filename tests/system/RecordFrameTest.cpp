// Frames of the whole client, headless: the fixed 50 ms step while a video is captured,
// the frame clock, the effects and the timed dialogs after it, and the frame whose device
// is lost, which draws nothing and saves no screenshot.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock/Utilix.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "state/match/StatisticStageDlg.h"
#include "state/room/InviteDlg.h"
#include "system/EftFile.h"
#include "system/Eft3DMgr.h"
#include "system/GameMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/ExactClock.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/EftWriter.h"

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

// A particle that rises one unit a step of 10 ms for 1000 steps.
constexpr const char* kRisingEffect = R"(version 2
emitter 0
flags 0x1
spawn 1
life 1000
direction 0 1 0
scale 1 1 1
channel 0 0 0 0 231 480 231
channel 1 0 255 0 0 480 0
channel 2 0 255 0 0 480 0
channel 3 0 255 0 0 480 0
channel 4 0 255 0 0 480 0
channel 14 0 0 0 231 480 231
channel 15 0 0 0 231 480 231
channel 16 0 0 0 231 480 231
root 0 0
)";

void WriteLooseFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The client on a clock that moves only when the test sleeps, without a state (whose
// loading would sleep), with the rising particle as the first effect template (loose files
// beside the archive; the other templates are missing, each with a box nobody sees).
class ClientFrames : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetClockSource(&m_exact);
        CStateMgr::SetDefaultFactory([](uint32_t) -> IState* { return nullptr; });
        plat::SetMessageBoxSink([](const std::string&, const std::string&, uint32_t) {
            return plat::IDOK;
        });
        plat::UseNullWindowBackend();
        test::WriteEmptyArchive();
        test::WriteWindowedConfig();
        scenekit::EftDesc desc;
        std::string error;
        ASSERT_TRUE(scenekit::ParseEftSource(kRisingEffect, &desc, &error)) << error;
        std::vector<uint8_t> eft;
        ASSERT_TRUE(scenekit::BuildEft(desc, &eft, &error)) << error;
        WriteLooseFile("Datas/3DEft/xmesh/list.txt", "");
        WriteLooseFile("Datas/3DEft/generic/list.txt", "");
        WriteLooseFile(std::string("Datas/3DEft/") + kEft3DTemplateNames[0],
                   std::string(eft.begin(), eft.end()));
        m_root.CreateSingletons();
        m_root.Startup1();
        m_root.Startup2();
        m_clock = g_pKernel->GetLocalTime();
    }
    void TearDown() override {
        m_root.ShutdownSystems();
        m_root.DestroySingletons();
        plat::SetMessageBoxSink(nullptr);
        CStateMgr::SetDefaultFactory(nullptr);
        plat::SetClockSource(nullptr);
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

    float Risen() const {
        const EftEmitter* p = g_pEft3DMgr->FirstParticle();
        return p != nullptr ? p->position.y : -1.0f;
    }

    test::ExactClock m_exact;
    test::ScopedTempDir m_dir;
    CSysRoot m_root;
    CGameMgr m_game;
    ILocalTime* m_clock = nullptr;
};

TEST_F(ClientFrames, FilmedFramesStepFiftyMsThenRealTimeAndALostFrameSavesNoScreenshot) {
    m_game.Frame();
    CEft3DHandle rising;
    rising.Start(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, CEft3DHandle::kAlwaysOn, 0);
    // Filmed faster than real time: no real time passes.
    m_game.SetRecordMode(true);
    uint32_t last = m_clock->GetTime();
    for (int i = 0; i < 4; ++i) {
        m_game.Frame();
        EXPECT_EQ(m_clock->GetTime() - last, CGameMgr::kRecordFrameMs) << "frame " << i;
        EXPECT_EQ(m_clock->GetElapsed(), CGameMgr::kRecordFrameMs) << "frame " << i;
        last = m_clock->GetTime();
    }
    EXPECT_EQ(Risen(), 20.0f) << "five effect steps a filmed frame";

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
    last = m_clock->GetTime();
    EXPECT_EQ(Risen(), 30.0f);

    // Filming over, the clock is back on the millisecond clock: it went back, the frame
    // lasted the real time, and the effects take no step but count from there.
    m_game.SetRecordMode(false);
    m_exact.Sleep(16);
    m_game.Frame();
    EXPECT_EQ(m_clock->GetTime(), plat::timeGetTime());
    EXPECT_LT(static_cast<int32_t>(m_clock->GetTime() - last), 0);
    EXPECT_EQ(m_clock->GetElapsed(), 16u);
    EXPECT_EQ(Risen(), 30.0f) << "no step when the clock went back";
    m_exact.Sleep(30);
    m_game.Frame();
    EXPECT_EQ(m_clock->GetTime(), plat::timeGetTime());
    EXPECT_EQ(Risen(), 33.0f);
}

// A replay filmed faster than real time (the machine films 100 frames, 5 s of game time,
// while no real time passes): afterwards the game's timings are real time again.
TEST_F(ClientFrames, AfterFastFilmingDialogsOpenAndTheStageChoiceLastsTenSeconds) {
    m_game.Frame();
    m_game.SetRecordMode(true);
    for (int i = 0; i < 100; ++i) {
        m_game.Frame();
    }
    m_game.SetRecordMode(false);
    m_exact.Sleep(10);
    m_game.Frame();

    // A dialog that opens with a turn (fade, turn and scale of 200 ms) takes clicks
    // within its period.
    {
        CInviteDlg invite;
        uint32_t waited = 0;
        invite.Show();
        while (!invite.IsOpened() && waited < 1000) {
            m_exact.Sleep(10);
            m_game.Frame();
            invite.Show();
            waited += 10;
        }
        EXPECT_TRUE(invite.IsOpened());
        EXPECT_LE(waited, 220u);
    }

    // The stage's ten seconds to continue run on real time: no stop before, one after.
    CStatisticStageDlg stage(0, 0);
    stage.stageNumber = 1;
    stage.Show();
    stage.SetStagePassed(true);
    uint32_t waited = 0;
    while (!stage.stopped && waited < 20000) {
        m_exact.Sleep(100);
        waited += 100;
        m_game.Frame();
        stage.Show();
    }
    EXPECT_TRUE(stage.stopped);
    EXPECT_EQ(waited, 10000u);
}

} // namespace
