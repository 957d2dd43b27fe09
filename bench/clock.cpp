// bench-clock [--seconds N]: what a player hears against the note clock. A generated chart
// and song go through the note engine as the playing state drives them: the song waits,
// paused, for the chart's ready point, the engine's ready list resumes it, and the engine
// runs 60 frames a second. Output: a sound device when one opens, else OpenAL Soft's null
// output, mixing in periods of 256 frames. Each frame reads, at one moment, the note
// clock's place in the song (the timer now less the time the engine cued the song to)
// and the song's position as heard (carried on between mixes) and as the last mix left it.
//   offset_ms    mean of (heard position - note clock)
//   jitter_ms    its standard deviation; drift_ms: its mean over the last 10 s less the
//                first 10 s
//   latency_ms   the output's, as it reports it; underruns: the song's stream ran dry
//   jitter_ratio jitter of the heard position / jitter of the last mix's position, read
//                at the same moments
// A reading the scheduler interrupted between the two clocks is left out (and counted).
// Fails (exit 1) when jitter_ratio > 0.3, the period is not 256 frames, the latency is
// negative or the stream underran. The absolute figures are for information.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/audio/Audio.h"
#include "platform/clock/Utilix.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "system/HiResTimer.h"
#include "system/Kernel.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/makesong/Song.h"

namespace audio = plat::audio;

namespace {

constexpr int kPeriodFrames = 256;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kMaxRatio = 0.3;
// Longer than this between the two clock reads, a frame's reading has no single moment.
constexpr double kMaxReadSeconds = 0.0002;
constexpr uint32_t kReadyTrack = 9; // a background key-sound track

struct Sample {
    double note;  // the note clock's place in the song, seconds
    double heard; // the song's position as heard
    double mixed; // as the last mix left it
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

const char* OutputName(audio::Output output) {
    switch (output) {
    case audio::Output::Null:
        return "null";
    case audio::Output::Loopback:
        return "loopback";
    default:
        return "device";
    }
}

// The playing state's part: the song starts at the chart's ready point.
class SongStarter {
public:
    void OnReady(int, CNewNote*) {
        g_pSoundMgr->ResumeSong();
        started = true;
    }
    bool started = false;
};

// A chart of `seconds` at 120 BPM whose ready point is tick 0, and its song.
bool WriteSongAndChart(double seconds, NoteHeader* header) {
    chartmaker::ChartSource source;
    source.tempo = 120.0f;
    source.difficulties[0].lastMeasure = static_cast<uint32_t>(seconds / 2.0) + 2;
    source.difficulties[0].records = {
        {0, static_cast<uint16_t>(kReadyTrack), {chartmaker::Word(chart::kValueReady) | 1u << 26}}};
    const chartmaker::ChartImage image = chartmaker::BuildChart(source);
    *header = image.header;
    makesong::SongParams params;
    params.seconds = seconds + 6.0;
    params.toneLevel = 0.2f;
    return chartmaker::WriteBinaryFile("song.ogn", image.file) &&
           makesong::WriteSong("song.ogg", params);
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
    if (!(seconds >= 4.0 && seconds <= 3600.0)) {
        std::fprintf(stderr, "bench-clock: 4 to 3600 seconds\n");
        return 2;
    }
    const double edge = std::min(10.0, seconds / 4.0); // the drift's windows

    std::error_code ec;
    const std::filesystem::path home = std::filesystem::current_path(ec);
    std::string folder = (std::filesystem::temp_directory_path(ec) / "bench-clock-XXXXXX").string();
    if (ec || mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "bench-clock: no temporary folder\n");
        return 1;
    }
    setenv("TMPDIR", folder.c_str(), 1);
    const auto cleanUp = [&] {
        if (chdir(home.c_str()) != 0) {
            std::fprintf(stderr, "bench-clock: cannot return to %s\n", home.c_str());
        }
        std::filesystem::remove_all(folder, ec);
    };
    NoteHeader header;
    if (!WriteSongAndChart(seconds, &header)) {
        std::fprintf(stderr, "bench-clock: cannot write the chart and the song\n");
        cleanUp();
        return 1;
    }

    int status = 1;
    {
        CHiResTimer timer;
        ILocalTime* frameClock = CreateLocalTime();
        CKernel kernel(CreateNormalTimer(), frameClock, nullptr);
        CRoomMgr room;
        room.deviceList = 1; // keyboard
        CSysMusic music;
        audio::InitOptions options;
        options.output = audio::Output::Auto;
        options.periodFrames = kPeriodFrames;
        audio::OutputInfo info;
        music.Init(options);
        if (music.GetSystem() == nullptr ||
            music.GetSystem()->GetOutputInfo(&info) != audio::Result::Ok) {
            std::fprintf(stderr, "bench-clock: no audio output\n");
            cleanUp();
            return 1;
        }
        CSoundMgr soundMgr;
        soundMgr.CreateChannels();
        soundMgr.PlaySong("song.ogg");

        CNoteController controller;
        controller.Create();
        CNewNote& note = *controller.GetNote();
        note.SetSpeed(0);
        note.SetDifficulty(0);
        SongStarter starter;
        note.m_onReady.Append(MakeMemberDelegate(&starter, &SongStarter::OnReady));
        if (!note.LoadNote("song.ogg", &header)) {
            std::fprintf(stderr, "bench-clock: the chart does not load\n");
            cleanUp();
            return 1;
        }
        note.Start(0);

        std::vector<Sample> samples;
        samples.reserve(static_cast<size_t>(seconds / kFrameSeconds) + 16);
        int64_t latencyNs = 0;
        size_t interrupted = 0;
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            next += std::chrono::microseconds(static_cast<int64_t>(kFrameSeconds * 1e6));
            std::this_thread::sleep_until(next);
            frameClock->Update();
            controller.Update(true);
            music.Update();
            if (note.GetState() != CNewNote::STATE_PLAYING) {
                break;
            }
            if (!starter.started || !soundMgr.songCued) {
                continue;
            }
            // The note clock read on both sides of the song's position: its middle.
            const double before = timer.GetTime();
            audio::PlaybackClock clock;
            const audio::Result read = soundMgr.songHandle->channel.GetPlaybackClock(&clock);
            const double after = timer.GetTime();
            const double noteTime = (before + after) / 2.0 - soundMgr.songCue;
            if (read != audio::Result::Ok || noteTime > seconds) {
                break;
            }
            latencyNs = clock.latencyNs;
            if (after - before > kMaxReadSeconds) {
                ++interrupted;           // no common moment
            } else if (noteTime > 0.5) { // once the song is really under way
                samples.push_back({noteTime, clock.heard, clock.seconds});
            }
        }
        uint32_t underruns = 0;
        music.GetSystem()->GetStreamUnderruns(&underruns);
        controller.Destroy();

        if (samples.size() < 4 || samples.back().note < seconds - 1.0) {
            std::fprintf(stderr, "bench-clock: the song stopped after %zu frames\n",
                         samples.size());
            cleanUp();
            return 1;
        }
        std::vector<double> heard, mixed, head, tail;
        for (const Sample& s : samples) {
            heard.push_back(s.heard - s.note);
            mixed.push_back(s.mixed - s.note);
            if (s.note < samples.front().note + edge) {
                head.push_back(heard.back());
            } else if (s.note > samples.back().note - edge) {
                tail.push_back(heard.back());
            }
        }
        const double offset = Mean(heard);
        const double jitter = StdDev(heard);
        const double bareJitter = StdDev(mixed);
        const double drift = std::fabs(Mean(tail) - Mean(head));
        const double ratio = bareJitter > 0.0 ? jitter / bareJitter : 0.0;
        const double latency = static_cast<double>(latencyNs) * 1e-9;

        std::printf("song %.0f s, %zu frames at 60 Hz, output %s at %d Hz, period %d frames "
                    "(%.2f ms)\n",
                    seconds, samples.size(), OutputName(info.output), info.sampleRate,
                    info.periodFrames, 1e3 * info.periodFrames / std::max(info.sampleRate, 1));
        std::printf("readings left out, interrupted between the clocks: %zu\n", interrupted);
        std::printf("heard - note clock: mean %.3f ms, deviation %.3f ms; last mix - note "
                    "clock: mean %.3f ms, deviation %.3f ms\n",
                    offset * 1e3, jitter * 1e3, Mean(mixed) * 1e3, bareJitter * 1e3);
        bool ok = true;
        if (ratio > kMaxRatio) {
            std::printf("FAIL: jitter ratio %.3f above %.1f\n", ratio, kMaxRatio);
            ok = false;
        }
        if (info.periodFrames != kPeriodFrames) {
            std::printf("FAIL: period %d frames, not %d\n", info.periodFrames, kPeriodFrames);
            ok = false;
        }
        if (latencyNs < 0) {
            std::printf("FAIL: negative latency\n");
            ok = false;
        }
        if (underruns != 0) {
            std::printf("FAIL: %u stream underruns\n", underruns);
            ok = false;
        }
        std::printf("RESULT output=%s period=%d offset_ms=%.3f jitter_ms=%.3f drift_ms=%.3f "
                    "latency_ms=%.2f underruns=%u jitter_ratio=%.3f\n",
                    OutputName(info.output), info.periodFrames, offset * 1e3, jitter * 1e3,
                    drift * 1e3, latency * 1e3, underruns, ratio);
        status = ok ? 0 : 1;
    }
    cleanUp();
    return status;
}
