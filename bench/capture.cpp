// bench-capture: the sample replay (six dancers on stage 0) filmed by the whole client in
// record mode (SDL window, OpenGL, 50-ms frames, every frame read back from the record
// target), in alternating rounds of 200 frames through three video objects: "Capture" the
// real layer (its worker encodes behind the queue), "Straight" the same scaling, encoding
// and writing inline on the main thread, "Plain" frames read back and dropped. Medians
// compared; both files are read back and their frames counted. Run under a display
// (xvfb-run).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "2DControl/Delegate.h"
#include "bench/ClientBench.h"
#include "platform/clock/Clock.h"
#include "platform/fs/Path.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/text/Gbk.h"
#include "platform/video/CaptureDetail.h"
#include "platform/video/Vidora.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/play/StateReplay.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"

namespace plat::video::detail {
CBaseObj* MakeCapture(); // the real layer's object, whatever backend is installed
}

namespace {

using clientbench::LitPixels;
using clientbench::SamplePack;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr int kFramesPerRound = 200;
constexpr const char* kReplay = "080329201503.rec";
constexpr uint32_t kInterlude = 21; // the chart tester: a light state between rounds

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// What every arm's object counts: frames taken, and the main thread's waits in AddFrame
// (the real layer's queue full).
struct ArmCounts {
    int frames = 0;
    int lastObject = 0; // frames the arm's latest object took
    int waits = 0;
};

// The real layer, timed per frame so that waits on its queue show.
class TimedCapture : public CBaseObj {
public:
    explicit TimedCapture(ArmCounts* counts)
        : m_real(plat::video::detail::MakeCapture()), m_counts(counts) {}
    void Open(const char* name) override { m_real->Open(name); }
    void SetFrameRate(int fps) override { m_real->SetFrameRate(fps); }
    void SetFormat(int w, int h, int bpp) override { m_real->SetFormat(w, h, bpp); }
    void Stop() override { m_real->Stop(); }
    bool AddFrame(std::unique_ptr<uint8_t[]> frame) override {
        const auto t = Clock::now();
        const bool taken = m_real->AddFrame(std::move(frame));
        m_counts->frames += taken ? 1 : 0;
        m_counts->lastObject += taken ? 1 : 0;
        m_counts->waits += Since(t) > 2.0 ? 1 : 0;
        return taken;
    }
    void SetDuration(int64_t ms, int64_t unused) override { m_real->SetDuration(ms, unused); }
    void AddSound(const std::wstring& f, int64_t a, int64_t b, int64_t c, int64_t d) override {
        m_real->AddSound(f, a, b, c, d);
    }
    bool Save(const std::wstring& file) override { return m_real->Save(file); }

private:
    std::unique_ptr<CBaseObj> m_real;
    ArmCounts* m_counts;
};

// The same work inline: each frame scaled, encoded and written before AddFrame returns.
class StraightCapture : public CBaseObj {
public:
    explicit StraightCapture(ArmCounts* counts) : m_counts(counts) {}
    void Open(const char* name) override {
        m_ok = m_writer.Create(plat::ResolvePathForCreate(name), &m_why);
    }
    void SetFrameRate(int fps) override { m_fps = fps; }
    void SetFormat(int, int, int) override {}
    void Stop() override {
        if (m_ok && m_writer.Begun()) {
            m_writer.Finish(&m_why);
        }
    }
    bool AddFrame(std::unique_ptr<uint8_t[]> frame) override {
        if (m_ok && !m_writer.Begun()) {
            m_ok = m_writer.Begin(m_fps, &m_why);
        }
        m_ok = m_ok && frame != nullptr && m_writer.Write(frame.get(), &m_why);
        m_counts->frames += m_ok ? 1 : 0;
        m_counts->lastObject += m_ok ? 1 : 0;
        return m_ok;
    }
    void SetDuration(int64_t, int64_t) override {}
    void AddSound(const std::wstring&, int64_t, int64_t, int64_t, int64_t) override {}
    bool Save(const std::wstring&) override { return false; } // the frames stay in the file

private:
    plat::video::detail::CaptureWriter m_writer;
    ArmCounts* m_counts;
    std::string m_why;
    int m_fps = 20;
    bool m_ok = false;
};

// Frames read back and dropped.
class PlainCapture : public CBaseObj {
public:
    explicit PlainCapture(ArmCounts* counts) : m_counts(counts) {}
    void Open(const char*) override {}
    void SetFrameRate(int) override {}
    void SetFormat(int, int, int) override {}
    void Stop() override {}
    bool AddFrame(std::unique_ptr<uint8_t[]> frame) override {
        m_counts->frames += frame != nullptr ? 1 : 0;
        m_counts->lastObject += frame != nullptr ? 1 : 0;
        return frame != nullptr;
    }
    void SetDuration(int64_t, int64_t) override {}
    void AddSound(const std::wstring&, int64_t, int64_t, int64_t, int64_t) override {}
    bool Save(const std::wstring&) override { return false; }

private:
    ArmCounts* m_counts;
};

enum Arm { kCapture, kStraight, kPlain, kArms };
constexpr const char* kArmNames[kArms] = {"Capture", "Straight", "Plain"};

class ArmBackend : public plat::IVideoBackend {
public:
    Arm arm = kCapture;
    ArmCounts counts[kArms];
    CBaseObj* Create(plat::WindowObj*) override {
        counts[arm].lastObject = 0;
        switch (arm) {
        case kCapture:
            return new TimedCapture(&counts[kCapture]);
        case kStraight:
            return new StraightCapture(&counts[kStraight]);
        default:
            return new PlainCapture(&counts[kPlain]);
        }
    }
};

// Video frames in an AVI file, read back by libavformat; -1 when it cannot be opened.
long CountVideoFrames(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        return -1;
    }
    long frames = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video >= 0) {
            frames = 0;
            AVPacket* packet = av_packet_alloc();
            while (packet != nullptr && av_read_frame(format, packet) >= 0) {
                frames += packet->stream_index == video ? 1 : 0;
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&format);
    return frames;
}

// The newest file of the record folder whose name ends so (the state names its files by
// the local time).
std::string NewestRecord(const char* ending, const char* notEnding) {
    const auto ends = [](const std::string& name, const char* tail) {
        const std::string t = tail != nullptr ? tail : "";
        return !t.empty() && name.size() > t.size() &&
               name.compare(name.size() - t.size(), std::string::npos, t) == 0;
    };
    std::string best;
    std::filesystem::file_time_type when{};
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("record", ec)) {
        const std::string name = e.path().filename().string();
        if (ends(name, ending) && !ends(name, notEnding) &&
            (best.empty() || e.last_write_time() > when)) {
            best = e.path().string();
            when = e.last_write_time();
        }
    }
    return best;
}

struct Client {
    CSysRoot root;
    CGameMgr game;
    std::unique_ptr<CClientConfig> config;
    test::ExactClock exact;
    test::FakeLocalTime* clock = nullptr;
    test::FakeNetHandler* net = nullptr;

    static void Pump() {
        plat::MSG msg;
        while (plat::PeekMessage(msg)) {
            plat::DispatchMessage(msg);
        }
    }
    void Frame() {
        exact.counter += test::ExactClock::kCountsPerSecond / 20;
        Pump();
        net->Poll();
        g_pInputMgr->Update();
        game.Frame(); // record mode steps the frame clock by 50 ms itself
        glFinish();
    }
    CStateReplay* Replay() const {
        return dynamic_cast<CStateReplay*>(g_pStateMgr->GetCurrentState());
    }
    // Frames until done, the loaders given the processor meanwhile.
    template <typename Done> bool RunUntil(Done done) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            if (done()) {
                return true;
            }
            Frame();
            usleep(1000);
        }
        return false;
    }
    // A fresh replay state, filmed, once it runs.
    bool StartReplay() {
        g_pClientConfig->replayFileName = kReplay;
        g_pClientConfig->recordVideo = 1;
        g_pStateMgr->ChangeState(CStateReplay::kStateId);
        return RunUntil([this] {
            CStateReplay* replay = Replay();
            return replay != nullptr && replay->GetStarted() != 0 && replay->IsCapturing();
        });
    }
};

int Run() {
    const std::filesystem::path pack = SamplePack();
    if (pack.empty()) {
        std::fprintf(stderr, "bench-capture: no sample pack (build the sample target first)\n");
        return 1;
    }
    clientbench::WorkFolder folder(pack, "/tmp/bench-capture-");
    if (folder.path.empty() || chdir(folder.path.c_str()) != 0) {
        std::fprintf(stderr, "bench-capture: no working folder\n");
        return 1;
    }
    // The videos go to a record folder of the run's own, beside the sample replay.
    std::error_code ec;
    std::filesystem::remove("record", ec);
    std::filesystem::create_directory("record", ec);
    std::filesystem::create_symlink(pack / "record" / kReplay, std::filesystem::path("record") / kReplay,
                                    ec);
    plat::UseSdlWindowBackend();
    ArmBackend backend;
    plat::SetVideoBackend(&backend);
    auto client = std::make_unique<Client>();
    plat::SetClockSource(&client->exact);
    client->config = std::make_unique<CClientConfig>();
    client->root.CreateSingletons();
    client->root.Startup1();
    client->root.Startup2();
    if (gfx::RecordOf(g_pRenderSysD3D->GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-capture: no OpenGL device (is there a display?)\n");
        return 1;
    }
    delete g_pKernel;
    client->net = new test::FakeNetHandler;
    client->net->connected = true;
    client->clock = new test::FakeLocalTime;
    client->clock->time = client->exact.TickCount();
    new CKernel(new test::FakeNormalTimer, client->clock, client->net);
    client->net->m_receivers.Append(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));

    std::vector<double> ms[kArms];
    size_t lit[kArms] = {};
    long decoded[2] = {};
    int objectFrames[2] = {};
    for (int round = 0; round < kRounds; ++round) {
        for (int arm = 0; arm < kArms; ++arm) {
            backend.arm = static_cast<Arm>(arm);
            if (!client->StartReplay()) {
                std::fprintf(stderr, "bench-capture: the replay did not start (%s)\n",
                             kArmNames[arm]);
                return 1;
            }
            for (int i = 0; i < kFramesPerRound; ++i) {
                const auto t = Clock::now();
                client->Frame();
                ms[arm].push_back(Since(t));
            }
            lit[arm] = LitPixels();
            // Between rounds the chart tester runs; the replay's video is finished as it goes.
            g_pStateMgr->ChangeState(kInterlude);
            if (!client->RunUntil([] { return g_pStateMgr->GetCurrentStateId() == kInterlude; })) {
                std::fprintf(stderr, "bench-capture: the replay did not end\n");
                return 1;
            }
            if (round == kRounds - 1 && arm != kPlain) {
                const std::string file = arm == kCapture ? NewestRecord(".avi", "_temp.avi")
                                                         : NewestRecord("_temp.avi", nullptr);
                decoded[arm] = CountVideoFrames(file);
                objectFrames[arm] = backend.counts[arm].lastObject;
            }
        }
    }
    plat::SetVideoBackend(nullptr);

    // The encoder alone: what the inline arm paid beyond dropping the frames.
    const double capture = Median(ms[kCapture]);
    const double straight = Median(ms[kStraight]);
    const double plain = Median(ms[kPlain]);
    const double encodeMs = std::max(straight - plain, 0.001);
    std::printf("arms: Capture %d frames (%zu lit), Straight %d frames (%zu lit), Plain %d "
                "frames (%zu lit); each %d rounds of %d frames\n",
                backend.counts[kCapture].frames, lit[kCapture], backend.counts[kStraight].frames,
                lit[kStraight], backend.counts[kPlain].frames, lit[kPlain], kRounds,
                kFramesPerRound);
    bool failed = false;
    for (int arm = 0; arm < 2; ++arm) {
        if (decoded[arm] != objectFrames[arm]) {
            std::fprintf(stderr, "bench-capture: %s's file holds %ld frames of %d\n",
                         kArmNames[arm], decoded[arm], objectFrames[arm]);
            failed = true;
        }
    }
    for (int arm = 0; arm < kArms; ++arm) {
        if (backend.counts[arm].frames == 0 || lit[arm] == 0) {
            std::fprintf(stderr, "bench-capture: %s captured nothing or lit no pixel\n",
                         kArmNames[arm]);
            failed = true;
        }
    }
    std::printf("RESULT frames=%d capture_ms=%.3f straight_ms=%.3f capture_ratio=%.3f "
                "plain_ms=%.3f overhead=%.3f encode_fps=%.1f queue_waits=%d "
                "decoded_frames=%ld straight_decoded=%ld capture_lit=%zu straight_lit=%zu "
                "plain_lit=%zu\n",
                kFramesPerRound, capture, straight, capture / std::max(straight, 0.001), plain,
                capture / std::max(plain, 0.001), 1000.0 / encodeMs,
                backend.counts[kCapture].waits, decoded[0], decoded[1], lit[kCapture],
                lit[kStraight], lit[kPlain]);
    return failed ? 1 : 0;
}

} // namespace

int main() {
    return Run();
}
