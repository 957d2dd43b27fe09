// The operations on one play. A stale handle finds no slot and changes nothing.
#include "platform/audio/Mixer.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>

namespace plat::audio::detail {

namespace {

// At 44100 Hz these limits let SetFrequency reach from about 172 Hz (44100 / 256) up to 11,245,500
// Hz. The lower one also keeps the pitch above zero, which OpenAL requires.
constexpr float kMinPitch = 1.0f / 256.0f;
constexpr float kMaxPitch = 255.0f;

} // namespace

// Finds the channel's slot and runs op on it under one hold of m_mutex, so the stream thread,
// which refills under the same mutex, never sees a half-made change. The mutex is not recursive:
// op must not call a method that locks it again. Ok means only that the slot was found and op ran;
// OpenAL errors inside op are not reported.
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
    // std::clamp hands a NaN straight back, so it has to be refused before it can reach the slot
    // and the source.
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
    // The result was zeroed before the lookup, so a stale handle reads as 0. A volume set as 1.5
    // reads back as 1.0, the clamped value.
    return WithSlot(channel, [&](Slot& slot) { *volume = slot.volume; });
}

Result Mixer::SetPaused(const Channel& channel, bool paused) {
    return WithSlot(channel, [&](Slot& slot) {
        // Only a change of state reaches the source: alSourcePlay on a source that is already
        // playing would start it again from the beginning.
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
    // Finding the slot is the whole test, so a paused play still counts as playing.
    return WithSlot(channel, [&](Slot&) { *playing = true; });
}

Result Mixer::GetPosition(const Channel& channel, uint32_t* ms) {
    if (ms == nullptr) {
        return Result::InvalidParam;
    }
    *ms = 0;
    return WithSlot(channel, [&](Slot& slot) {
        // PlaceOf carries the position on by the ear clock, so the clock gets a fresh reading
        // first.
        ObserveClock();
        // Counted in frames of the sound's own rate and never below zero: 72000 frames at 48000 Hz
        // give 1500 ms.
        const double heard = PlaceOf(slot).heard;
        *ms = static_cast<uint32_t>(heard * 1000.0 / slot.sound->m_rate);
    });
}

// Starts a paused play so that the listener hears the place at the given seconds now, not when the
// mix arrives. A play that is not paused is left alone, and the call still returns Ok.
Result Mixer::ResumeAt(const Channel& channel, double seconds) {
    if (!std::isfinite(seconds)) {
        return Result::InvalidParam;
    }
    return WithSlot(channel, [&](Slot& slot) {
        if (!slot.paused) {
            return;
        }
        ObserveClock();
        SoundImpl& sound = *slot.sound;
        // The next mix puts the play's first frame at the device clock's present value; it
        // is heard when the ear clock gets there. A mix may slip in between reading the
        // clock and the play: then the play waits for the next one, and is placed again.
        for (int attempt = 0; attempt < 4; ++attempt) {
            ALCint64SOFT clock = 0;
            alcGetInteger64vSOFT(m_device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
            const int64_t untilHeard = clock - m_ear.Heard(NowNs());
            // The sound moves on while the mix travels to the ear. For 2.0 s wanted, 50 ms of
            // travel and a pitch of 1.5, the source starts at 2.075 s, which is frame 99600 at
            // 48000 Hz.
            const double start = seconds + static_cast<double>(untilHeard) * 1e-9 * slot.pitch;
            const int64_t frame = std::llround(start * sound.m_rate);
            // Only the first attempt may do this, since AddLeadIn stops the source and rebuilds
            // its queue. The silence is capped at one second of frames.
            if (attempt == 0 && frame < 0) {
                // Due before the next mix can begin: silence first, so it is not late.
                AddLeadIn(slot, std::min<int64_t>(-frame, sound.m_rate));
            }
            // With a lead-in queued, the front chunk starts at a negative frame: frame -4800 with
            // a front start of -4800 gives offset 0, the start of the silence.
            const int64_t offset = SourceOffset(sound, frame);
            alSourcei(slot.source, AL_SAMPLE_OFFSET, static_cast<ALint>(offset));
            // Later attempts only move the offset of the source that is already playing.
            if (attempt == 0) {
                alSourcePlay(slot.source);
                slot.paused = false;
            }
            ALint64SOFT now[2] = {0, 0};
            alGetSourcei64vSOFT(slot.source, AL_SAMPLE_OFFSET_CLOCK_SOFT, now);
            // The upper 32 bits hold the whole frame. A clock that has moved on while the offset
            // has not means that the play begins later than planned, so the place is worked out
            // again.
            if (now[1] == clock || (now[0] >> 32) != offset) {
                break; // not mixed since, or mixed from the intended period on
            }
        }
    });
}

Result Mixer::SetFrequency(const Channel& channel, float hz) {
    if (!std::isfinite(hz) || hz <= 0.0f) {
        return Result::InvalidParam;
    }
    return WithSlot(channel, [&](Slot& slot) {
        const float rate = static_cast<float>(slot.sound->m_rate);
        // 22050 Hz on a 44100 Hz sound gives a pitch of 0.5. The slot keeps it because PlaceOf and
        // ResumeAt turn time into frames with it.
        slot.pitch = std::clamp(hz / rate, kMinPitch, kMaxPitch);
        alSourcef(slot.source, AL_PITCH, slot.pitch);
    });
}

Result Mixer::GetFrequency(const Channel& channel, float* hz) {
    if (hz == nullptr) {
        return Result::InvalidParam;
    }
    *hz = 0.0f;
    // Worked out from the clamped pitch, so a request beyond the limits reads back as the limit.
    return WithSlot(channel,
                    [&](Slot& slot) { *hz = slot.pitch * static_cast<float>(slot.sound->m_rate); });
}

Result Mixer::GetPlaybackClock(const Channel& channel, PlaybackClock* out) {
    if (out == nullptr) {
        return Result::InvalidParam;
    }
    *out = PlaybackClock{};
    return WithSlot(channel, [&](Slot& slot) {
        ObserveClock();
        // One Place supplies all the positions: mixed and clockNs belong to the same mix, while
        // heard is carried on to the present.
        const Place place = PlaceOf(slot);
        const double rate = slot.sound->m_rate;
        out->seconds = place.mixed / rate;
        out->clockNs = place.clockNs;
        out->latencyNs = m_latencyNs;
        out->heard = place.heard / rate;
    });
}

} // namespace plat::audio::detail
