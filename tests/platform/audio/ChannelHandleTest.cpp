// Channel handles: a play that is over leaves a stale handle on which every call fails
// quietly, even once its channel carries a newer play.
#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/audio/AudioTestSupport.h"

namespace audiotest {
namespace {

using audio::Result;

class ChannelHandleTest : public LoopbackTest {
public:
    void SetUp() override {
        LoopbackTest::SetUp();
        shortPath = folder.Song("short.ogg", ToneSong(0.3));
        longPath = folder.Song("long.ogg", ToneSong(5.0));
        ASSERT_EQ(system.CreateSound(shortPath.c_str(), audio::kLoopOff, &shortSound), Result::Ok);
        ASSERT_EQ(system.CreateSound(longPath.c_str(), audio::kLoopOff, &longSound), Result::Ok);
    }

    audio::Channel Play(audio::Sound* sound) {
        audio::Channel channel;
        EXPECT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
        return channel;
    }

    std::string shortPath;
    std::string longPath;
    audio::Sound* shortSound = nullptr;
    audio::Sound* longSound = nullptr;
};

// Every call on a stale handle: it must fail with InvalidHandle and report nothing.
void ExpectStale(audio::Channel& stale) {
    bool flag = true;
    float value = 1.0f;
    uint32_t ms = 7;
    audio::PlaybackClock clock;
    clock.seconds = 1.0;
    EXPECT_EQ(stale.IsPlaying(&flag), Result::InvalidHandle);
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(stale.GetPaused(&flag), Result::InvalidHandle);
    EXPECT_FALSE(flag);
    EXPECT_EQ(stale.GetPosition(&ms), Result::InvalidHandle);
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(stale.GetVolume(&value), Result::InvalidHandle);
    EXPECT_EQ(value, 0.0f);
    value = 1.0f;
    EXPECT_EQ(stale.GetFrequency(&value), Result::InvalidHandle);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(stale.GetPlaybackClock(&clock), Result::InvalidHandle);
    EXPECT_EQ(clock.seconds, 0.0);
    EXPECT_EQ(stale.SetVolume(0.1f), Result::InvalidHandle);
    EXPECT_EQ(stale.SetPaused(true), Result::InvalidHandle);
    EXPECT_EQ(stale.SetFrequency(1000.0f), Result::InvalidHandle);
    EXPECT_EQ(stale.Stop(), Result::InvalidHandle);
}

TEST_F(ChannelHandleTest, StaleHandlesFailQuietlyAndLeaveNewerPlaysAlone) {
    struct Case {
        const char* name;
        // Makes the play on `old` go away and returns the newest play afterwards.
        std::function<audio::Channel(ChannelHandleTest&, audio::Channel& old)> end;
    };
    const Case cases[] = {
        {"never played",
         [](ChannelHandleTest& t, audio::Channel& old) {
             old = audio::Channel();
             return t.Play(t.longSound);
         }},
        {"stopped",
         [](ChannelHandleTest& t, audio::Channel& old) {
             EXPECT_EQ(old.Stop(), Result::Ok);
             return t.Play(t.longSound);
         }},
        {"finished",
         [](ChannelHandleTest& t, audio::Channel&) {
             t.Render(0.4);
             return t.Play(t.longSound);
         }},
        {"stolen by the 33rd play",
         [](ChannelHandleTest& t, audio::Channel&) {
             audio::Channel newest;
             for (int i = 0; i < kChannels; ++i) {
                 newest = t.Play(t.longSound);
             }
             return newest;
         }},
        {"sound released",
         [](ChannelHandleTest& t, audio::Channel&) {
             EXPECT_EQ(t.shortSound->Release(), Result::Ok);
             EXPECT_EQ(t.system.CreateSound(t.shortPath.c_str(), audio::kLoopOff, &t.shortSound),
                       Result::Ok);
             return t.Play(t.longSound);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio::Channel old = Play(shortSound);
        ASSERT_TRUE(Playing(old));
        audio::Channel newest = c.end(*this, old);
        ASSERT_TRUE(Playing(newest));

        ExpectStale(old);

        // The newest play, quite possibly on the same channel, felt none of it.
        bool paused = true;
        EXPECT_EQ(newest.GetPaused(&paused), Result::Ok);
        EXPECT_FALSE(paused);
        float volume = 0.0f;
        EXPECT_EQ(newest.GetVolume(&volume), Result::Ok);
        EXPECT_EQ(volume, 1.0f);
        float hz = 0.0f;
        EXPECT_EQ(newest.GetFrequency(&hz), Result::Ok);
        EXPECT_EQ(hz, static_cast<float>(kRate));
        Render(0.1);
        EXPECT_TRUE(Playing(newest));

        // Clear the stage for the next case.
        EXPECT_EQ(longSound->Release(), Result::Ok);
        EXPECT_EQ(system.CreateSound(longPath.c_str(), audio::kLoopOff, &longSound), Result::Ok);
    }
}

TEST_F(ChannelHandleTest, AFullSetOfChannelsGivesUpTheOldestPlay) {
    std::vector<audio::Channel> plays;
    for (int i = 0; i < kChannels; ++i) {
        plays.push_back(Play(longSound));
    }
    // A sample plays on as many channels as it is started on.
    for (const audio::Channel& play : plays) {
        EXPECT_TRUE(Playing(play));
    }
    const audio::Channel first = Play(shortSound);
    const audio::Channel second = Play(shortSound);
    EXPECT_FALSE(Playing(plays[0]));
    EXPECT_FALSE(Playing(plays[1]));
    for (int i = 2; i < kChannels; ++i) {
        EXPECT_TRUE(Playing(plays[static_cast<size_t>(i)])) << i;
    }
    EXPECT_TRUE(Playing(first));
    EXPECT_TRUE(Playing(second));

    // Once plays have finished, their channels are free again and nothing is stolen.
    Render(0.4);
    const audio::Channel third = Play(shortSound);
    EXPECT_TRUE(Playing(third));
    for (int i = 2; i < kChannels; ++i) {
        EXPECT_TRUE(Playing(plays[static_cast<size_t>(i)])) << i;
    }
}

TEST_F(ChannelHandleTest, AStreamPlaysOnOneChannelAtATime) {
    audio::Sound* stream = nullptr;
    ASSERT_EQ(system.CreateStream(longPath.c_str(), audio::kLoopOff, &stream), Result::Ok);
    const audio::Channel first = Play(stream);
    Render(0.6);
    EXPECT_NEAR(PositionMs(first), 600, 1);

    // Played again, it starts over on a new channel and the first play is over.
    const audio::Channel again = Play(stream);
    EXPECT_FALSE(Playing(first));
    EXPECT_EQ(PositionMs(again), 0u);
    Render(0.2);
    EXPECT_NEAR(PositionMs(again), 200, 1);

    EXPECT_EQ(stream->Release(), Result::Ok);
    EXPECT_FALSE(Playing(again));
}

} // namespace
} // namespace audiotest
