// The replay state (17) in the whole client on the sample archive: the sample replay of six
// played to its end and back to the house, with and without filming (the recording video
// fake), and a damaged file's box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "character/Dancer.h"
#include "platform/text/Gbk.h"
#include "platform/video/VideoRecording.h"
#include "state/play/StateReplay.h"
#include "tests/state/EntryClient.h"

namespace fs = std::filesystem;

namespace {

using entrytest::EntryClient;

class ReplayClient : public EntryClient {
protected:
    void WriteArchive() override {
        const fs::path sample = fs::path(ZOR_BINARY_DIR) / "sample";
        ASSERT_TRUE(fs::exists(sample / "record")) << "build the sample first";
        for (const char* name : {"Datas.sai", "Datas.sac", "music"}) {
            fs::create_symlink(sample / name, name);
        }
        fs::create_directory("record");
        fs::copy_file(sample / "record" / "080329201503.rec", "record/080329201503.rec");
    }
    void SetUp() override {
        EntryClient::SetUp();
        ASSERT_TRUE(RunningState(1));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(FrameUntil([this] { return net->IsConnected(); }));
        clock->step = 200; // the whole song in few frames
    }
    CStateReplay* Start(const char* file, bool film) {
        g_pClientConfig->replayFileName = file;
        g_pClientConfig->recordVideo = film ? 1 : 0;
        g_pStateMgr->ChangeState(CStateReplay::kStateId);
        EXPECT_TRUE(RunningState(CStateReplay::kStateId));
        return dynamic_cast<CStateReplay*>(g_pStateMgr->GetCurrentState());
    }
    static bool Shown(const char* name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && c->IsVisible();
    }
};

// One client (its start is the slow part): the replay played, filmed, and a damaged one.
TEST_F(ReplayClient, TheSampleReplayPlaysFilmedOrNotAndADamagedOneGoesBack) {
    CStateReplay* st = Start("080329201503.rec", false);
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(Shown("Exit"));
    EXPECT_FALSE(Shown("label_avi"));
    EXPECT_EQ(st->GetStepUnit(), 500u);
    EXPECT_EQ(st->GetIntroLength(), 2000u);
    for (int p = 0; p < 6; ++p) {
        ASSERT_NE(st->GetDancer(p), nullptr) << p;
    }
    std::vector<ReplayTraceEntry> trace;
    CStateReplay::SetTraceHook([&](const ReplayTraceEntry& e) { trace.push_back(e); });
    // The first dancer changes into costume 0 at 20 s (rebuilt on its skeleton).
    EXPECT_TRUE(FrameUntil(
        [st] { return st->GetDancer(0) != nullptr && st->GetDancer(0)->poseIndex == 0; }));
    EXPECT_NE(st->GetDancer(0)->GetAvatar(), nullptr);
    EXPECT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 14; }));
    CStateReplay::SetTraceHook(nullptr);
    int events = 0, steps = 0;
    for (const auto& e : trace) {
        (e.what == 'E' ? events : steps)++;
    }
    EXPECT_EQ(events, 13);
    EXPECT_EQ(steps, 60);

    // Filmed: no way out, the mark shown, the song's track saved with the video.
    plat::RecordingVideoBackend video;
    plat::SetVideoBackend(&video);
    st = Start("080329201503.rec", true);
    ASSERT_NE(st, nullptr);
    EXPECT_FALSE(Shown("Exit"));
    EXPECT_TRUE(Shown("label_avi"));
    // Filming steps 50 ms a frame: ended by the state's own end after 60 frames.
    Frames(60);
    st->OnExitClick(0, 0, 0);
    EXPECT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 14; }));
    Frames(2);
    plat::SetVideoBackend(nullptr);
    int saves = 0;
    std::string sound;
    for (const auto& call : video.calls) {
        saves += call.op == "Save" ? 1 : 0;
        if (call.op == "AddSound") {
            sound = call.Text();
        }
    }
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(sound.rfind("AddSound music\\vktm0001.ogg", 0), 0u) << sound;
    EXPECT_EQ(g_pClientConfig->recordVideo, 0);

    // Damaged: the box, and back to the house.
    {
        std::ofstream bad("record/090101010101.rec", std::ios::binary);
        bad << "REPLAY000004 and then nothing of use";
    }
    g_pClientConfig->replayFileName = "090101010101.rec";
    g_pStateMgr->ChangeState(CStateReplay::kStateId);
    EXPECT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 17; }));
    EXPECT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 14; }));
    EXPECT_EQ(BoxType(), 1);
    EXPECT_EQ(BoxText(), plat::Gbk("录像文件已损坏,无法播放"));
}

} // namespace
