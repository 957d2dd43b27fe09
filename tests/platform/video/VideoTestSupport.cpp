/*
 * Makes the input for the video tests and reads their output back. Frames of two colours go
 * through a capture object into a temporary file, and a finished file is demuxed into a
 * SavedVideo: its streams are described, its PCM samples gathered, and its first video packet
 * decoded and averaged to two colours. Failure reports take a separate path, through a log hook
 * into a global list guarded by a mutex. Since a ReportLog empties that list and installs the hook
 * when built, and removes the hook when destroyed, only one should live at a time.
 */
#include "tests/platform/video/VideoTestSupport.h"

#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace videotest {

namespace {

// The hook is a plain function with no object to write to, so the list has to be global. The lock
// lets reports arrive from a thread other than the test's.
std::mutex g_reportMutex;
std::vector<std::string> g_reports;

void Collect(const char* text) {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    g_reports.emplace_back(text);
}

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Mean colour of a 100 x 100 block centred at (x, y) of an RGB24 picture.
void MeanColour(const uint8_t* rgb, int stride, int x, int y, double out[3]) {
    // The block reaches 50 pixels each way, so the centre has to lie at least that far inside the
    // picture. The calls below use (400, 150) and (400, 450).
    double sum[3] = {};
    for (int j = y - 50; j < y + 50; ++j) {
        for (int i = x - 50; i < x + 50; ++i) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += rgb[j * stride + i * 3 + c];
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        // 100 * 100 pixels were summed for each channel.
        out[c] = sum[c] / 10000.0;
    }
}

// When a step fails, the fields it would have set keep their defaults, so the test's own checks
// show the failure. One packet is enough to get a picture because MJPEG frames do not depend on
// each other.
void DecodeFirst(const AVCodecParameters* params, const AVPacket* packet, SavedVideo* out) {
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    AVCodecContext* context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    if (context != nullptr && avcodec_parameters_to_context(context, params) >= 0 &&
        avcodec_open2(context, codec, nullptr) >= 0 && avcodec_send_packet(context, packet) >= 0 &&
        avcodec_receive_frame(context, frame) >= 0) {
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
        out->pixelFormat = name != nullptr ? name : "";
        // The size stays the same; only the pixel format changes, to packed RGB with one plane and
        // 3 bytes a pixel.
        SwsContext* sws = sws_getContext(frame->width, frame->height,
                                         static_cast<AVPixelFormat>(frame->format), frame->width,
                                         frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                         nullptr, nullptr);
        std::vector<uint8_t> rgb(static_cast<size_t>(frame->width) * frame->height * 3);
        uint8_t* dst[1] = {rgb.data()};
        const int strides[1] = {frame->width * 3};
        // The sampling points are fixed for 800 x 600; in a smaller picture the blocks could reach
        // past the buffer.
        if (sws != nullptr && frame->width == kWidth && frame->height == kHeight) {
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, strides);
            MeanColour(rgb.data(), strides[0], kWidth / 2, kHeight / 4, out->top);
            MeanColour(rgb.data(), strides[0], kWidth / 2, kHeight * 3 / 4, out->bottom);
        }
        sws_freeContext(sws);
    }
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

} // namespace

std::unique_ptr<uint8_t[]> TwoColourFrame(Bgra top, Bgra bottom) {
    constexpr size_t kRowBytes = size_t{kWidth} * 4;
    // Not value-initialised: every byte is written below, and zeroing is slow unoptimised.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[kRowBytes * kHeight]);
    // One row of each colour, copied: filling pixel by pixel is slow under the sanitizers.
    uint8_t rows[2][kRowBytes];
    for (int half = 0; half < 2; ++half) {
        // Index 0 is the bottom colour, to match the order of the rows in memory.
        const Bgra c = half == 0 ? bottom : top;
        for (size_t x = 0; x < kRowBytes; x += 4) {
            rows[half][x] = c.b;
            rows[half][x + 1] = c.g;
            rows[half][x + 2] = c.r;
            rows[half][x + 3] = 255;
        }
    }
    // Bottom row first: memory rows from kHeight / 2 on are the screen's top half.
    for (int row = 0; row < kHeight; ++row) {
        std::memcpy(frame.get() + row * kRowBytes, rows[row >= kHeight / 2 ? 1 : 0], kRowBytes);
    }
    return frame;
}

VideoFolder::VideoFolder() {
    // mkdtemp replaces the six X's in place, so it needs the writable buffer. On failure the path
    // stays empty, which a test can check through Path().
    std::string pattern = testing::TempDir() + "zor-video-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

VideoFolder::~VideoFolder() {
    std::error_code ec;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(m_path, ec);
}

ReportLog::ReportLog() {
    {
        // Lines left by an earlier log are dropped before the hook goes in, so a test sees only
        // its own reports.
        std::lock_guard<std::mutex> lock(g_reportMutex);
        g_reports.clear();
    }
    plat::SetVideoLogHook(&Collect);
}

ReportLog::~ReportLog() {
    plat::SetVideoLogHook(nullptr);
}

const std::vector<std::string>& ReportLog::Lines() const {
    return g_reports;
}

bool ReportLog::Has(std::initializer_list<std::string> parts) const {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    for (const std::string& line : g_reports) {
        // The parts may stand in any order but must share one line: "x_temp.avi" in one report and
        // "not started" in another do not match.
        bool all = true;
        for (const std::string& part : parts) {
            all = all && line.find(part) != std::string::npos;
        }
        if (all) {
            return true;
        }
    }
    return false;
}

std::string ReportLog::All() const {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    std::string all;
    for (const std::string& line : g_reports) {
        all += line + "\n";
    }
    return all;
}

SavedVideo ReadSaved(const std::string& path) {
    SavedVideo out;
    AVFormatContext* input = nullptr;
    // A file that cannot be opened gives the default result, with opened false and no frames.
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
        return out;
    }
    out.opened = true;
    // No packet has stream index -1, so a missing stream matches nothing below. With several
    // streams of one kind the last is described, which is why the tests check the counts too.
    int video = -1, audio = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++out.videoStreams;
            video = static_cast<int>(i);
            out.mjpeg = s->codecpar->codec_id == AV_CODEC_ID_MJPEG;
            out.width = s->codecpar->width;
            out.height = s->codecpar->height;
            out.rateNum = s->avg_frame_rate.num;
            out.rateDen = s->avg_frame_rate.den;
        } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++out.audioStreams;
            audio = static_cast<int>(i);
            out.pcm = s->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE;
            out.sampleRate = s->codecpar->sample_rate;
            out.channels = s->codecpar->ch_layout.nb_channels;
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == video) {
            // This counts packets, not decoded pictures; only the first is decoded.
            if (out.frames++ == 0) {
                DecodeFirst(input->streams[video]->codecpar, packet, &out);
            }
        } else if (packet->stream_index == audio && out.pcm) {
            // The packet's size is in bytes, two to a sample. The bytes are taken as they are,
            // which suits a little-endian machine, and only when the codec is 16-bit PCM.
            const auto* s = reinterpret_cast<const int16_t*>(packet->data);
            out.samples.insert(out.samples.end(), s, s + packet->size / 2);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return out;
}

std::unique_ptr<CBaseObj> Capture(const std::string& temp, int frames) {
    std::unique_ptr<CBaseObj> video(CreateObj(nullptr));
    video->Open(temp.c_str());
    video->SetFrameRate(20);
    for (int i = 0; i < frames; ++i) {
        // The green of the top half grows by 40 a frame, so frames differ: 0, 40, 80 for three.
        // From the eighth frame on it wraps, as 280 becomes 24.
        const auto shade = static_cast<uint8_t>(40 * i);
        EXPECT_TRUE(video->AddFrame(TwoColourFrame({0, 0, 255}, {255, shade, 0}))) << i;
    }
    // The caller gets a stopped capture and goes on with SetDuration, AddSound and Save.
    video->Stop();
    return video;
}

} // namespace videotest
