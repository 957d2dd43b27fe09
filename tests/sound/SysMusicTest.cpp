// The music player on the null output: plays, pauses and stops real songs, and the
// handle rules callers rely on.
#include <gtest/gtest.h>

#include <memory>

#include "sound/SoundMgr.h"
#include "sound/SoundObj.h"
#include "tests/sound/SoundTestSupport.h"

namespace soundtest {
namespace {

bool Paused(const CSoundHandle* handle) {
    bool paused = false;
    handle->channel.GetPaused(&paused);
    return paused;
}

using SysMusicTest = MusicTest;

TEST_F(SysMusicTest, PlaysPausesResumesAndStopsASong) {
    ASSERT_TRUE(makesong::WriteSong("song.ogg", Song(2.5)));
    CSoundHandle* handle = music.CreateHandle();
    music.PlayStream("SONG.OGG", handle, 0, false);
    ASSERT_NE(handle->sound, nullptr);
    EXPECT_EQ(handle->GetLength(), 2);
    EXPECT_FALSE(music.GetLastPaused());
    EXPECT_TRUE(handle->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return handle->GetPositionMs() >= 300; }));

    handle->Pause();
    EXPECT_EQ(handle->state, CSoundHandle::STATE_PAUSED);
    EXPECT_EQ(handle->paused, 1);
    EXPECT_TRUE(Paused(handle));
    EXPECT_TRUE(handle->IsPlaying()); // a paused play is still on
    const uint32_t at = handle->GetPositionMs();
    // While the device plays another song on for 100 ms, the paused one stays where it is.
    CSoundHandle* other = music.CreateHandle();
    music.PlayStream("SONG.OGG", other, 0, false);
    ASSERT_TRUE(WaitFor([&] { return other->GetPositionMs() >= 100; }));
    EXPECT_EQ(handle->GetPositionMs(), at);
    music.ReleaseHandle(other);

    handle->Resume();
    EXPECT_EQ(handle->paused, 0);
    EXPECT_FALSE(Paused(handle));
    ASSERT_TRUE(WaitFor([&] { return handle->GetPositionMs() >= at + 200; }));
    EXPECT_EQ(handle->GetPosition(), static_cast<int>(handle->GetPositionMs() / 1000));

    handle->Stop();
    EXPECT_EQ(handle->state, CSoundHandle::STATE_STOPPED);
    EXPECT_TRUE(handle->channel.IsNull());
    EXPECT_FALSE(handle->IsPlaying());
    EXPECT_EQ(handle->GetPositionMs(), 0u);
    EXPECT_NE(handle->sound, nullptr); // stopping keeps the sound for a replay
    music.ReleaseHandle(handle);
}

TEST_F(SysMusicTest, PlayRequestsAndReplay) {
    ASSERT_TRUE(makesong::WriteSong("a.ogg", Song(3.0)));
    ASSERT_TRUE(makesong::WriteSong("b.ogg", Song(2.0)));
    CSoundHandle* handle = music.CreateHandle();

    // Started paused: it waits at the start.
    music.PlaySound("a.ogg", handle, 1, true);
    ASSERT_NE(handle->sound, nullptr);
    plat::audio::Sound* first = handle->sound;
    EXPECT_TRUE(music.GetLastPaused());
    EXPECT_TRUE(Paused(handle));
    EXPECT_EQ(handle->GetPositionMs(), 0u);

    // Replay: the same sound on a new channel, playing.
    const plat::audio::Channel pausedPlay = handle->channel;
    music.Replay(handle);
    EXPECT_EQ(handle->sound, first);
    EXPECT_FALSE(Paused(handle));
    EXPECT_TRUE(handle->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return handle->GetPositionMs() > 0; }));

    // A loop value other than 0 or 1 opens nothing and plays the sound it has.
    music.PlaySound("b.ogg", handle, 2, false);
    EXPECT_EQ(handle->sound, first);
    EXPECT_TRUE(handle->IsPlaying());

    // A new sound replaces the old one, whose play ends with it.
    const plat::audio::Channel oldPlay = handle->channel;
    music.PlayStream("b.ogg", handle, 0, false);
    ASSERT_NE(handle->sound, nullptr);
    EXPECT_EQ(handle->GetLength(), 2);
    bool playing = true;
    oldPlay.IsPlaying(&playing);
    EXPECT_FALSE(playing);
    pausedPlay.IsPlaying(&playing);
    EXPECT_FALSE(playing);

    // A file that is not there leaves a silent handle; a null handle is ignored.
    music.PlayStream("missing.ogg", handle, 0, false);
    EXPECT_EQ(handle->sound, nullptr);
    EXPECT_TRUE(handle->channel.IsNull());
    EXPECT_FALSE(handle->IsPlaying());
    EXPECT_EQ(handle->GetLength(), 0);
    music.PlayStream("b.ogg", nullptr, 0, false);
    music.Replay(nullptr);
    music.ReleaseHandle(handle);
}

TEST_F(SysMusicTest, StopAfterThePlayEndedKeepsTheChannelAndSetsTheState) {
    ASSERT_TRUE(makesong::WriteSong("short.ogg", Song(0.2)));
    CSoundHandle* handle = music.CreateHandle();
    music.PlaySound("short.ogg", handle, 0, false);
    ASSERT_TRUE(WaitFor([&] { return !handle->IsPlaying(); }));
    handle->Stop();
    EXPECT_EQ(handle->state, CSoundHandle::STATE_STOPPED);
    EXPECT_FALSE(handle->channel.IsNull());
    EXPECT_NE(handle->sound, nullptr);

    // Without a sound Stop clears the channel.
    handle->Release();
    EXPECT_EQ(handle->sound, nullptr);
    handle->Stop();
    EXPECT_TRUE(handle->channel.IsNull());
    music.ReleaseHandle(handle);
}

TEST_F(SysMusicTest, HandlesAreCountedAndNumbered) {
    CSoundHandle* a = music.CreateHandle();
    CSoundHandle* b = music.CreateHandle();
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(a->state, CSoundHandle::STATE_NEW);
    EXPECT_EQ(music.GetHandleCount(), 2);
    music.ReleaseHandle(a);
    EXPECT_EQ(music.GetHandleCount(), 1);
    music.ReleaseHandle(b);
    music.ReleaseHandle(nullptr);
    EXPECT_EQ(music.GetHandleCount(), 0);
}

TEST(SysMusicLifetime, HandlesAndSoundObjectsOutlivingThePlayerGoQuiet) {
    test::ScopedTempDir dir;
    ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    ASSERT_TRUE(makesong::WriteSong("song.ogg", Song(2.0)));
    auto music = std::make_unique<CSysMusic>();
    music->Init();
    CSoundHandle* handle = music->CreateHandle();
    CSoundHandle* bare = new CSoundHandle; // made without the player, played through it
    music->PlayStream("song.ogg", handle, 0, false);
    music->PlayStream("song.ogg", bare, 0, false);
    auto voice = std::make_unique<CSoundObj>();
    voice->Open("song.ogg", 0, false, true);
    ASSERT_TRUE(voice->IsPlaying());

    music.reset();
    EXPECT_EQ(g_pSysMusic, nullptr);
    for (CSoundHandle* h : {handle, bare, voice->GetHandle()}) {
        EXPECT_EQ(h->sound, nullptr);
        EXPECT_TRUE(h->channel.IsNull());
        EXPECT_FALSE(h->IsPlaying());
        h->SetVolume(10);
        h->Stop();
        h->Release();
    }
    voice.reset();
    FreeSoundHandle(handle);
    FreeSoundHandle(bare);
}

TEST_F(SysMusicTest, SoundObjectsOpenSamplesAndStreamsAtTheirVolumes) {
    CSoundMgr sounds; // volumes only: no channels needed
    sounds.SetEffectVolume(51);
    sounds.SetBgmVolume(102);
    WriteBytes("SE/声音.wav", makesong::EncodeSong(Song(2.0), makesong::Format::Wav));
    WriteBytes("BGM/track.ogg", makesong::EncodeSong(Song(2.0)));

    CSoundObj obj;
    obj.Open(L"se\\声音.WAV", 0, false, true);
    ASSERT_NE(obj.GetHandle()->sound, nullptr);
    EXPECT_TRUE(obj.IsPlaying());
    EXPECT_FLOAT_EQ(Volume(obj.GetHandle()), 0.2f);
    obj.Play(); // not opened paused: nothing
    EXPECT_FLOAT_EQ(Volume(obj.GetHandle()), 0.2f);

    obj.Open("BGM\\track.ogg", 1, false, false);
    EXPECT_TRUE(obj.IsPlaying());
    EXPECT_FLOAT_EQ(Volume(obj.GetHandle()), 0.4f);

    // Opened paused, it starts with Play at the effect volume.
    obj.Open("BGM\\track.ogg", 0, true, false);
    EXPECT_TRUE(Paused(obj.GetHandle()));
    obj.Play();
    EXPECT_FALSE(Paused(obj.GetHandle()));
    EXPECT_TRUE(obj.IsPlaying());
    EXPECT_FLOAT_EQ(Volume(obj.GetHandle()), 0.2f);
    obj.Stop();
    EXPECT_FALSE(obj.IsPlaying());

    obj.Open(L"SE\\missing.wav", 0, false, true);
    EXPECT_EQ(obj.GetHandle()->sound, nullptr);
    EXPECT_FALSE(obj.IsPlaying());
}

} // namespace
} // namespace soundtest
