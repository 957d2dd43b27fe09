// What the listener hears on the loopback device with the process clock kept in step with
// the mixed frames: positions move on between mixes, less the output's latency, and a
// resume starts a play so that a given point is heard at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock/Clock.h"
#include "tests/platform/audio/AudioTestSupport.h"

namespace audiotest {
namespace {

using audio::Result;

// Whole nanoseconds: 48 kHz frames are exact.
class StepClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return ns; }
    uint64_t Frequency() override { return 1'000'000'000; }
    uint32_t TickCount() override { return static_cast<uint32_t>(ns / 1'000'000); }
    uint32_t MilliTime() override { return TickCount(); }
    void Sleep(uint32_t ms) override { ns += uint64_t{ms} * 1'000'000; }

    uint64_t ns = 7'000'000'000;
};

constexpr int kStepRate = 48000;
constexpr int kPeriod = 256;

class EarClockTest : public testing::TestWithParam<int64_t> {
protected:
    void SetUp() override {
        plat::SetClockSource(&clock);
        start = clock.ns;
        audio::InitOptions options;
        options.output = audio::Output::Loopback;
        options.sampleRate = kStepRate;
        options.loopbackLatencyNs = GetParam();
        options.loopbackOnProcessClock = true;
        ASSERT_EQ(system.Init(kChannels, options), Result::Ok);
    }
    void TearDown() override {
        system.Close();
        plat::SetClockSource(nullptr);
    }

    // The process clock at frame n of the output (exact in nanoseconds).
    uint64_t At(int64_t frames) const {
        return start + static_cast<uint64_t>(frames) * 1'000'000'000 / kStepRate;
    }
    // Mixes one period; the clock stands at its end, as a device's mixer runs.
    void MixPeriod() {
        system.Update();
        std::vector<float> block(kPeriod * 2);
        mixed += kPeriod;
        clock.ns = At(mixed);
        ASSERT_EQ(system.RenderLoopback(block.data(), kPeriod), Result::Ok);
        out.insert(out.end(), block.begin(), block.end());
    }
    double Heard(const audio::Channel& channel) {
        audio::PlaybackClock place;
        EXPECT_EQ(channel.GetPlaybackClock(&place), Result::Ok);
        return place.heard;
    }

    StepClock clock;
    uint64_t start = 0;
    int64_t mixed = 0;
    std::vector<float> out;
    audio::System system;
    SongFolder folder;
};

TEST_P(EarClockTest, BetweenMixesThePositionMovesOnLessTheLatency) {
    const double latency = static_cast<double>(GetParam()) * 1e-9;
    const std::string path = folder.Song("tone.ogg", [] {
        makesong::SongParams params = ToneSong(3.0);
        params.sampleRate = kStepRate; // no resampling: positions are exact
        return params;
    }());
    audio::Sound* sound = nullptr;
    ASSERT_EQ(system.CreateStream(path.c_str(), audio::kLoopOff, &sound), Result::Ok);
    audio::Channel channel;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
    for (int i = 0; i < 200; ++i) {
        MixPeriod();
    }
    const double mixedSeconds = 200.0 * kPeriod / kStepRate;
    for (const int64_t into : {0, 1, 100, 255}) {
        SCOPED_TRACE(into);
        clock.ns = At(mixed + into);
        const double expected = mixedSeconds + static_cast<double>(into) / kStepRate - latency;
        EXPECT_NEAR(Heard(channel), expected, 1e-5);
        uint32_t ms = 0;
        EXPECT_EQ(channel.GetPosition(&ms), Result::Ok);
        EXPECT_EQ(ms, static_cast<uint32_t>(expected * 1000.0 + 1e-7));
    }
    // A mixer that falls behind is not outrun by more than its last mix.
    clock.ns = At(mixed + 10 * kPeriod);
    EXPECT_NEAR(Heard(channel),
                std::min(mixedSeconds + 10.0 * kPeriod / kStepRate - latency,
                         mixedSeconds + static_cast<double>(kPeriod) / kStepRate),
                1e-5);
    clock.ns = At(mixed);
    ASSERT_EQ(channel.SetPaused(true), Result::Ok);
    clock.ns = At(mixed + 100);
    EXPECT_NEAR(Heard(channel), mixedSeconds, 1e-5) << "a paused play stands still";
}

TEST_P(EarClockTest, AResumeIsHeardAtItsPointAtOnce) {
    const int64_t latencyNs = GetParam();
    // Clicks at 0.3 s, 0.8 s, 1.3 s ... of the song: after the resume even at the largest
    // latency (the start is mixed that much ahead of the ear).
    const std::string path = folder.Song("clicks.ogg", [] {
        makesong::SongParams params = ClickSong(3.0, 120.0, 0.3);
        params.sampleRate = kStepRate;
        return params;
    }());
    audio::Sound* sound = nullptr;
    ASSERT_EQ(system.CreateStream(path.c_str(), audio::kLoopOff, &sound), Result::Ok);
    audio::Channel channel;
    ASSERT_EQ(system.PlaySound(sound, true, &channel), Result::Ok);
    for (int i = 0; i < 40; ++i) {
        MixPeriod();
    }
    // Resumed in the middle of a period, to be heard 0.05 s into the song at once: the
    // first click comes 0.25 s later, and the next one on the following beat.
    const int64_t resumeFrame = mixed + 77;
    clock.ns = At(resumeFrame);
    ASSERT_EQ(channel.ResumeAt(0.05), Result::Ok);
    const double resumedAt = static_cast<double>(resumeFrame) / kStepRate;
    EXPECT_NEAR(Heard(channel), 0.05, 1e-5) << "heard where it was put";
    EXPECT_EQ(channel.ResumeAt(2.0), Result::Ok);
    EXPECT_NEAR(Heard(channel), 0.05, 1e-5) << "a playing channel is left alone";
    while (mixed < 40 * kPeriod + kStepRate) {
        MixPeriod();
    }
    const std::vector<double> clicks = makesong::FindClicks(out, 2, kStepRate, 0.2f);
    ASSERT_EQ(clicks.size(), 2u);
    const double latency = static_cast<double>(latencyNs) * 1e-9;
    for (size_t i = 0; i < clicks.size(); ++i) {
        // Mixed frame time plus the latency: when the listener hears it.
        EXPECT_NEAR(clicks[i] + latency, resumedAt + 0.25 + 0.5 * static_cast<double>(i), 0.001)
            << "click " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Latency, EarClockTest,
                         testing::Values(int64_t{0}, int64_t{37'000'000}, int64_t{113'000'000}));

} // namespace
} // namespace audiotest
