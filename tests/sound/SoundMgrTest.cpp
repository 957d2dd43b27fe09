// The sound manager: effect channels in turn, background music and its rotation, the song
// channel, voices, and silence when anything is missing.
#include <gtest/gtest.h>

#include <set>

#include "sound/SoundMgr.h"
#include "system/Kernel.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/FakeServices.h"
#include "tools/arcpack/ArcWriter.h"

namespace soundtest {
namespace {

// Gives each test a manager with its channels made and a kernel whose clock stands still until the
// test moves it. The tests read the manager's handles and counters directly, since most calls
// return 1 whether or not anything plays.
class SoundMgrTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        sounds.CreateChannels();
    }

    void WriteEntries(std::initializer_list<int> indexes) {
        for (int index : indexes) {
            WriteEntry(index);
        }
    }

    // Which effect channels hold a sound, as table entries (-1 none).
    std::vector<int> EffectEntries() const {
        std::vector<int> entries;
        for (const CSoundHandle* handle : sounds.effectHandles) {
            entries.push_back(EntryOf(handle));
        }
        return entries;
    }

    // Declared before kernel because members are initialised in order and kernel takes this
    // pointer. Tests set clock->time, in milliseconds, to move the time that the rotation and the
    // crowd voices go by.
    test::FakeLocalTime* clock = new test::FakeLocalTime;
    CKernel kernel{new test::FakeNormalTimer, clock, new test::FakeNetHandler};
    CSoundMgr sounds;
};

TEST_F(SoundMgrTest, EffectsTakeTheTenChannelsInTurn) {
    // Eleven entries, one more than there are channels, so that the last play has to wrap around.
    for (int i = 0; i <= 10; ++i) {
        WriteEntry(i);
    }
    EXPECT_EQ(sounds.currentEffect, -1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sounds.PlayEffect(i, false, 0), 1);
        EXPECT_EQ(sounds.currentEffect, i);
    }
    EXPECT_EQ(EffectEntries(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The eleventh releases all ten and starts again at channel 0.
    sounds.PlayEffect(10, false, 0);
    EXPECT_EQ(sounds.currentEffect, 0);
    EXPECT_EQ(EffectEntries(), (std::vector<int>{10, -1, -1, -1, -1, -1, -1, -1, -1, -1}));

    sounds.PlayEffect(1, false, 0);
    sounds.PlayEffect(2, false, 0);
    EXPECT_EQ(EffectEntries(), (std::vector<int>{10, 1, 2, -1, -1, -1, -1, -1, -1, -1}));
    // With true as the second argument the channels are released before playing, even though
    // channels 3 to 9 are still free.
    sounds.PlayEffect(3, true, 0);
    EXPECT_EQ(sounds.currentEffect, 0);
    EXPECT_EQ(EffectEntries(), (std::vector<int>{3, -1, -1, -1, -1, -1, -1, -1, -1, -1}));

    // Pet calls go through the effects, all released first.
    struct Pet {
        int kind;
        int entry;
    };
    WriteEntries({121, 122, 130});
    // The kinds do not map by a plain offset: 1000000 gives 121, but 1000004 gives 122 and 1000009
    // gives 130. A kind without a voice falls back to entry 0. The last value is the smallest int,
    // from which 1000000 cannot be subtracted without overflow; it is written as a difference
    // because its positive part does not fit an int.
    for (const Pet& pet : {Pet{1000004, 122}, Pet{1000000, 121}, Pet{1000009, 130}, Pet{1000010, 0},
                           Pet{7, 0}, Pet{-2147483647 - 1, 0}}) {
        // Moves the current channel to 1, so the checks show that the pet voice releases it and
        // returns to channel 0.
        sounds.PlayEffect(1, false, 0);
        EXPECT_EQ(sounds.PlayPetVoice(pet.kind), 1);
        EXPECT_EQ(sounds.currentEffect, 0) << pet.kind;
        EXPECT_EQ(EffectEntries(),
                  (std::vector<int>{pet.entry, -1, -1, -1, -1, -1, -1, -1, -1, -1}))
            << pet.kind;
    }
}

// The argument selects what stops: 0 the channel played last, 1 every channel up to it, and
// another value such as 7 nothing.
TEST_F(SoundMgrTest, StopEffectsStopsTheLastChannelOrAllUpToIt) {
    WriteEntries({0, 1, 2});
    EXPECT_EQ(sounds.StopEffects(0), 1); // nothing played yet
    const auto playing = [this] {
        std::vector<bool> on;
        for (int i = 0; i < 3; ++i) {
            on.push_back(sounds.effectHandles[i]->IsPlaying());
        }
        return on;
    };
    for (int i = 0; i < 3; ++i) {
        sounds.PlayEffect(i, false, 1); // looped: they play until stopped
    }
    EXPECT_EQ(playing(), (std::vector<bool>{true, true, true}));
    sounds.StopEffects(7);
    EXPECT_EQ(playing(), (std::vector<bool>{true, true, true}));
    // Three plays left currentEffect at 2, so it is the third channel that goes quiet.
    sounds.StopEffects(0);
    EXPECT_EQ(playing(), (std::vector<bool>{true, true, false}));
    sounds.StopEffects(1);
    EXPECT_EQ(playing(), (std::vector<bool>{false, false, false}));
}

TEST_F(SoundMgrTest, VolumesAreUsedAtOnceOrByTheNextPlay) {
    // Entry 156 is the track that PlayBgm(-1) plays.
    WriteEntries({0, 1, 156});
    WriteBytes("music/song.ogg", makesong::EncodeSong(Song(2.0)));

    sounds.PlayBgm(-1, 1);
    sounds.PlayEffect(0, false, 1);
    sounds.PlaySong("music\\song.ogg");
    EXPECT_FLOAT_EQ(Volume(sounds.bgmHandle), 1.0f);
    EXPECT_FLOAT_EQ(Volume(sounds.songHandle), 1.0f);

    // Volumes run from 0 to 255 and reach the player as a fraction of 255: 51 gives 0.2, 102 gives
    // 0.4 and 153 gives 0.6.
    sounds.SetBgmVolume(51, 1);
    sounds.SetEffectVolume(102, 1);
    sounds.SetSongVolume(153);
    EXPECT_EQ(sounds.GetBgmVolume(), 51);
    EXPECT_EQ(sounds.GetEffectVolume(), 102);
    EXPECT_EQ(sounds.GetSongVolume(), 153);
    EXPECT_FLOAT_EQ(Volume(sounds.bgmHandle), 0.2f);        // at once
    EXPECT_FLOAT_EQ(Volume(sounds.effectHandles[0]), 1.0f); // unchanged
    EXPECT_FLOAT_EQ(Volume(sounds.songHandle), 1.0f);       // unchanged

    sounds.PlayEffect(1, false, 1);
    sounds.PlaySong("music\\song.ogg");
    EXPECT_FLOAT_EQ(Volume(sounds.effectHandles[1]), 0.4f);
    EXPECT_FLOAT_EQ(Volume(sounds.songHandle), 0.6f);
    // Starting the track again must keep the volume set earlier and not return to full.
    sounds.PlayBgm(-1, 1);
    EXPECT_FLOAT_EQ(Volume(sounds.bgmHandle), 0.2f);

    // New channels start over at full volume.
    sounds.CreateChannels();
    EXPECT_EQ(sounds.GetBgmVolume(), 255);
    EXPECT_EQ(sounds.GetEffectVolume(), 255);
    EXPECT_EQ(sounds.GetSongVolume(), 255);
    EXPECT_EQ(sounds.GetExtraVolume(), 255);
    EXPECT_EQ(sounds.GetExtraValue(), 0);
}

TEST_F(SoundMgrTest, BackgroundMusicByIdPauseAndStop) {
    for (int i = kFirstTeachingTrack; i < kSoundTableSize; ++i) {
        WriteEntry(i);
    }
    struct Case {
        int id;
        int first;
        int last;
    };
    // Negative ids play 156 and id 1 plays 157. Ids 100 to 111 are teaching tracks at id + 44, so
    // 103 gives 147. The ids 0, 2 and 99 pick one of 158 to 162, hence a range; 119 and the
    // largest int play nothing, shown as -1.
    const Case cases[] = {
        {-5, 156, 156},  {-1, 156, 156},  {1, 157, 157},        {100, 144, 144},
        {103, 147, 147}, {111, 155, 155}, {0, 158, 162},        {2, 158, 162},
        {99, 158, 162},  {119, -1, -1},   {2147483647, -1, -1},
    };
    for (const Case& c : cases) {
        // The result is 1 even for the ids that play nothing, so it says nothing about success;
        // the handle has to be looked at.
        EXPECT_EQ(sounds.PlayBgm(c.id, 0), 1);
        const int entry = EntryOf(sounds.bgmHandle);
        EXPECT_GE(entry, c.first) << c.id;
        EXPECT_LE(entry, c.last) << c.id;
        EXPECT_EQ(sounds.bgmHandle->IsPlaying(), c.first >= 0) << c.id;
    }

    sounds.PlayBgm(1, 1);
    // Cleared by hand before each call, so the checks prove that pausing, resuming and stopping
    // each switch the rotation off.
    sounds.bgmRotationOff = 0;
    sounds.PauseBgm(true);
    // Starts at the opposite of what is expected, so a query that fails to write it is noticed.
    bool paused = false;
    sounds.bgmHandle->channel.GetPaused(&paused);
    EXPECT_TRUE(paused);
    EXPECT_EQ(sounds.bgmRotationOff, 1);
    sounds.bgmRotationOff = 0;
    sounds.PauseBgm(false);
    sounds.bgmHandle->channel.GetPaused(&paused);
    EXPECT_FALSE(paused);
    EXPECT_EQ(sounds.bgmRotationOff, 1);
    sounds.bgmRotationOff = 0;
    EXPECT_EQ(sounds.StopBgm(), 1);
    EXPECT_FALSE(sounds.bgmHandle->IsPlaying());
    EXPECT_EQ(sounds.bgmRotationOff, 1);
}

TEST_F(SoundMgrTest, TheRotationSwitchesWhenDueAndNeverRepeatsATrack) {
    for (int i = kFirstTeachingTrack; i < kSoundTableSize; ++i) {
        WriteEntry(i);
    }
    // Off after construction.
    EXPECT_EQ(sounds.bgmRotationOff, 1);
    EXPECT_EQ(sounds.UpdateBgmRotation(0), 0);
    EXPECT_EQ(sounds.bgmHandle->sound, nullptr);

    // A state switches it on.
    sounds.bgmForceNext = 1;
    sounds.bgmRotationOff = 0;
    clock->time = 50000;
    EXPECT_EQ(sounds.UpdateBgmRotation(0), 1);
    int entry = EntryOf(sounds.bgmHandle);
    ASSERT_GE(entry, 158);
    ASSERT_LE(entry, 162);
    // The pick is counted from entry 144, so tracks 158 to 162 are picks 14 to 18.
    EXPECT_EQ(sounds.lastBgmPick, entry - 144);
    EXPECT_EQ(sounds.bgmForceNext, 0);
    EXPECT_EQ(sounds.bgmStartTime, 50000u);
    EXPECT_EQ(sounds.waitSeconds, 5u); // a track of 2 s and 3 more
    EXPECT_TRUE(sounds.bgmHandle->IsPlaying());

    // Not yet due: the track plays on.
    const plat::audio::Sound* playing = sounds.bgmHandle->sound;
    for (uint32_t later : {0u, 1000u, 5999u}) {
        clock->time = 50000 + later;
        EXPECT_EQ(sounds.UpdateBgmRotation(0), 1);
        EXPECT_EQ(sounds.bgmHandle->sound, playing) << later;
    }
    // Whole seconds must exceed waitSeconds: 5999 ms counts as 5, which is not more than 5, while
    // 6000 ms counts as 6 and switches.
    clock->time = 56000;
    sounds.UpdateBgmRotation(0);
    EXPECT_NE(EntryOf(sounds.bgmHandle), entry);
    EXPECT_EQ(sounds.bgmStartTime, 56000u);

    // Forced switches: never the same menu track twice in a row.
    std::set<int> seen;
    // Each round has four candidates, since the current track is excluded. If they are equally
    // likely, a given track stays unseen for 60 rounds about 3 times in 100 million, so expecting
    // all five is dependable.
    for (int i = 0; i < 60; ++i) {
        entry = EntryOf(sounds.bgmHandle);
        sounds.bgmForceNext = 1;
        sounds.UpdateBgmRotation(0);
        const int next = EntryOf(sounds.bgmHandle);
        EXPECT_NE(next, entry);
        EXPECT_GE(next, 158);
        EXPECT_LE(next, 162);
        EXPECT_EQ(sounds.lastBgmPick, next - 144);
        seen.insert(next);
    }
    EXPECT_EQ(seen.size(), 5u);

    // A fixed id plays its track and leaves the last pick alone.
    const int lastPick = sounds.lastBgmPick;
    sounds.bgmForceNext = 1;
    // A fixed id goes through the same table as PlayBgm, where 103 is entry 147.
    sounds.UpdateBgmRotation(103);
    EXPECT_EQ(EntryOf(sounds.bgmHandle), 147);
    EXPECT_EQ(sounds.lastBgmPick, lastPick);
}

TEST_F(SoundMgrTest, TheSongStartsPausedAndReportsWhatRemains) {
    WriteBytes("music/song.ogg", makesong::EncodeSong(Song(3.5)));
    sounds.PlaySong("music\\song.ogg");
    bool paused = false;
    sounds.songHandle->channel.GetPaused(&paused);
    EXPECT_TRUE(paused);
    EXPECT_EQ(sounds.GetSongPositionMs(), 0u);
    // The remaining time is in whole seconds, rounded down: 3.5 s reads as 3.
    EXPECT_EQ(sounds.GetSongRemaining(), 3);

    sounds.ResumeSong();
    ASSERT_TRUE(WaitFor([&] { return sounds.GetSongPositionMs() >= 1000; }));
    // After at least 1000 ms no more than 2.5 s are left, which reads as 2 or less.
    EXPECT_LE(sounds.GetSongRemaining(), 2);
    sounds.StopSong();
    EXPECT_FALSE(sounds.songHandle->IsPlaying());
    EXPECT_EQ(sounds.GetSongPositionMs(), 0u);

    // Key sounds are accepted and silent.
    EXPECT_EQ(sounds.PlayKeySound(5, 16, 8, 2), 1);
    EXPECT_EQ(sounds.StopKeySound(5, 2), 1);
}

TEST_F(SoundMgrTest, CrowdVoicesAreSpacedByLengthAndAPause) {
    WriteEntries({30, 31});
    sounds.SetEffectVolume(51);
    clock->time = 100000;
    sounds.lastVoiceTime = 97000;
    // The rotation test reads its wait from this same field, so background music and crowd voices
    // share one wait.
    sounds.waitSeconds = 3; // 3 s since the last voice: not more than the wait
    EXPECT_EQ(sounds.PlayCrowdVoice(30), 1);
    EXPECT_EQ(sounds.voiceHandle->sound, nullptr);

    clock->time = 101000;
    sounds.PlayCrowdVoice(30);
    EXPECT_EQ(EntryOf(sounds.voiceHandle), 30);
    // Crowd voices follow the effect volume: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(Volume(sounds.voiceHandle), 0.2f);
    EXPECT_EQ(sounds.lastVoiceTime, 101000u);
    const uint32_t wait = sounds.waitSeconds; // 1 s of voice and a pause below 30
    EXPECT_GE(wait, 1u);
    EXPECT_LT(wait, 31u);

    // The last millisecond that is still refused. With a wait of 10, 10999 ms counts as 10 s and
    // is not more than the wait, while 11000 ms counts as 11 and lets the next voice play.
    clock->time = 101000 + wait * 1000 + 999;
    sounds.PlayCrowdVoice(31);
    EXPECT_EQ(EntryOf(sounds.voiceHandle), 30);
    clock->time = 101000 + (wait + 1) * 1000;
    sounds.PlayCrowdVoice(31);
    EXPECT_EQ(EntryOf(sounds.voiceHandle), 31);
    EXPECT_EQ(sounds.StopVoice(), 1);
    EXPECT_FALSE(sounds.voiceHandle->IsPlaying());
}

TEST_F(SoundMgrTest, EffectsComeFromTheSelectedArchiveToo) {
    ArcKeys keys;
    std::string error;
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    const std::vector<uint8_t> wav = EntryFile(5);
    // Entry 5 has the file number 0006, one more than its index. No loose file is written for it,
    // so the sound has to come from the archive.
    writer.AddData("SE\\SE_0006.wav", std::string(wav.begin(), wav.end()));
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
    CArcFile::StartArc("Datas");
    SetCurrentArc("Datas.bin");
    sounds.PlayEffect(5, false, 0);
    // The archive is closed before the checks, so the sound must go on playing without it.
    CArcFile::EndArc();
    ClearCurrentArc();
    EXPECT_EQ(EntryOf(sounds.effectHandles[0]), 5);
    EXPECT_TRUE(sounds.effectHandles[0]->IsPlaying());
}

TEST_F(SoundMgrTest, MissingFilesAndBadNumbersPlayNothing) {
    EXPECT_EQ(sounds.PlayEffect(3, false, 0), 1);
    EXPECT_EQ(sounds.effectHandles[0]->sound, nullptr);
    // Just below the table, just past its end, and far beyond it.
    for (int index : {-1, kSoundTableSize, 2147483647}) {
        EXPECT_EQ(sounds.PlayEffect(index, false, 2), 1);
        // Also needs currentEffect to be a valid channel after a refused index, since it is used
        // as a subscript here.
        EXPECT_EQ(sounds.effectHandles[sounds.currentEffect]->sound, nullptr);
    }
    EXPECT_EQ(sounds.PlayBgm(0, 1), 1);
    EXPECT_FALSE(sounds.bgmHandle->IsPlaying());
    EXPECT_EQ(sounds.PlaySong("music\\none.ogg"), 1);
    // Resuming and asking for times must work with no song loaded; both times then read as zero.
    EXPECT_EQ(sounds.ResumeSong(), 1);
    EXPECT_EQ(sounds.GetSongRemaining(), 0);
    EXPECT_EQ(sounds.GetSongPositionMs(), 0u);
    EXPECT_EQ(sounds.PlaySong(nullptr), 1);
}

TEST_F(SoundMgrTest, AnAttachedListingRecordsEffectsAndPetVoicesInOrder) {
    WriteEntries({5, 123});
    std::vector<CSoundMgr::PlayedSound> played;
    // Played before the listing is attached, so it must not appear in it.
    sounds.PlayEffect(7, false, 0);
    // The manager keeps a pointer to this local vector and outlives it, so it has to be detached
    // before the test ends.
    sounds.played = &played;
    sounds.PlayEffect(5, false, 0);
    sounds.PlayPetVoice(1000001);
    sounds.PlayPetVoice(42);
    sounds.PlayEffect(5, true, 0);
    using P = CSoundMgr::PlayedSound;
    // A pet voice is listed once, under its kind, and not a second time as the effect it plays
    // through. Kind 42 is listed as given although it falls back to entry 0.
    EXPECT_EQ(played, (std::vector<P>{{P::Effect, 5}, {P::PetVoice, 1000001}, {P::PetVoice, 42},
                                      {P::Effect, 5}}));
    // The voice still plays through the effects.
    sounds.played = nullptr;
    sounds.PlayPetVoice(1000001);
    EXPECT_EQ(EntryOf(sounds.effectHandles[0]), 123);
    EXPECT_EQ(played.size(), 4u);
}

// Uses no fixture, so neither a kernel nor a music player is set up, and until CreateChannels is
// called there are no handles to play on.
TEST(SoundMgrAlone, WithoutChannelsOrPlayerEverythingIsQuiet) {
    CSoundMgr sounds;
    // The constructor registers the manager in the global pointer, before Init is called.
    EXPECT_EQ(g_pSoundMgr, &sounds);
    EXPECT_EQ(sounds.Init(0x60000000, nullptr), 1);
    EXPECT_EQ(sounds.bgmRotationOff, 1);
    EXPECT_EQ(sounds.bgmForceNext, 0);
    EXPECT_EQ(sounds.currentEffect, -1);
    // Just an upper bound is checked, because the starting wait is not a fixed number.
    EXPECT_LT(sounds.waitSeconds, 20u);
    sounds.SetBgmVolume(10, 1);
    EXPECT_EQ(sounds.GetBgmVolume(), 10);
    EXPECT_EQ(sounds.PlayEffect(0, false, 0), 1);
    EXPECT_EQ(sounds.PlayBgm(1, 1), 1);
    // Switches the rotation on and forces it, so that the update tries to start a track without a
    // background handle.
    sounds.bgmRotationOff = 0;
    sounds.bgmForceNext = 1;
    EXPECT_EQ(sounds.UpdateBgmRotation(0), 1);
    sounds.PauseBgm(true);
    EXPECT_EQ(sounds.StopBgm(1), 1);
    EXPECT_EQ(sounds.PlaySong("music\\song.ogg"), 1);
    EXPECT_EQ(sounds.ResumeSong(), 1);
    EXPECT_EQ(sounds.StopSong(), 1);
    EXPECT_EQ(sounds.GetSongRemaining(), 0);
    EXPECT_EQ(sounds.PlayCrowdVoice(30), 1);
    EXPECT_EQ(sounds.StopVoice(), 1);
    EXPECT_EQ(sounds.StopEffects(1), 1);
    sounds.CreateChannels(); // bare handles without a player
    EXPECT_EQ(sounds.PlayEffect(0, false, 0), 1);
    EXPECT_EQ(sounds.effectHandles[0]->sound, nullptr);
}

} // namespace
} // namespace soundtest
