// One playing slot of the music player: the channel of its last play and the sound it
// owns. Channels are generation-checked, so every call on a finished or stolen play does
// nothing.
#pragma once

#include <cstdint>

#include "platform/audio/Audio.h"

class CSoundHandle {
public:
    enum State : int32_t { STATE_NEW = 0, STATE_PAUSED = 2, STATE_STOPPED = 3 };

    // Volume 0-255.
    void SetVolume(int volume);
    // Whole seconds; 0 without a sound.
    int GetLength() const;
    // Whole seconds and milliseconds into the play; 0 without one.
    int GetPosition() const;
    uint32_t GetPositionMs() const;
    // True while the channel plays or is paused.
    bool IsPlaying() const;
    void Pause();
    void Resume();
    // Resumes so that the play is heard at `seconds` into its sound now.
    void ResumeAt(double seconds);
    // A play that ended on its own keeps its (stale) channel: only the state changes.
    void Stop();
    // Stops and frees the sound.
    void Release();

    plat::audio::Channel channel; // of the last play; null when stopped
    plat::audio::Sound* sound = nullptr;
    int32_t state = STATE_NEW;
    uint8_t flag = 0;
    uint8_t paused = 0;
    int32_t id = 0;
};
