// The ear clock: what the listener hears now, carried on between the mixer's periods by
// the device clock, and where a play must start to be heard at a given place.
#include "platform/audio/Mixer.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "platform/clock/Clock.h"

namespace plat::audio::detail {

void EarClock::Observe(int64_t nowNs, int64_t heardDeviceNs) {
    const int64_t offset = nowNs - heardDeviceNs;
    if (!m_valid || nowNs < m_bucketStart) {
        m_valid = true;
        m_havePrevious = false;
        m_bucketStart = nowNs;
        m_current = offset;
        return;
    }
    if (nowNs - m_bucketStart >= kBucketNs) {
        // A bucket older than the one before is stale: the readings had a pause.
        m_havePrevious = nowNs - m_bucketStart < 2 * kBucketNs;
        m_previous = m_current;
        m_bucketStart = nowNs;
        m_current = offset;
        return;
    }
    m_current = std::min(m_current, offset);
}

int64_t EarClock::Heard(int64_t nowNs) const {
    if (!m_valid) {
        return nowNs;
    }
    return nowNs - (m_havePrevious ? std::min(m_current, m_previous) : m_current);
}

int64_t Mixer::NowNs() const {
    if (m_info.output == Output::Loopback && !m_loopbackOnProcessClock) {
        // Nothing moves between mixes: the device clock is the time.
        ALCint64SOFT clock = 0;
        alcGetInteger64vSOFT(m_device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
        return clock;
    }
    if (m_info.output == Output::Loopback) {
        IClockSource& clock = ClockSource();
        const uint64_t frequency = clock.Frequency();
        if (frequency != 0) {
            const uint64_t counter = clock.Counter();
            // Whole seconds and the rest apart: the product would overflow.
            return static_cast<int64_t>(counter / frequency * 1'000'000'000ull +
                                        counter % frequency * 1'000'000'000ull / frequency);
        }
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Mixer::ObserveClock() {
    ALCint64SOFT values[2] = {0, 0};
    if (m_info.output == Output::Loopback) {
        alcGetInteger64vSOFT(m_device, ALC_DEVICE_CLOCK_SOFT, 1, values);
        values[1] = m_loopbackLatencyNs;
    } else {
        // The clock and the latency of one moment.
        alcGetInteger64vSOFT(m_device, ALC_DEVICE_CLOCK_LATENCY_SOFT, 2, values);
    }
    m_latencyNs = values[1];
    m_ear.Observe(NowNs(), values[0] - std::max<int64_t>(values[1], 0));
}

Mixer::Place Mixer::PlaceOf(Slot& slot) {
    // The offset in 32.32 fixed point, with the device clock of the same mix.
    ALint64SOFT values[2] = {0, 0};
    alGetSourcei64vSOFT(slot.source, AL_SAMPLE_OFFSET_CLOCK_SOFT, values);
    const SoundImpl& sound = *slot.sound;
    const int64_t whole = values[0] >> 32;
    const double fraction = static_cast<double>(values[0] & 0xFFFFFFFF) / 4294967296.0;
    const int64_t frame = sound.m_stream ? StreamFrame(sound, whole) : whole;
    Place place;
    place.mixed = static_cast<double>(frame) + fraction;
    place.clockNs = values[1];
    place.heard = place.mixed;
    if (!slot.paused && SourceState(slot.source) == AL_PLAYING) {
        // Negative while the last mix is still on its way to the ear.
        const int64_t ahead = std::min(m_ear.Heard(NowNs()) - values[1], m_maxAheadNs);
        place.heard += static_cast<double>(ahead) * 1e-9 * sound.m_rate * slot.pitch;
        if (place.heard < 0.0 && sound.m_loop && !sound.m_stream && sound.m_frames > 0) {
            place.heard += static_cast<double>(sound.m_frames); // the end of the last round
        }
    }
    place.heard = std::max(place.heard, 0.0);
    return place;
}

int64_t Mixer::SourceOffset(const SoundImpl& sound, int64_t frame) const {
    if (!sound.m_stream) {
        frame = std::max<int64_t>(frame, 0);
        if (sound.m_frames <= 0) {
            return 0;
        }
        return sound.m_loop ? frame % sound.m_frames : std::min(frame, sound.m_frames - 1);
    }
    if (sound.m_queued.empty()) {
        return 0;
    }
    int64_t queued = 0;
    for (const SoundImpl::Chunk& chunk : sound.m_queued) {
        queued += chunk.frames;
    }
    return std::clamp<int64_t>(frame - sound.m_queued.front().start, 0, queued - 1);
}

void Mixer::AddLeadIn(Slot& slot, int64_t frames) {
    SoundImpl& sound = *slot.sound;
    if (!sound.m_stream || frames <= 0 || sound.m_queued.empty() ||
        sound.m_queued.front().start != 0) {
        return;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        return;
    }
    const std::vector<int16_t> silence(static_cast<size_t>(frames * sound.m_channels), 0);
    alBufferData(buffer, BufferFormat(sound.m_channels), silence.data(),
                 static_cast<ALsizei>(silence.size() * sizeof(int16_t)), sound.m_rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return;
    }
    // A queue is built only on a source that is not playing: take it down and put it
    // back behind the silence.
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);
    alSourceQueueBuffers(slot.source, 1, &buffer);
    for (const SoundImpl::Chunk& chunk : sound.m_queued) {
        alSourceQueueBuffers(slot.source, 1, &chunk.buffer);
    }
    // Once played it joins the stream's buffers.
    sound.m_queued.push_front({buffer, -frames, static_cast<int>(frames)});
}

} // namespace plat::audio::detail
