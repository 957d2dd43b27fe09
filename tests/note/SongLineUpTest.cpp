// The song heard on the note clock: on the loopback device, with the process clock kept in
// step with the mixed frames, a click of the song at chart tick T reaches the listener
// when the note clock reaches T, whatever the output's latency, from the resume at the
// chart's ready point and again after the song was paused and resumed.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/os/ScopedEnv.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/note/NewNoteTest.h"
#include "tools/makesong/Song.h"

namespace {

using notetest::kCountsPerSecond;
using notetest::ReadyWord;
using notetest::Stage;

constexpr int kRate = 48000;
constexpr uint64_t kCountsPerFrame = kCountsPerSecond / kRate; // 30: exact
constexpr int kPeriod = 256;
constexpr uint64_t kFrameCounts = kCountsPerSecond / 60;
constexpr double kTicksPerSecond = 96.0; // 120 BPM
constexpr double kFirstClick = 0.3;      // song seconds; one click a beat after it
constexpr double kBeat = 0.5;
constexpr uint32_t kMarker = chartmaker::Word(chart::kValueMarker) | 1u << 26;

class LineUpStarter {
public:
    void OnReady(int, CNewNote*) { g_pSoundMgr->ResumeSong(); }
};

struct LineUpCase {
    const char* name;
    int64_t latencyNs;
    double pauseAt;  // note-clock song seconds; 0: never paused
    double resumeAt; // likewise
};

const LineUpCase kCases[] = {
    {"no latency", 0, 0.0, 0.0},
    {"37 ms latency", 37'000'000, 0.0, 0.0},
    {"no latency, paused and resumed", 0, 1.9, 2.43},
    {"113 ms latency, paused and resumed", 113'000'000, 1.9, 2.43},
};

struct FramePlace {
    double time; // seconds of the clock
    double position;
};

// When the note clock reached tick, between the frames around it.
double ClockReached(const std::vector<FramePlace>& frames, double tick) {
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].position >= tick && frames[i - 1].position < tick) {
            const FramePlace& a = frames[i - 1];
            const FramePlace& b = frames[i];
            return a.time + (tick - a.position) / (b.position - a.position) * (b.time - a.time);
        }
    }
    return -1.0;
}

TEST(SongLineUp, AClickAtTickTIsHeardWhenTheNoteClockReachesT) {
    for (const LineUpCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        plat::ScopedEnv tmp("TMPDIR", stage.dir.Path().c_str());
        CSysMusic music;
        plat::audio::InitOptions options;
        options.output = plat::audio::Output::Loopback;
        options.sampleRate = kRate;
        options.loopbackLatencyNs = c.latencyNs;
        options.loopbackOnProcessClock = true;
        ASSERT_EQ(music.Init(options), 1);
        CSoundMgr soundMgr;
        soundMgr.CreateChannels();
        const uint64_t origin = stage.clock.counter; // the output's frame 0

        // The ready point at tick 0 is the song's first sample; a marker later on is not
        // (it must not move a later resume); 8 s of chart.
        const std::string song = stage.WriteChart(
            {{0, notetest::kReadyTrack, {ReadyWord()}}, {1, notetest::kReadyTrack, {kMarker}}}, 3);
        makesong::SongParams params;
        params.seconds = 7.0;
        params.firstBeat = kFirstClick;
        params.sampleRate = kRate;
        ASSERT_TRUE(makesong::WriteSong("song.ogg", params));
        soundMgr.PlaySong("song.ogg");

        notetest::PassOnLog sounds;
        LineUpStarter starter;
        CNewNote& note = stage.Begin(song);
        note.SetSoundSink(&sounds);
        note.m_onReady.Append(MakeMemberDelegate(&starter, &LineUpStarter::OnReady));

        // Frames at 60 Hz and periods of the mixer interleave on one clock; the frames
        // start at an odd phase against the periods.
        std::vector<float> out;
        std::vector<FramePlace> frames;
        uint64_t nextPeriod = origin + kPeriod * kCountsPerFrame;
        uint64_t nextFrame = origin + 11111;
        bool paused = false;
        bool resumed = false;
        const auto songTime = [&] { return note.GetPosition() / kTicksPerSecond; };
        while (note.GetState() == CNewNote::STATE_PLAYING && songTime() < 6.0) {
            if (nextPeriod <= nextFrame) {
                stage.clock.counter = nextPeriod;
                music.Update();
                std::vector<float> block(kPeriod * 2);
                ASSERT_EQ(music.GetSystem()->RenderLoopback(block.data(), kPeriod),
                          plat::audio::Result::Ok);
                out.insert(out.end(), block.begin(), block.end());
                nextPeriod += kPeriod * kCountsPerFrame;
                continue;
            }
            stage.Frame(nextFrame - stage.clock.counter);
            nextFrame += kFrameCounts;
            frames.push_back({static_cast<double>(stage.clock.counter) / kCountsPerSecond,
                              static_cast<double>(note.GetPosition())});
            if (c.pauseAt > 0.0 && !paused && songTime() >= c.pauseAt) {
                paused = true;
                soundMgr.songHandle->Pause();
            }
            if (c.resumeAt > 0.0 && !resumed && songTime() >= c.resumeAt) {
                resumed = true;
                soundMgr.ResumeSong();
            }
        }
        ASSERT_EQ(sounds.cues.size(), 2u) << "the ready point and the marker";
        ASSERT_TRUE(soundMgr.songHandle->IsPlaying());

        const double start = static_cast<double>(origin) / kCountsPerSecond;
        const double latency = static_cast<double>(c.latencyNs) * 1e-9;
        const std::vector<double> clicks = makesong::FindClicks(out, 2, kRate, 0.2f, 0.1);
        std::vector<int> beats;
        for (const double onset : clicks) {
            const double heard = start + onset + latency;
            // The beat the note clock was on when it was heard.
            const double tick = (frames.back().position - frames.front().position) /
                                    (frames.back().time - frames.front().time) *
                                    (heard - frames.back().time) +
                                frames.back().position;
            const int beat =
                static_cast<int>(std::lround((tick / kTicksPerSecond - kFirstClick) / kBeat));
            const double at = ClockReached(frames, (kFirstClick + beat * kBeat) * kTicksPerSecond);
            EXPECT_NEAR(heard, at, 0.001) << "beat " << beat;
            beats.push_back(beat);
        }
        // Every beat is heard, but those the pause took.
        std::vector<int> expected;
        for (int beat = 0; kFirstClick + beat * kBeat < songTime() - latency - 0.01; ++beat) {
            const double t = kFirstClick + beat * kBeat;
            if (c.pauseAt == 0.0 || t < c.pauseAt || t > c.resumeAt + latency + 0.01) {
                expected.push_back(beat);
            }
        }
        EXPECT_EQ(beats, expected);
    }
}

} // namespace
