// Saving a capture: the input is the temporary file (a video-only AVI of MJPEG frames);
// Save copies its frames beside one mixed sound track. The result is a file that reads back
// with both streams, or a clean failure that leaves no file.
//
// With ZOR_CAPTURE_SEEDS=<folder> the target writes its seeds there and ends: a 3-frame
// capture and cuts of it, made by the capture layer itself (captures have no other writer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/text/Gbk.h"
#include "platform/video/CaptureDetail.h"
#include "platform/video/Vidora.h"
#include "tests/fuzz/common/FuzzFeed.h"
#include "tools/makesong/Song.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

namespace detail = plat::video::detail;

std::string g_temp, g_final;
detail::SaveSettings g_settings;

void DropReport(const char*) {}

std::unique_ptr<uint8_t[]> SeedFrame(uint8_t shade) {
    auto frame = std::make_unique<uint8_t[]>(detail::kFrameBytes);
    for (int i = 0; i < detail::kFrameBytes; i += 4) {
        const int row = i / (detail::kFrameWidth * 4);
        frame[i] = row < detail::kFrameHeight / 2 ? 255 : 0;
        frame[i + 1] = shade;
        frame[i + 2] = row < detail::kFrameHeight / 2 ? 0 : 255;
        frame[i + 3] = 255;
    }
    return frame;
}

void WriteSeeds(const std::string& folder) {
    const std::string whole = folder + "/seed-3-frames";
    std::unique_ptr<CBaseObj> video(CreateObj(nullptr));
    video->Open(whole.c_str());
    video->SetFrameRate(20);
    for (int i = 0; i < 3; ++i) {
        if (!video->AddFrame(SeedFrame(static_cast<uint8_t>(60 * i)))) {
            std::exit(1);
        }
    }
    video->Stop();
    const auto size = std::filesystem::file_size(whole);
    for (const int percent : {3, 30, 50, 70, 95}) {
        const std::string cut = folder + "/seed-cut-" + std::to_string(percent);
        std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, size * static_cast<unsigned>(percent) / 100);
    }
    std::exit(0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    detail::QuietLibraryLog();
    av_log_set_level(AV_LOG_QUIET);
    plat::SetVideoLogHook(&DropReport);
    if (const char* seeds = std::getenv("ZOR_CAPTURE_SEEDS")) {
        WriteSeeds(seeds);
    }
    const std::string& scratch = fuzz::ScratchFolder("zor-fuzz-capture");
    g_temp = scratch + "/capture_temp.avi";
    g_final = scratch + "/capture.avi";
    makesong::SongParams song;
    song.seconds = 0.3;
    song.bpm = 600;
    song.channels = 1;
    song.sampleRate = 22050;
    if (!makesong::WriteSong(scratch + "/song.wav", song, makesong::Format::Wav)) {
        std::abort();
    }
    g_settings.framesPerSecond = 20;
    g_settings.durationMs = 150;
    g_settings.sounds.push_back({scratch + "/song.wav", 20, 150, 130});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FILE* temp = std::fopen(g_temp.c_str(), "wb");
    if (temp == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, temp) != size) {
        std::abort();
    }
    std::fclose(temp);
    std::error_code ec;
    std::filesystem::remove(g_final, ec);

    const bool saved = detail::SaveCapture(g_temp, g_final, g_settings);
    if (!saved) {
        if (std::filesystem::exists(g_final)) {
            std::abort(); // a failure leaves no file
        }
        return 0;
    }
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, g_final.c_str(), nullptr, nullptr) < 0) {
        std::abort();
    }
    const bool twoStreams = input->nb_streams == 2;
    avformat_close_input(&input);
    if (!twoStreams) {
        std::abort();
    }
    return 0;
}
