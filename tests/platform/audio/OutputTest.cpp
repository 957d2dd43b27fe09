// The real-time outputs: OpenAL Soft's null output, chosen or fallen back to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "tests/platform/audio/AudioTestSupport.h"

namespace audiotest {
namespace {

using audio::Result;

// Runs the system on an output that keeps its own time, once chosen outright and once reached
// because the named device does not exist. Nothing is mixed by hand here, so the tests poll
// Position through WaitFor until playback has got far enough. The second test does its work in a
// child process, where PlayWithoutADevice turns each stage that can fail into its own exit code
// and the parent expects 0.
uint32_t Position(const audio::Channel& channel) {
    uint32_t ms = 0;
    channel.GetPosition(&ms);
    return ms;
}

TEST(NullOutputTest, AStreamPlaysOnWhileItsCallerStalls) {
    SongFolder folder;
    const std::string song = folder.Song("song.ogg", ClickSong(3.0, 120.0, 0.0));
    audio::System system;
    audio::InitOptions options;
    options.output = audio::Output::Null;
    ASSERT_EQ(system.Init(kChannels, options), Result::Ok);
    audio::OutputInfo info;
    ASSERT_EQ(system.GetOutputInfo(&info), Result::Ok);
    EXPECT_EQ(info.output, audio::Output::Null);
    EXPECT_EQ(info.periodFrames, 256);

    audio::Sound* stream = nullptr;
    ASSERT_EQ(system.CreateStream(song.c_str(), audio::kLoopOff, &stream), Result::Ok);
    audio::Channel channel;
    ASSERT_EQ(system.PlaySound(stream, false, &channel), Result::Ok);
    // Past what was decoded when the play started, then the caller goes away without a
    // word to the system: only the stream thread feeds the channel.
    ASSERT_TRUE(WaitFor([&] { return Position(channel) >= 500; }));
    const uint32_t before = Position(channel);
    EXPECT_TRUE(WaitFor([&] { return Position(channel) >= before + 100; }));
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), Result::Ok);
    EXPECT_TRUE(playing);
    // Starts at 1 so that the check for zero also fails if the call writes nothing.
    uint32_t underruns = 1;
    EXPECT_EQ(system.GetStreamUnderruns(&underruns), Result::Ok);
    EXPECT_EQ(underruns, 0u);

    // The precise position moves forward with the device clock.
    audio::PlaybackClock first;
    ASSERT_EQ(channel.GetPlaybackClock(&first), Result::Ok);
    audio::PlaybackClock later;
    // Waits for a newer clock reading, since two equal readings would make the strict comparison
    // of seconds below fail.
    ASSERT_TRUE(WaitFor([&] {
        return channel.GetPlaybackClock(&later) == Result::Ok && later.clockNs > first.clockNs;
    }));
    EXPECT_GT(later.seconds, first.seconds);
    // Each reading pairs a position with its clock time, so the length of the wait does not
    // matter: if clockNs grew by 20,000,000, seconds must have grown by 0.020, give or take a
    // millisecond.
    EXPECT_NEAR(later.seconds - first.seconds, (later.clockNs - first.clockNs) / 1e9, 0.001);

    float mixed = 0.0f;
    EXPECT_EQ(system.RenderLoopback(&mixed, 1), Result::WrongOutput);
}

// Runs in a fresh process: OpenAL chooses its backend once per process.
int PlayWithoutADevice() {
    // OpenAL Soft takes its choice of backends from this variable, so an inherited value has to go
    // before the library is first used.
    unsetenv("ALSOFT_DRIVERS");
    SongFolder folder;
    const std::string song = folder.Song("song.ogg", ToneSong(2.0));
    audio::System system;
    audio::InitOptions options;
    options.device = "zor-no-such-output-device";
    if (system.Init(kChannels, options) != Result::Ok) {
        std::fprintf(stderr, "init failed\n");
        return 1;
    }
    audio::OutputInfo info;
    system.GetOutputInfo(&info);
    if (info.output != audio::Output::Null) {
        std::fprintf(stderr, "output %d instead of null\n", static_cast<int>(info.output));
        return 2;
    }
    audio::Sound* sound = nullptr;
    audio::Channel channel;
    if (system.CreateStream(song.c_str(), audio::kLoopOff, &sound) != Result::Ok ||
        system.PlaySound(sound, false, &channel) != Result::Ok) {
        std::fprintf(stderr, "no play\n");
        return 3;
    }
    uint32_t length = 0;
    sound->GetLength(&length);
    if (length != 2000 || !WaitFor([&] { return Position(channel) >= 50; })) {
        std::fprintf(stderr, "length %u, position %u\n", length, Position(channel));
        return 4;
    }
    return 0;
}

TEST(NullOutputTest, WithoutADeviceTheNullOutputPlays) {
    // The threadsafe style starts the test binary again for the child instead of only forking, so
    // OpenAL is untouched there even if an earlier test has used it here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function has returned before _exit runs, so its system and song folder are already
    // destroyed; _exit then skips the exit handlers and static destructors.
    EXPECT_EXIT(_exit(PlayWithoutADevice()), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace audiotest
