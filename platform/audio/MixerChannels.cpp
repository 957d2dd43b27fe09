// The operations on one play. A stale handle finds no slot and changes nothing.
#include "platform/audio/Mixer.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>

namespace plat::audio::detail {

namespace {

constexpr float kMinPitch = 1.0f / 256.0f;
constexpr float kMaxPitch = 255.0f;

} // namespace

template <typename Op> Result Mixer::WithSlot(const Channel& channel, Op op) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_device == nullptr) {
        return Result::Uninitialized;
    }
    Slot* slot = Find(channel);
    if (slot == nullptr) {
        return Result::InvalidHandle;
    }
    op(*slot);
    return Result::Ok;
}

Result Mixer::SetVolume(const Channel& channel, float volume) {
    if (!std::isfinite(volume)) {
        return Result::InvalidParam;
    }
    return WithSlot(channel, [&](Slot& slot) {
        slot.volume = std::clamp(volume, 0.0f, 1.0f);
        alSourcef(slot.source, AL_GAIN, slot.volume);
    });
}

Result Mixer::GetVolume(const Channel& channel, float* volume) {
    if (volume == nullptr) {
        return Result::InvalidParam;
    }
    *volume = 0.0f;
    return WithSlot(channel, [&](Slot& slot) { *volume = slot.volume; });
}

Result Mixer::SetPaused(const Channel& channel, bool paused) {
    return WithSlot(channel, [&](Slot& slot) {
        if (paused && !slot.paused) {
            alSourcePause(slot.source);
        } else if (!paused && slot.paused) {
            alSourcePlay(slot.source);
        }
        slot.paused = paused;
    });
}

Result Mixer::GetPaused(const Channel& channel, bool* paused) {
    if (paused == nullptr) {
        return Result::InvalidParam;
    }
    *paused = false;
    return WithSlot(channel, [&](Slot& slot) { *paused = slot.paused; });
}

Result Mixer::Stop(const Channel& channel) {
    return WithSlot(channel, [&](Slot& slot) { Retire(slot); });
}

Result Mixer::IsPlaying(const Channel& channel, bool* playing) {
    if (playing == nullptr) {
        return Result::InvalidParam;
    }
    *playing = false;
    return WithSlot(channel, [&](Slot&) { *playing = true; });
}

Result Mixer::GetPosition(const Channel& channel, uint32_t* ms) {
    if (ms == nullptr) {
        return Result::InvalidParam;
    }
    *ms = 0;
    return WithSlot(channel, [&](Slot& slot) {
        ALint offset = 0;
        alGetSourcei(slot.source, AL_SAMPLE_OFFSET, &offset);
        const SoundImpl& sound = *slot.sound;
        const int64_t frame = sound.m_stream ? StreamFrame(sound, offset) : offset;
        *ms = static_cast<uint32_t>(frame * 1000 / sound.m_rate);
    });
}

Result Mixer::SetFrequency(const Channel& channel, float hz) {
    if (!std::isfinite(hz) || hz <= 0.0f) {
        return Result::InvalidParam;
    }
    return WithSlot(channel, [&](Slot& slot) {
        const float rate = static_cast<float>(slot.sound->m_rate);
        slot.pitch = std::clamp(hz / rate, kMinPitch, kMaxPitch);
        alSourcef(slot.source, AL_PITCH, slot.pitch);
    });
}

Result Mixer::GetFrequency(const Channel& channel, float* hz) {
    if (hz == nullptr) {
        return Result::InvalidParam;
    }
    *hz = 0.0f;
    return WithSlot(channel,
                    [&](Slot& slot) { *hz = slot.pitch * static_cast<float>(slot.sound->m_rate); });
}

Result Mixer::GetPlaybackClock(const Channel& channel, PlaybackClock* out) {
    if (out == nullptr) {
        return Result::InvalidParam;
    }
    *out = PlaybackClock{};
    return WithSlot(channel, [&](Slot& slot) {
        // The offset in 32.32 fixed point, with the device clock of the same mix.
        ALint64SOFT values[2] = {0, 0};
        alGetSourcei64vSOFT(slot.source, AL_SAMPLE_OFFSET_CLOCK_SOFT, values);
        ALCint64SOFT latency = 0;
        alcGetInteger64vSOFT(m_device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
        const SoundImpl& sound = *slot.sound;
        const int64_t whole = values[0] >> 32;
        const double fraction = static_cast<double>(values[0] & 0xFFFFFFFF) / 4294967296.0;
        const int64_t frame = sound.m_stream ? StreamFrame(sound, whole) : whole;
        out->seconds = (static_cast<double>(frame) + fraction) / sound.m_rate;
        out->clockNs = values[1];
        out->latencyNs = latency;
    });
}

} // namespace plat::audio::detail
