// The game's sounds by number: effects on ten channels used in turn, background music with
// its rotation in the menus, pet and crowd voices, and the song of a game on its own
// channel. Every failure is silent: a missing file or channel plays nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/SoundHandle.h"

class CSoundMgr {
public:
    static constexpr int kEffectChannels = 10;

    CSoundMgr();
    virtual ~CSoundMgr();
    CSoundMgr(const CSoundMgr&) = delete;
    CSoundMgr& operator=(const CSoundMgr&) = delete;

    // Nothing to do; 1.
    int Init(uint32_t flags, void* window);
    // All volumes 255; makes the ten effect channels and the voice, BGM and song channels.
    int CreateChannels();

    // Plays a sound-table entry on the next effect channel at the effect volume. After
    // the tenth channel, or with releaseAll, every effect channel is released first and
    // the turn starts again at channel 0. Returns 1.
    int PlayEffect(int index, bool releaseAll, int loop);
    // Mode 0 stops the channel used last, mode 1 every channel up to it.
    int StopEffects(int mode);

    // Background music: id < 0 the first menu track, 1 the second, 100 and up the
    // tutorial tracks from 100, anything else a random one of the last five menu tracks.
    int PlayBgm(int id, int loop);
    // Once a frame in the menus: when the rotation is on and the track's time is up (or a
    // switch was forced) plays the next track; the random pick never repeats the last one.
    // 0 while the rotation is off.
    int UpdateBgmRotation(int id);
    // Both switch the rotation off. The rooms pass 1 to StopBgm; it changes nothing.
    void PauseBgm(bool pause);
    int StopBgm(int unused = 1);

    // The BGM volume applies at once; the others are used by the next play. The apply
    // flag is taken as given.
    void SetBgmVolume(uint8_t volume, int apply = 1);
    void SetEffectVolume(uint8_t volume, int apply = 1);
    void SetSongVolume(uint8_t volume);
    uint8_t GetBgmVolume() const { return bgmVolume; }
    uint8_t GetEffectVolume() const { return effectVolume; }
    uint8_t GetSongVolume() const { return songVolume; }
    uint8_t GetExtraVolume() const { return extraVolume; }
    int GetExtraValue() const { return extraValue; }

    // The song of a game: a file on disk, streamed, started paused at the song volume.
    int PlaySong(const char* path);
    // The high-resolution timer's time (seconds) at which the song's first sample is due:
    // the note engine tells it when its clock passes the song's start (the latest cue
    // before the song first resumes holds). Until the next song, resuming puts the song
    // where that clock is, as the listener hears it.
    void CueSong(double timerSeconds);
    // Unpauses the song: at the cued clock's place when there is one.
    int ResumeSong();
    int StopSong();
    uint32_t GetSongPositionMs() const;
    // The companion's song: the ".ogg" at path when it is on disk, else its ".vkm" twin
    // deciphered in memory with the server's key and head blocks (kept until the next
    // song); started paused at the song volume. 0, with nothing playing, when neither can
    // be had.
    int PlayFile(const char* path, const uint8_t* keyBlock, const uint8_t* headBlock);
    // The song channel's playback rate, frames per second.
    void SetSongFrequency(float hz);
    // Length minus position, whole seconds.
    int GetSongRemaining() const;

    // A pet kind (1000000-1000009) plays its call through the effects, all released first.
    int PlayPetVoice(int petKind);
    // A crowd voice on the voice channel, spaced by the last voice's length and a random
    // pause.
    int PlayCrowdVoice(int index);
    int StopVoice();

    // Chart key sounds are silent.
    int PlayKeySound(int soundId, int first, int second, int lane);
    int StopKeySound(int soundId, int lane);

    // What a play asked for, in order, while a listing is attached (tests read it).
    struct PlayedSound {
        enum Kind : uint8_t { Effect, PetVoice } kind;
        int value; // sound-table entry, or pet kind
        bool operator==(const PlayedSound&) const = default;
    };
    std::vector<PlayedSound>* played = nullptr;

    uint8_t extraVolume = 255;
    int extraValue = 0;
    uint8_t bgmVolume = 255;
    uint8_t effectVolume = 255;
    CSoundHandle* bgmHandle = nullptr;
    CSoundHandle* effectHandles[kEffectChannels] = {};
    CSoundHandle* voiceHandle = nullptr;
    CSoundHandle* songHandle = nullptr;
    uint8_t songVolume = 255;
    int currentEffect = -1;
    uint32_t lastVoiceTime = 0; // frame clock, ms
    // After a crowd voice: its length plus a random pause; after a BGM switch: the
    // track's length plus 3. One value serves both.
    uint32_t waitSeconds = 0;
    int lastBgmPick = 0; // table entry - 144 of the last random menu track
    uint32_t bgmStartTime = 0;
    uint8_t bgmForceNext = 0;
    uint8_t bgmRotationOff = 1;
    bool songCued = false;
    bool songResumed = false; // later cues (markers on in the chart) are not the start
    double songCue = 0.0;     // timer seconds
    std::vector<unsigned char> songMemory; // the deciphered song PlayFile plays

private:
    void ReleaseChannels();
    int PlayEffectChannel(int index, bool releaseAll, int loop);
    // The BGM handle streams entry index from the start at the BGM volume.
    void StartBgm(int index, int loop);
};

extern CSoundMgr* g_pSoundMgr;
