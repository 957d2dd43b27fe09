/*
 * Forwards each call on a channel handle to the mixer that issued it, passing the handle itself so
 * the mixer can look up the play it names. A handle without a mixer is answered here: setters and
 * Stop return Result::InvalidHandle, and getters go through NoPlay, which also fills in an empty
 * value. Nothing is cached, so whether a play is still alive is decided in the mixer on every
 * call.
 */
#include "platform/audio/Mixer.h"

namespace plat::audio {

namespace {

// A handle that never referred to a play.
template <typename T> Result NoPlay(T* out, T empty) {
    if (out == nullptr) {
        return Result::InvalidParam;
    }
    *out = empty;
    // Still an error although the output was written: a caller that ignores the result reads a
    // defined value, not an uninitialised one.
    return Result::InvalidHandle;
}

} // namespace

Result Channel::SetVolume(float volume) {
    return m_mixer != nullptr ? m_mixer->SetVolume(*this, volume) : Result::InvalidHandle;
}

Result Channel::GetVolume(float* volume) const {
    return m_mixer != nullptr ? m_mixer->GetVolume(*this, volume) : NoPlay(volume, 0.0f);
}

Result Channel::SetPaused(bool paused) {
    return m_mixer != nullptr ? m_mixer->SetPaused(*this, paused) : Result::InvalidHandle;
}

Result Channel::ResumeAt(double seconds) {
    return m_mixer != nullptr ? m_mixer->ResumeAt(*this, seconds) : Result::InvalidHandle;
}

Result Channel::GetPaused(bool* paused) const {
    return m_mixer != nullptr ? m_mixer->GetPaused(*this, paused) : NoPlay(paused, false);
}

Result Channel::Stop() {
    return m_mixer != nullptr ? m_mixer->Stop(*this) : Result::InvalidHandle;
}

Result Channel::IsPlaying(bool* playing) const {
    return m_mixer != nullptr ? m_mixer->IsPlaying(*this, playing) : NoPlay(playing, false);
}

Result Channel::GetPosition(uint32_t* ms) const {
    return m_mixer != nullptr ? m_mixer->GetPosition(*this, ms) : NoPlay(ms, 0u);
}

Result Channel::SetFrequency(float hz) {
    return m_mixer != nullptr ? m_mixer->SetFrequency(*this, hz) : Result::InvalidHandle;
}

Result Channel::GetFrequency(float* hz) const {
    return m_mixer != nullptr ? m_mixer->GetFrequency(*this, hz) : NoPlay(hz, 0.0f);
}

Result Channel::GetPlaybackClock(PlaybackClock* out) const {
    return m_mixer != nullptr ? m_mixer->GetPlaybackClock(*this, out) : NoPlay(out, {});
}

} // namespace plat::audio
