// bench-clock [--seconds N]: a generated song (3 minutes by default) streamed through the
// audio system on OpenAL Soft's null output, read against the note clock once a frame at
// 60 Hz, as the playing state reads them:
//   latency: from resuming the song to the mix that takes its first sample (found by the
//            device clock's offset pair, timed by polling every 0.1 ms);
//   jitter:  standard deviation of (song position - note clock) over the frames;
//   drift:   mean of (song position - note clock) over the last 10 s minus the first 10 s.
// Targets: latency <= 2 periods + 5 ms, jitter <= period / sqrt(12) + 1 ms, drift <= 5 ms.
// Ends with "RESULT backend=... period=... latency_ms=... jitter_ms=... drift_ms=...";
// exits 1 when a target is missed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "system/HiResTimer.h"
#include "tools/makesong/Song.h"

namespace audio = plat::audio;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kEdgeSeconds = 10.0; // window at each end for the drift

struct Sample {
    double noteClock; // seconds since the resume
    double position;  // seconds into the song
};

double Mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) {
        sum += x;
    }
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

double StdDev(const std::vector<double>& v) {
    const double mean = Mean(v);
    double sum = 0.0;
    for (double x : v) {
        sum += (x - mean) * (x - mean);
    }
    return v.size() > 1 ? std::sqrt(sum / static_cast<double>(v.size() - 1)) : 0.0;
}

const char* BackendName(audio::Output output) {
    switch (output) {
    case audio::Output::Null:
        return "null";
    case audio::Output::Loopback:
        return "loopback";
    default:
        return "device";
    }
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 180.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench-clock [--seconds N]\n");
            return 2;
        }
    }
    if (!(seconds >= 2 * kEdgeSeconds + 1.0)) {
        std::fprintf(stderr, "bench-clock: at least %.0f seconds\n", 2 * kEdgeSeconds + 1.0);
        return 2;
    }

    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "bench-clock-XXXXXX").string();
    if (ec || mkdtemp(folder.data()) == nullptr) {
        std::fprintf(stderr, "bench-clock: no temporary folder\n");
        return 1;
    }
    makesong::SongParams params;
    params.seconds = seconds + 1.0;
    params.toneLevel = 0.2f;
    const std::string song = folder + "/song.ogg";
    if (!makesong::WriteSong(song, params)) {
        std::fprintf(stderr, "bench-clock: cannot write the song\n");
        return 1;
    }

    audio::System system;
    audio::InitOptions options;
    options.output = audio::Output::Null;
    options.periodFrames = 256;
    audio::OutputInfo info;
    audio::Sound* stream = nullptr;
    audio::Channel channel;
    if (system.Init(32, options) != audio::Result::Ok ||
        system.GetOutputInfo(&info) != audio::Result::Ok ||
        system.CreateStream(song.c_str(), audio::kLoopOff, &stream) != audio::Result::Ok ||
        system.PlaySound(stream, true, &channel) != audio::Result::Ok) {
        std::fprintf(stderr, "bench-clock: the audio system does not play\n");
        std::filesystem::remove_all(folder, ec);
        return 1;
    }
    const double period = static_cast<double>(info.periodFrames) / info.sampleRate;
    // As in the playing state: the song waits paused, its stream filled, until resumed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    CHiResTimer noteClock;
    const double resumeAt = noteClock.GetTime();
    channel.SetPaused(false);

    // Poll closely for the first mix of the song, then read once a frame.
    audio::PlaybackClock first;
    while (channel.GetPlaybackClock(&first) == audio::Result::Ok && first.seconds <= 0.0) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double seenAt = noteClock.GetTime() - resumeAt;

    std::vector<Sample> samples;
    samples.reserve(static_cast<size_t>(seconds / kFrameSeconds) + 16);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += std::chrono::microseconds(static_cast<int64_t>(kFrameSeconds * 1e6));
        std::this_thread::sleep_until(next);
        const double now = noteClock.GetTime() - resumeAt;
        system.Update();
        audio::PlaybackClock clock;
        if (now > seconds || channel.GetPlaybackClock(&clock) != audio::Result::Ok) {
            break;
        }
        samples.push_back({now, clock.seconds});
    }
    uint32_t underruns = 0;
    system.GetStreamUnderruns(&underruns);
    system.Close();
    std::filesystem::remove_all(folder, ec);
    if (samples.size() < 2 * static_cast<size_t>(kEdgeSeconds / kFrameSeconds)) {
        std::fprintf(stderr, "bench-clock: the song stopped after %zu frames\n", samples.size());
        return 1;
    }

    std::vector<double> lead;
    std::vector<double> head;
    std::vector<double> tail;
    for (const Sample& s : samples) {
        const double d = s.position - s.noteClock;
        lead.push_back(d);
        if (s.noteClock < kEdgeSeconds) {
            head.push_back(d);
        } else if (s.noteClock > samples.back().noteClock - kEdgeSeconds) {
            tail.push_back(d);
        }
    }
    // The device clock's pair says how much of the song had been mixed when the first
    // mix was seen: beyond one period, mixes were missed and the first came that much
    // earlier.
    const double latency = seenAt - std::max(0.0, first.seconds - period);
    const double jitter = StdDev(lead);
    // Frames where the mix fell more than two periods behind its usual place: the mixer
    // thread did not get the processor in time (a busy machine).
    std::vector<double> sorted = lead;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const size_t late = static_cast<size_t>(
        std::count_if(lead.begin(), lead.end(), [&](double d) { return d < median - 2 * period; }));
    const double drift = std::fabs(Mean(tail) - Mean(head));

    const double latencyTarget = 2 * period + 0.005;
    const double jitterTarget = period / std::sqrt(12.0) + 0.001;
    const double driftTarget = 0.005;
    std::printf("song %.0f s, %zu frames at 60 Hz, output %s at %d Hz, period %d frames "
                "(%.2f ms), stream underruns %u\n",
                seconds, samples.size(), BackendName(info.output), info.sampleRate,
                info.periodFrames, period * 1e3, underruns);
    std::printf("frames with the mix more than 2 periods late: %zu\n", late);
    std::printf("latency %.2f ms (target <= %.2f), jitter %.2f ms (target <= %.2f), "
                "drift %.2f ms (target <= %.2f)\n",
                latency * 1e3, latencyTarget * 1e3, jitter * 1e3, jitterTarget * 1e3, drift * 1e3,
                driftTarget * 1e3);
    std::printf("RESULT backend=%s period=%d latency_ms=%.2f jitter_ms=%.2f drift_ms=%.2f\n",
                BackendName(info.output), info.periodFrames, latency * 1e3, jitter * 1e3,
                drift * 1e3);
    return latency <= latencyTarget && jitter <= jitterTarget && drift <= driftTarget ? 0 : 1;
}
