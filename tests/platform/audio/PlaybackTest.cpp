// Playing through the audio system on the loopback device: what comes out, and where the
// channel says it is.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/audio/AudioTestSupport.h"

namespace audiotest {
namespace {

using audio::Result;

// Plays generated songs from files and from memory, streamed or fully loaded, and compares the
// rendered audio and the channel's reports with what the song's parameters predict. Open turns a
// SourceCase and a set of song parameters into a sound, and the tests then play it, render a known
// length and look for clicks, loudness or position. Click songs show when audio comes out; tone
// songs serve for position, volume and rate. Tests that go through several sources release each
// sound before opening the next.
enum class Kind { Stream, Sample, Memory };

// The name labels the failure trace and, for the two file kinds, is also the file name inside the
// song folder. The rate and channel count replace those in the song parameters a test passes.
struct SourceCase {
    const char* name;
    Kind kind;
    makesong::Format format;
    int rate;
    int channels;
};

class PlaybackTest : public LoopbackTest {
protected:
    // A failed open is recorded without ending the test, because a function that returns a value
    // cannot use ASSERT. Callers therefore check the pointer for null before they use it.
    audio::Sound* Open(const SourceCase& source, const makesong::SongParams& base,
                       audio::Mode mode) {
        makesong::SongParams params = base;
        params.sampleRate = source.rate;
        params.channels = source.channels;
        audio::Sound* sound = nullptr;
        Result result = Result::Ok;
        if (source.kind == Kind::Memory) {
            bytes = makesong::EncodeSong(params, source.format);
            result = system.CreateSoundFromMemory(bytes.data(), bytes.size(), mode, &sound);
            // The layer keeps its own copy.
            bytes.assign(bytes.size(), 0);
        } else {
            const std::string path = folder.Song(source.name, params, source.format);
            result = source.kind == Kind::Stream ? system.CreateStream(path.c_str(), mode, &sound)
                                                 : system.CreateSound(path.c_str(), mode, &sound);
        }
        EXPECT_EQ(result, Result::Ok);
        return sound;
    }

    // A member, so the zeroed buffer outlives Open: a sound still reading from it would play
    // silence and its clicks would be missed.
    std::vector<uint8_t> bytes;
};

// The order matters: the position and loop tests take the first two entries as their stream and
// their sample.
const SourceCase kSources[] = {
    {"ogg stream", Kind::Stream, makesong::Format::Ogg, 44100, 2},
    {"ogg sample", Kind::Sample, makesong::Format::Ogg, 44100, 2},
    {"ogg in memory", Kind::Memory, makesong::Format::Ogg, 44100, 2},
    {"mono 22 kHz wav sample", Kind::Sample, makesong::Format::Wav, 22050, 1},
    {"48 kHz wav stream", Kind::Stream, makesong::Format::Wav, 48000, 2},
};

TEST_F(PlaybackTest, ClicksComeOutAtTheirBeatTimesAndThePlayThenEnds) {
    const makesong::SongParams params = ClickSong(2.0, 150.0, 0.13);
    // At 150 bpm beats are 0.4 s apart, so the clicks belong at 0.13, 0.53, 0.93, 1.33 and 1.73 s.
    const std::vector<double> beats = makesong::BeatTimes(params);
    for (const SourceCase& source : kSources) {
        SCOPED_TRACE(source.name);
        audio::Sound* sound = Open(source, params, audio::kLoopOff);
        ASSERT_NE(sound, nullptr);
        uint32_t length = 0;
        EXPECT_EQ(sound->GetLength(&length), Result::Ok);
        EXPECT_NEAR(length, 2000, 1);

        audio::Channel channel;
        ASSERT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
        // Rendering 0.3 s past the end lets the play finish by itself and would also catch a stray
        // click after the song.
        const std::vector<float> out = Render(2.3);
        const std::vector<double> clicks = makesong::FindClicks(out, 2, kRate, 0.2f);
        // Must stop the test on a mismatch, since the loop below indexes clicks by the number of
        // beats.
        ASSERT_EQ(clicks.size(), beats.size());
        for (size_t i = 0; i < beats.size(); ++i) {
            EXPECT_NEAR(clicks[i], beats[i], 0.001) << "beat " << i;
        }

        // Starts true so that the later check proves the failing call cleared it. A play that has
        // run out reports a dead handle, not Ok with false.
        bool playing = true;
        EXPECT_EQ(channel.IsPlaying(&playing), Result::InvalidHandle);
        EXPECT_FALSE(playing);
        EXPECT_EQ(sound->Release(), Result::Ok);
    }
}

TEST_F(PlaybackTest, PositionFollowsTheMixedAudioAndHoldsWhilePaused) {
    for (const SourceCase& source : {kSources[0], kSources[1]}) {
        SCOPED_TRACE(source.name);
        audio::Sound* sound = Open(source, ToneSong(3.0), audio::kLoopOff);
        ASSERT_NE(sound, nullptr);
        audio::Channel channel;
        ASSERT_EQ(system.PlaySound(sound, true, &channel), Result::Ok);

        // Started paused: alive, but going nowhere.
        Render(0.2);
        bool paused = false;
        EXPECT_EQ(channel.GetPaused(&paused), Result::Ok);
        EXPECT_TRUE(paused);
        EXPECT_TRUE(Playing(channel));
        EXPECT_EQ(PositionMs(channel), 0u);

        EXPECT_EQ(channel.SetPaused(false), Result::Ok);
        Render(0.3);
        EXPECT_NEAR(PositionMs(channel), 300, 1);
        EXPECT_EQ(channel.SetPaused(true), Result::Ok);
        Render(0.5);
        EXPECT_NEAR(PositionMs(channel), 300, 1);
        EXPECT_EQ(channel.SetPaused(false), Result::Ok);
        Render(1.2);
        // Only unpaused time counts: 2.2 s have been mixed in all, but 0.2 s before the start and
        // 0.5 s in the pause leave 0.3 + 1.2 = 1.5 s.
        EXPECT_NEAR(PositionMs(channel), 1500, 1);

        audio::PlaybackClock clock;
        EXPECT_EQ(channel.GetPlaybackClock(&clock), Result::Ok);
        EXPECT_NEAR(clock.seconds, 1.5, 0.001);
        EXPECT_GT(clock.clockNs, 0);
        EXPECT_EQ(sound->Release(), Result::Ok);
    }
}

TEST_F(PlaybackTest, LoopedSoundsRepeatSeamlessly) {
    // One click a second, a quarter second in: every repeat must put it a second later.
    const makesong::SongParams params = ClickSong(1.0, 60.0, 0.25);
    for (const SourceCase& source : {kSources[0], kSources[1]}) {
        SCOPED_TRACE(source.name);
        audio::Sound* sound = Open(source, params, audio::kLoopNormal);
        ASSERT_NE(sound, nullptr);
        audio::Channel channel;
        ASSERT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
        // Three and a half passes of a one-second song hold clicks at 0.25, 1.25, 2.25 and 3.25 s;
        // a gap at the loop point would push each later click further off.
        const std::vector<float> out = Render(3.5);
        const std::vector<double> clicks = makesong::FindClicks(out, 2, kRate, 0.2f);
        ASSERT_EQ(clicks.size(), 4u);
        for (size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_NEAR(clicks[i], 0.25 + static_cast<double>(i), 0.001) << "repeat " << i;
        }
        EXPECT_TRUE(Playing(channel));
        // The position is that within the song, not the total time played: 3.5 s into a one-second
        // loop reads 500 ms.
        EXPECT_NEAR(PositionMs(channel), 500, 1);
        EXPECT_EQ(sound->Release(), Result::Ok);
    }
}

TEST_F(PlaybackTest, VolumeScalesTheOutput) {
    // The applied value is both what GetVolume must report and the factor expected in the output.
    // Requests outside 0 to 1 are accepted and clamped, so 3.0 acts as 1.0 and -1.0 as 0.0.
    struct Case {
        float volume;
        float applied;
    };
    const Case cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.25f},
                          {0.0f, 0.0f}, {3.0f, 1.0f}, {-1.0f, 0.0f}};
    const std::string path = folder.Song("tone.ogg", ToneSong(1.0));
    audio::Sound* sound = nullptr;
    ASSERT_EQ(system.CreateSound(path.c_str(), audio::kLoopNormal, &sound), Result::Ok);

    double fullRms = 0.0;
    // The full-volume case has to come first, because it sets the reference loudness for the
    // others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        audio::Channel channel;
        ASSERT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
        EXPECT_EQ(channel.SetVolume(c.volume), Result::Ok);
        float applied = -1.0f;
        EXPECT_EQ(channel.GetVolume(&applied), Result::Ok);
        EXPECT_EQ(applied, c.applied);
        const std::vector<float> out = Render(0.4);
        // Skips the first 0.1 s of the 0.4 s rendered, so the start of the play does not affect
        // the measurement.
        const double rms = Rms(out, out.size() / 4, out.size());
        if (c.volume == 1.0f) {
            fullRms = rms;
            // Without a clearly audible reference, silence in every case would pass the comparison
            // below.
            ASSERT_GT(fullRms, 0.2);
        }
        // The tolerance is one percent of full loudness, not of the expected value, so it still
        // leaves room at volume 0. For 0.25 the result may lie between 0.24 and 0.26 of the
        // reference.
        EXPECT_NEAR(rms, fullRms * c.applied, 0.01 * fullRms);
        EXPECT_EQ(channel.Stop(), Result::Ok);
    }
    audio::Channel channel;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
    // NaN has no nearest value in the range, so it is refused where 3.0 was clamped.
    EXPECT_EQ(channel.SetVolume(std::nanf("")), Result::InvalidParam);
}

TEST_F(PlaybackTest, FrequencySetsThePlaybackRate) {
    const std::string path = folder.Song("tone.ogg", ToneSong(3.0));
    audio::Sound* sound = nullptr;
    ASSERT_EQ(system.CreateStream(path.c_str(), audio::kLoopOff, &sound), Result::Ok);
    audio::Channel channel;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
    EXPECT_EQ(channel.SetFrequency(2.0f * kRate), Result::Ok);
    float hz = 0.0f;
    EXPECT_EQ(channel.GetFrequency(&hz), Result::Ok);
    EXPECT_FLOAT_EQ(hz, 2.0f * kRate);
    Render(0.5);
    // At 88200 Hz a 44100 Hz song runs twice as fast, so half a second of output covers 1000 ms of
    // the song.
    EXPECT_NEAR(PositionMs(channel), 1000, 1);

    EXPECT_EQ(channel.SetFrequency(0.0f), Result::InvalidParam);
    EXPECT_EQ(channel.SetFrequency(-kRate), Result::InvalidParam);
    // Refused rates must leave the earlier one in force.
    EXPECT_EQ(channel.GetFrequency(&hz), Result::Ok);
    EXPECT_FLOAT_EQ(hz, 2.0f * kRate);
}

} // namespace
} // namespace audiotest
