/*
 * Drives one slot's channel and the sound it owns. The getters start from zero or false and let
 * the audio call overwrite it, so a finished or missing play reads as 0. Release goes through
 * Stop, so the channel is let go before its sound is freed.
 */
#include "sound/SoundHandle.h"

void CSoundHandle::SetVolume(int volume) {
    if (!channel.IsNull()) {
        channel.SetVolume(static_cast<float>(volume) / 255.0f);
    }
}

int CSoundHandle::GetLength() const {
    uint32_t ms = 0;
    if (sound != nullptr) {
        sound->GetLength(&ms);
    }
    return static_cast<int>(ms / 1000);
}

int CSoundHandle::GetPosition() const {
    return static_cast<int>(GetPositionMs() / 1000);
}

uint32_t CSoundHandle::GetPositionMs() const {
    uint32_t ms = 0;
    channel.GetPosition(&ms);
    return ms;
}

bool CSoundHandle::IsPlaying() const {
    bool playing = false;
    channel.IsPlaying(&playing);
    return playing;
}

void CSoundHandle::Pause() {
    channel.SetPaused(true);
    paused = 1;
    state = STATE_PAUSED;
}

void CSoundHandle::Resume() {
    channel.SetPaused(false);
    paused = 0;
}

void CSoundHandle::ResumeAt(double seconds) {
    channel.ResumeAt(seconds);
    paused = 0;
}

void CSoundHandle::Stop() {
    // Stop leaves the paused flag as it was; CSoundMgr::PlayCrowdVoice reads that flag after a
    // stop.
    if (IsPlaying() || sound == nullptr) {
        channel.Stop();
        channel = plat::audio::Channel();
    }
    state = STATE_STOPPED;
}

void CSoundHandle::Release() {
    if (sound == nullptr) {
        return;
    }
    Stop();
    sound->Release();
    sound = nullptr;
}
