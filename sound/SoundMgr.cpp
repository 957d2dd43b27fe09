/*
 * Plays the game's effects, background music, crowd voices and songs, each on handles of its own,
 * and leaves the opening of sounds to g_pSysMusic. CreateChannels has to run before anything can
 * be heard, since the play calls skip null handles. Volumes are kept here and set again after each
 * start, because a handle passes them on only to a channel it already has. A song starts paused,
 * may be cued against the timer, and is then resumed. Background rotation and crowd voices share
 * waitSeconds, so a start of either changes the delay the other checks.
 */
#include "sound/SoundMgr.h"

#include <cstdint>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "platform/fs/Path.h"
#include "sound/SoundTable.h"
#include "sound/SysMusic.h"
#include "system/FrameClock.h"
#include "system/HiResTimer.h"
#include "system/Random.h"
#include "system/ZorException.h"

CSoundMgr* g_pSoundMgr = nullptr;

namespace {

// A kind is turned into an index by subtracting this base: 1000003 gives slot 3, entry 128.
constexpr int kPetKindBase = 1000000;
// Sound-table entries of the pet kinds 1000000-1000009.
constexpr int kPetVoices[] = {121, 123, 125, 128, 122, 129, 126, 127, 124, 130};
constexpr int kRandomMenuTracks = 5;
constexpr int kFirstRandomTrack = kFirstMenuTrack + 2;

uint32_t NextRandom() {
    return static_cast<uint32_t>(GameRandom()());
}

// The table entry of a BGM id; random ids go to pickRandom.
template <typename Pick> int BgmEntry(int id, Pick pickRandom) {
    // Negative ids give the first menu track and 1 the second. From 100 on, ids count through the
    // teaching tracks: 100 is the first, 101 the next, and one past the table gives -1. The sum is
    // 64-bit so that a huge id cannot overflow. What remains, 0 and 2 to 99, is picked at random.
    if (id < 0) {
        return kFirstMenuTrack;
    }
    if (id == 1) {
        return kFirstMenuTrack + 1;
    }
    if (id >= 100) {
        const int64_t entry = int64_t{kFirstTeachingTrack} + (int64_t{id} - 100);
        return entry < kSoundTableSize ? static_cast<int>(entry) : -1;
    }
    return pickRandom();
}

int RandomMenuTrack() {
    return kFirstRandomTrack + static_cast<int>(NextRandom() % kRandomMenuTracks);
}

void PlayEntry(int index, CSoundHandle* handle, int loop, bool paused, bool stream) {
    const char* name = SoundTableName(index);
    if (handle == nullptr || g_pSysMusic == nullptr) {
        return;
    }
    if (name == nullptr) {
        // Nothing to open: the handle stays silent rather than replaying an old sound.
        handle->Release();
        return;
    }
    g_pSysMusic->PlayDataFile(name, handle, loop, paused, stream);
}

} // namespace

CSoundMgr::CSoundMgr() {
    g_pSoundMgr = this;
    lastVoiceTime = FrameTime();
    // The shift leaves 15 bits, so the first wait is 0 to 19 seconds.
    waitSeconds = (NextRandom() >> 17) % 20;
    bgmStartTime = FrameTime();
}

CSoundMgr::~CSoundMgr() {
    ReleaseChannels();
    if (g_pSoundMgr == this) {
        g_pSoundMgr = nullptr;
    }
}

// The pointers are nulled after freeing because the other methods take null to mean no channel;
// this also lets the destructor run after an earlier release.
void CSoundMgr::ReleaseChannels() {
    for (CSoundHandle*& handle : effectHandles) {
        FreeSoundHandle(handle);
        handle = nullptr;
    }
    for (CSoundHandle** handle : {&voiceHandle, &bgmHandle, &songHandle}) {
        FreeSoundHandle(*handle);
        *handle = nullptr;
    }
}

int CSoundMgr::Init(uint32_t, void*) {
    return 1;
}

int CSoundMgr::CreateChannels() {
    bgmVolume = 255;
    effectVolume = 255;
    extraVolume = 255;
    songVolume = 255;
    // Handles from an earlier call are freed first, or they would leak when overwritten below.
    ReleaseChannels();
    for (CSoundHandle*& handle : effectHandles) {
        handle = NewSoundHandle();
    }
    voiceHandle = NewSoundHandle();
    bgmHandle = NewSoundHandle();
    songHandle = NewSoundHandle();
    return 0;
}

int CSoundMgr::PlayEffect(int index, bool releaseAll, int loop) {
    if (played != nullptr) {
        played->push_back({PlayedSound::Effect, index});
    }
    return PlayEffectChannel(index, releaseAll, loop);
}

// Effects take the channels in turn. When the last one has been used, or on releaseAll, every
// effect channel is released and the count restarts at 0, so wrapping round also cuts off effects
// still sounding. PlayPetVoice calls this directly, which keeps its sound from being recorded a
// second time as an effect.
int CSoundMgr::PlayEffectChannel(int index, bool releaseAll, int loop) {
    int channel = currentEffect + 1;
    if (releaseAll || channel >= kEffectChannels) {
        for (CSoundHandle* handle : effectHandles) {
            if (handle != nullptr) {
                handle->Release();
            }
        }
        channel = 0;
    }
    currentEffect = channel;
    CSoundHandle* handle = effectHandles[channel];
    PlayEntry(index, handle, loop, false, true);
    if (handle != nullptr) {
        handle->SetVolume(effectVolume);
    }
    return 1;
}

int CSoundMgr::StopEffects(int mode) {
    if (currentEffect < 0) {
        return 1;
    }
    // Mode 0 stops only the latest effect, mode 1 those from channel 0 up to it; other modes stop
    // nothing. currentEffect stays put, so the next effect still takes the following channel.
    const int first = mode == 0 ? currentEffect : 0;
    if (mode == 0 || mode == 1) {
        for (int i = first; i <= currentEffect; ++i) {
            if (effectHandles[i] != nullptr) {
                effectHandles[i]->Stop();
            }
        }
    }
    return 1;
}

void CSoundMgr::StartBgm(int index, int loop) {
    if (bgmHandle == nullptr) {
        return;
    }
    bgmHandle->Release();
    PlayEntry(index, bgmHandle, loop, false, true);
    bgmHandle->SetVolume(bgmVolume);
}

int CSoundMgr::PlayBgm(int id, int loop) {
    StartBgm(BgmEntry(id, RandomMenuTrack), loop);
    return 1;
}

// Returns 0 once rotation is off, otherwise 1 whether or not a track was started. The unsigned
// subtraction stays right when the millisecond clock wraps. Whole seconds must exceed the wait:
// with waitSeconds at 123, the next track starts at 124 seconds, unless bgmForceNext asks for it
// sooner.
int CSoundMgr::UpdateBgmRotation(int id) {
    if (bgmRotationOff != 0) {
        return 0;
    }
    const uint32_t now = FrameTime();
    if ((now - bgmStartTime) / 1000 <= waitSeconds && bgmForceNext == 0) {
        return 1;
    }
    const int index = BgmEntry(id, [this] {
        int pick = RandomMenuTrack();
        // Draws again until the track differs from the last random one. Both sides are offsets
        // from the same base, so any base would do, but it must be the same here and in the store
        // below.
        while (pick - kFirstTeachingTrack == lastBgmPick) {
            pick = RandomMenuTrack();
        }
        lastBgmPick = pick - kFirstTeachingTrack;
        return pick;
    });
    StartBgm(index, 0);
    bgmStartTime = now;
    // Read after StartBgm, so it is the new track's length: 120 seconds gives a wait of 123. A
    // track that failed to open counts as 0 and is followed after the short wait.
    waitSeconds = static_cast<uint32_t>(bgmHandle != nullptr ? bgmHandle->GetLength() : 0) + 3;
    bgmForceNext = 0;
    return 1;
}

void CSoundMgr::PauseBgm(bool pause) {
    if (bgmHandle != nullptr) {
        if (pause) {
            bgmHandle->Pause();
        } else {
            bgmHandle->Resume();
        }
    }
    // Resuming turns rotation off as well, not just pausing.
    bgmRotationOff = 1;
}

int CSoundMgr::StopBgm(int) {
    if (bgmHandle != nullptr) {
        bgmHandle->Stop();
    }
    bgmRotationOff = 1;
    return 1;
}

void CSoundMgr::SetBgmVolume(uint8_t volume, int) {
    bgmVolume = volume;
    if (bgmHandle != nullptr) {
        bgmHandle->SetVolume(volume);
    }
}

void CSoundMgr::SetEffectVolume(uint8_t volume, int) {
    // Effects already sounding keep their volume; the next effect or crowd voice takes the new
    // one.
    effectVolume = volume;
}

void CSoundMgr::SetSongVolume(uint8_t volume) {
    songVolume = volume;
}

int CSoundMgr::PlaySong(const char* path) {
    if (songHandle == nullptr) {
        return 1;
    }
    songHandle->Release();
    // A cue belongs to one song, so the old one is dropped before the new song is loaded, paused,
    // to wait for ResumeSong.
    songCued = songResumed = false;
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->PlayStream(path, songHandle, 0, true);
    }
    songHandle->SetVolume(songVolume);
    return 1;
}

// Takes the timer reading at which the song's first moment is due. It may be moved until the song
// is resumed; later calls are ignored.
void CSoundMgr::CueSong(double timerSeconds) {
    if (!songResumed) {
        songCued = true;
        songCue = timerSeconds;
    }
}

int CSoundMgr::ResumeSong() {
    if (songHandle == nullptr) {
        return 1;
    }
    songResumed = true;
    // With a cue at 12.0 and the timer at 12.25, the song is resumed 0.25 seconds in, which makes
    // up for a late call. Without a cue or timer it goes on from where it was paused.
    if (songCued && g_pHiResTimer != nullptr) {
        // The note clock's time now, read as late as possible.
        songHandle->ResumeAt(g_pHiResTimer->GetTime() - songCue);
    } else {
        songHandle->Resume();
    }
    return 1;
}

int CSoundMgr::StopSong() {
    if (songHandle != nullptr) {
        songHandle->Stop();
    }
    return 1;
}

// A regular file at the path is played directly, and the key and head blocks go unused; otherwise
// the song is deciphered into songMemory. The old sound is released before that buffer is
// replaced. For a regular file, 1 means it was found, not that it could be opened.
int CSoundMgr::PlayFile(const char* path, const uint8_t* keyBlock, const uint8_t* headBlock) {
    if (songHandle == nullptr || path == nullptr) {
        return 0;
    }
    songHandle->Release();
    songCued = songResumed = false;
    const std::string resolved = plat::ResolvePath(path);
    struct stat info {};
    int played = 0;
    if (stat(resolved.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (g_pSysMusic != nullptr) {
            g_pSysMusic->PlaySound(resolved.c_str(), songHandle, 0, true);
        }
        played = 1;
    } else {
        songMemory.clear();
        songMemory.shrink_to_fit();
        if (g_pSysMusic != nullptr) {
            // A missing or short song is the caller's song error, not the program's end.
            try {
                songMemory = g_pSysMusic->DecryptInMemory(path, keyBlock, headBlock);
            } catch (const CZorException&) {
                songMemory.clear();
            }
            if (!songMemory.empty()) {
                g_pSysMusic->PlayMemory(songMemory.data(), songHandle, 0, true);
                played = 1;
            }
        }
    }
    songHandle->SetVolume(songVolume);
    return played;
}

void CSoundMgr::SetSongFrequency(float hz) {
    if (songHandle != nullptr && !songHandle->channel.IsNull()) {
        songHandle->channel.SetFrequency(hz);
    }
}

uint32_t CSoundMgr::GetSongPositionMs() const {
    return songHandle != nullptr ? songHandle->GetPositionMs() : 0;
}

int CSoundMgr::GetSongRemaining() const {
    // Both terms are cut to whole seconds first: 200.9 long at 10.2 gives 200 - 10 = 190.
    return songHandle != nullptr ? songHandle->GetLength() - songHandle->GetPosition() : 0;
}

int CSoundMgr::PlayPetVoice(int petKind) {
    // Widened before subtracting, since a very negative kind would overflow an int. Kinds outside
    // the table use entry 0.
    const int64_t slot = int64_t{petKind} - kPetKindBase;
    const int entry =
        slot >= 0 && slot < static_cast<int64_t>(std::size(kPetVoices)) ? kPetVoices[slot] : 0;
    if (played != nullptr) {
        played->push_back({PlayedSound::PetVoice, petKind});
    }
    return PlayEffectChannel(entry, true, 0);
}

int CSoundMgr::PlayCrowdVoice(int index) {
    if (voiceHandle == nullptr) {
        return 1;
    }
    const uint32_t now = FrameTime();
    // IsPlaying is also true for a paused channel, so this means a voice that was paused and then
    // lost its play; it blocks new voices until the flag is cleared.
    const bool held = !voiceHandle->IsPlaying() && voiceHandle->paused != 0;
    if ((now - lastVoiceTime) / 1000 > waitSeconds && !held) {
        PlayEntry(index, voiceHandle, 0, false, true);
        lastVoiceTime = now;
        // The next voice waits for this one's length plus 0 to 29 random seconds.
        waitSeconds = static_cast<uint32_t>(voiceHandle->GetLength()) + (NextRandom() >> 17) % 30;
        voiceHandle->SetVolume(effectVolume);
    }
    return 1;
}

int CSoundMgr::StopVoice() {
    if (voiceHandle != nullptr) {
        voiceHandle->Stop();
    }
    return 1;
}

int CSoundMgr::PlayKeySound(int, int, int, int) {
    return 1;
}

int CSoundMgr::StopKeySound(int, int) {
    return 1;
}
