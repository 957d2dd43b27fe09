// The sample replay filmed by the whole client in record mode (SDL window, OpenGL under
// Xvfb, 50-ms frames) through the real layer, left after 60 frames, the video read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "2DControl/Delegate.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/video/Vidora.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/play/StateReplay.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/platform/video/VideoTestSupport.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/WaitFor.h"

namespace plat::video::detail {
// KeptFrame needs the real object itself: CreateObj would ask the installed backend, which is the
// one that makes KeptFrame.
CBaseObj* MakeCapture(); // the real layer's object
}

namespace {

namespace fs = std::filesystem;

// At 50 ms a frame this is three seconds of video. The two indexes below are positions in the
// saved file, and the compared frame comes before the painted one, so it shows the replay's own
// picture.
constexpr int kFrames = 60;
constexpr int kComparedFrame = 40;
constexpr int kPaintedFrame = 50; // red above, blue below
constexpr uint32_t kAfterwards = 21; // the chart tester: the replay's video is saved as it goes

// The real layer, keeping a copy of one frame as the render system gave it.
class KeptFrame : public CBaseObj {
public:
    // Both pointers lead into the backend, which has to outlive this object.
    explicit KeptFrame(std::vector<uint8_t>* kept, int* taken)
        : m_real(plat::video::detail::MakeCapture()), m_kept(kept), m_taken(taken) {}
    void Open(const char* name) override { m_real->Open(name); }
    void SetFrameRate(int fps) override { m_real->SetFrameRate(fps); }
    void SetFormat(int w, int h, int bpp) override { m_real->SetFormat(w, h, bpp); }
    void Stop() override { m_real->Stop(); }
    bool AddFrame(std::unique_ptr<uint8_t[]> frame) override {
        // The count of frames taken so far is the index this frame will have in the file. The copy
        // is made before the call because ownership moves away with it. If the frame were refused,
        // the count would stay and the next one offered would overwrite the copy, so the copy
        // still matches frame 40 of the file.
        if (*m_taken == kComparedFrame && frame != nullptr) {
            m_kept->assign(frame.get(), frame.get() + CRenderSysD3D::kRecordFrameBytes);
        }
        const bool ok = m_real->AddFrame(std::move(frame));
        *m_taken += ok ? 1 : 0;
        return ok;
    }
    void SetDuration(int64_t ms, int64_t unused) override { m_real->SetDuration(ms, unused); }
    void AddSound(const std::wstring& f, int64_t a, int64_t b, int64_t c, int64_t d) override {
        m_real->AddSound(f, a, b, c, d);
    }
    bool Save(const std::wstring& file) override { return m_real->Save(file); }

private:
    std::unique_ptr<CBaseObj> m_real;
    std::vector<uint8_t>* m_kept;
    int* m_taken;
};

class KeepingBackend : public plat::IVideoBackend {
public:
    // Kept in the backend and not in the capture object, so both can be read once the client has
    // been torn down.
    std::vector<uint8_t> kept;
    int taken = 0;
    CBaseObj* Create(plat::WindowObj*) override { return new KeptFrame(&kept, &taken); }
};

// The luma plane of video frame `index` of an AVI file, decoded; empty when it is not there.
std::vector<uint8_t> DecodedLuma(const std::string& path, int index) {
    std::vector<uint8_t> luma;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        return luma;
    }
    // A failure here gives -1, which leaves codec and context null and skips the decoding. Every
    // path then runs through the same clean-up below, whose free functions accept null.
    const int video = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    const AVCodec* codec =
        video >= 0 ? avcodec_find_decoder(format->streams[video]->codecpar->codec_id) : nullptr;
    AVCodecContext* context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (context != nullptr &&
        avcodec_parameters_to_context(context, format->streams[video]->codecpar) >= 0 &&
        avcodec_open2(context, codec, nullptr) >= 0) {
        int seen = 0;
        while (av_read_frame(format, packet) >= 0) {
            // The counter moves only for video packets, as && stops at the first false part, so
            // audio packets in between do not shift the index.
            const bool wanted = packet->stream_index == video && seen++ == index;
            // The packet is decoded without those before it. That works because each MJPEG frame
            // is complete in itself; a codec that builds on earlier frames would need them sent
            // first.
            if (wanted && avcodec_send_packet(context, packet) >= 0 &&
                avcodec_receive_frame(context, frame) >= 0) {
                // The decoder may pad its rows, so linesize can exceed the width. Copying row by
                // row gives a plane of exactly width * height bytes, which the callers index as y
                // * 800 + x.
                luma.resize(static_cast<size_t>(frame->width) * frame->height);
                for (int y = 0; y < frame->height; ++y) {
                    std::memcpy(luma.data() + static_cast<size_t>(y) * frame->width,
                                frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                                static_cast<size_t>(frame->width));
                }
            }
            av_packet_unref(packet);
            if (wanted) {
                break;
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return luma;
}

// Paints the record target red above and blue below, as the next frame's capture reads it.
void PaintRecordTarget() {
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    // In a helper ASSERT_TRUE returns from the helper only and not from the test, and it needs a
    // void function.
    ASSERT_TRUE(SUCCEEDED(device->BeginScene()));
    // Clear works on the target that is bound, so both clears have to come between this call and
    // EndRecordFrame.
    g_pRenderSysD3D->SetRecordRenderTarget();
    const D3DRECT top{0, 0, 800, 300};
    const D3DRECT bottom{0, 300, 800, 600};
    device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    device->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    g_pRenderSysD3D->EndRecordFrame();
    device->EndScene();
}

// The mean luma of rows [from, to) of an 800-wide plane.
double MeanLuma(const std::vector<uint8_t>& luma, int from, int to) {
    // The plane must hold at least 800 * to values and to must exceed from, or the division is by
    // zero.
    double sum = 0;
    for (int y = from; y < to; ++y) {
        for (int x = 0; x < 800; ++x) {
            sum += luma[static_cast<size_t>(y) * 800 + x];
        }
    }
    return sum / (800.0 * (to - from));
}

// Luma PSNR of a decoded frame against the B, G, R, A frame (bottom row first) it came from.
double LumaPsnr(const std::vector<uint8_t>& luma, const std::vector<uint8_t>& bgra) {
    constexpr int kW = 800, kH = 600;
    double sum = 0;
    for (int y = 0; y < kH; ++y) {
        // The captured frame starts with the bottom row and the decoded plane with the top one, so
        // row 0 is compared with captured row 599.
        const uint8_t* row = bgra.data() + static_cast<size_t>(kH - 1 - y) * kW * 4;
        for (int x = 0; x < kW; ++x) {
            // These are the BT.601 luma weights in the B, G, R order of the bytes. Full-range luma
            // needs no further scaling: pure red gives 0.299 * 255 = 76 and pure blue 0.114 * 255
            // = 29.
            const double ref = 0.114 * row[4 * x] + 0.587 * row[4 * x + 1] + 0.299 * row[4 * x + 2];
            const double d = luma[static_cast<size_t>(y) * kW + x] - ref;
            sum += d * d;
        }
    }
    const double mse = sum / (kW * kH);
    // Equal pictures have no error and would divide by zero, so they get a fixed high value.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The client with its time in the test's hands: each Frame is one pass of the main loop, and
// FrameUntil repeats it through StepUntil. The net pointer is only for polling; this struct does
// not delete it.
struct Client {
    CSysRoot root;
    CGameMgr game;
    std::unique_ptr<CClientConfig> config;
    test::ExactClock exact;
    test::FakeNetHandler* net = nullptr;

    void Frame() {
        // A twentieth of a second is 50 ms, the length of one recorded frame, so the test's clock
        // and the frame clock advance together.
        exact.counter += test::ExactClock::kCountsPerSecond / 20;
        plat::MSG msg;
        while (plat::PeekMessage(msg)) {
            plat::DispatchMessage(msg);
        }
        // Window messages, network and input are brought up to date before the game's frame, so
        // that frame already works with them.
        net->Poll();
        g_pInputMgr->Update();
        game.Frame(); // record mode steps the frame clock by 50 ms itself
        // Waits until OpenGL has carried out all its commands, so no drawing is left over when the
        // next step begins.
        glFinish();
    }
    template <typename Done> bool FrameUntil(Done done) {
        return test::StepUntil(done, [this] { Frame(); });
    }
};

TEST(ReplayCapture, TheSampleReplayFilmedOnTheDeviceReadsBack) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    const fs::path pack = fs::path(ZOR_BINARY_DIR) / "sample";
    ASSERT_TRUE(fs::exists(pack / "Datas.sai")) << "build the sample first";
    videotest::VideoFolder work;
    ASSERT_FALSE(work.Path().empty());
    // The client is run with the test's folder as its current one; the old one is put back at the
    // end.
    const fs::path previous = fs::current_path();
    fs::current_path(work.Path());
    // The sample is linked, not copied. The record folder is left out because the video is written
    // there: a link would put it into the sample itself.
    for (const auto& entry : fs::directory_iterator(pack)) {
        if (entry.path().filename() != "record") {
            fs::create_symlink(entry.path(), entry.path().filename());
        }
    }
    fs::create_directory("record");
    // Only the replay is linked in, so a video found in this folder afterwards comes from this
    // run.
    fs::create_symlink(pack / "record" / "080329201503.rec", "record/080329201503.rec");

    KeepingBackend backend;
    plat::SetVideoBackend(&backend);
    plat::UseSdlWindowBackend();
    // Declared outside the block because it is compared with the sound after the client is gone.
    uint32_t trackStart = 0;
    {
        auto client = std::make_unique<Client>();
        // Set before the configuration and the singletons are made, so start-up already reads the
        // test's clock.
        plat::SetClockSource(&client->exact);
        client->config = std::make_unique<CClientConfig>();
        client->root.CreateSingletons();
        client->root.Startup1();
        client->root.Startup2();
        ASSERT_EQ(gfx::RecordOf(g_pRenderSysD3D->GetDevice()), nullptr) << "no OpenGL device";
        // The kernel left by start-up is replaced by one with a test timer, local time and
        // network. As the network handler is new, the state manager is attached to its receivers
        // by hand below.
        delete g_pKernel;
        client->net = new test::FakeNetHandler;
        client->net->connected = true;
        auto* clock = new test::FakeLocalTime;
        clock->time = client->exact.TickCount();
        new CKernel(new test::FakeNormalTimer, clock, client->net);
        client->net->m_receivers.Append(
            MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
        g_pClientConfig->replayFileName = "080329201503.rec";
        g_pClientConfig->recordVideo = 1;
        g_pStateMgr->ChangeState(CStateReplay::kStateId);
        // With 50 frames taken, indexes 0 to 49 are used up, so what is painted now is captured as
        // index 50, the one examined later.
        ASSERT_TRUE(client->FrameUntil([&] { return backend.taken >= kPaintedFrame; }));
        PaintRecordTarget();
        ASSERT_TRUE(client->FrameUntil([&] { return backend.taken >= kFrames; }));
        auto* replay = dynamic_cast<CStateReplay*>(g_pStateMgr->GetCurrentState());
        ASSERT_NE(replay, nullptr);
        ASSERT_EQ(replay->GetTrack(0).used, 1) << "the song started";
        // Read while the replay state still exists, before the change of state below leaves it.
        trackStart = replay->GetTrack(0).start;
        g_pStateMgr->ChangeState(kAfterwards);
        ASSERT_TRUE(client->FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == kAfterwards; }));
        // The client is shut down while its clock is still installed. The clock is a member of the
        // client, so it is uninstalled before the block destroys both.
        client->root.ShutdownSystems();
        client->root.DestroySingletons();
        plat::SetClockSource(nullptr);
    }
    plat::SetVideoBackend(nullptr);

    std::string saved;
    std::vector<std::string> temps;
    for (const auto& e : fs::directory_iterator("record")) {
        const std::string name = e.path().filename().string();
        // The longer ending is tested first, since a temporary file's name ends in ".avi" as well.
        if (name.ends_with("_temp.avi")) {
            temps.push_back(name);
        } else if (name.ends_with(".avi")) {
            saved = e.path().string();
        }
    }
    // A good save leaves no temporary file behind. The message is built only when the check fails,
    // so front() is not called on an empty list.
    EXPECT_TRUE(temps.empty()) << temps.front();
    ASSERT_FALSE(saved.empty());
    const videotest::SavedVideo v = videotest::ReadSaved(saved);
    ASSERT_TRUE(v.opened);
    EXPECT_TRUE(v.mjpeg);
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 600);
    EXPECT_EQ(v.rateNum, 20);
    EXPECT_EQ(v.rateDen, 1);
    EXPECT_EQ(v.frames, backend.taken);
    EXPECT_TRUE(v.pcm);
    EXPECT_EQ(v.sampleRate, 44100);
    EXPECT_EQ(v.channels, 2);
    // Half the samples is the number of audio frames; the sound may differ from the video's length
    // by up to one video frame, 2205.
    EXPECT_NEAR(static_cast<double>(v.samples.size() / 2), v.frames * 2205.0, 2205.0);

    ASSERT_EQ(backend.kept.size(), CRenderSysD3D::kRecordFrameBytes);
    const std::vector<uint8_t> luma = DecodedLuma(saved, kComparedFrame);
    ASSERT_EQ(luma.size(), 800u * 600u);
    // 35 dB allows a mean squared error of about 20.6, or some 4.5 luma steps a pixel, which
    // leaves room for JPEG loss but not for a shifted or flipped picture.
    EXPECT_GE(LumaPsnr(luma, backend.kept), 35.0);

    // The frame painted red above and blue below stays so (red's luma 76, blue's 29).
    const std::vector<uint8_t> painted = DecodedLuma(saved, kPaintedFrame);
    ASSERT_EQ(painted.size(), 800u * 600u);
    // Eight rows are left out on each side of both halves. The colours meet at row 300, inside the
    // 8-row JPEG block 296-303, where the compression mixes them.
    EXPECT_NEAR(MeanLuma(painted, 8, 292), 76.0, 6.0);
    EXPECT_NEAR(MeanLuma(painted, 308, 592), 29.0, 6.0);

    // The sample song is a click on every beat from its start: the first click is heard
    // where the song's track was placed.
    size_t first = 0;
    // The scan runs over both channels, so the index is halved to get the frame: sample 88200 is
    // frame 44100, or 1000 ms. A silent track runs to the end and fails the assertion.
    while (first < v.samples.size() && std::abs(v.samples[first]) < 2000) {
        ++first;
    }
    ASSERT_LT(first, v.samples.size());
    EXPECT_NEAR(static_cast<double>(first / 2) * 1000.0 / 44100.0, trackStart, 1.0);
    // Restored only now, because the saved video's path is relative to the test's folder.
    fs::current_path(previous);
}

} // namespace
