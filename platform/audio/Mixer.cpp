/*
 * Plays sounds through a fixed set of OpenAL sources, one per slot. Init opens the device, makes
 * the sources and starts the stream thread; Close ends the thread before freeing anything. New
 * sounds are decoded without the lock and then adopted into m_sounds, which owns them until
 * ReleaseSound or Close. Play ties a sound to a slot and stamps both the slot and the returned
 * Channel with a play number, which Find later compares to turn away stale handles. A non-null
 * m_device marks the mixer as initialised, and the slot helpers expect m_mutex to be held.
 */
#include "platform/audio/Mixer.h"

#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/audio/OutputSelect.h"

namespace plat::audio::detail {

namespace {

constexpr int kMaxChannels = 256;
// A play's position is carried on at most this many periods past its last mix.
constexpr int kAheadPeriods = 4;

// OpenAL keeps one current context per process.
std::atomic<bool> g_contextTaken{false};

bool ValidMode(Mode mode) {
    // Refuses unknown bits and both loop flags together. A mode of 0 passes and means no looping,
    // since MakeSound tests only kLoopNormal.
    return (mode & ~(kLoopOff | kLoopNormal)) == 0 && mode != (kLoopOff | kLoopNormal);
}

} // namespace

Result SoundImpl::Release() {
    // ReleaseSound destroys this object when it succeeds, so no member may be used after the call.
    return m_mixer->ReleaseSound(this);
}

Result SoundImpl::GetLength(uint32_t* ms) const {
    return m_mixer->GetLength(this, ms);
}

Mixer::~Mixer() {
    Close();
}

Result Mixer::Init(int channels, const InitOptions& options) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_device != nullptr) {
        return Result::AlreadyInUse;
    }
    if (channels < 1 || channels > kMaxChannels || options.sampleRate < 8000 ||
        options.sampleRate > 192000 || options.periodFrames < 16 || options.periodFrames > 8192 ||
        options.output == Output::Device) {
        return Result::InvalidParam;
    }
    // Testing and claiming in one atomic step keeps two mixers on different threads from both
    // going on. Failures past this point must give the claim back, here directly and further down
    // through CloseLocked.
    if (g_contextTaken.exchange(true)) {
        return Result::AlreadyInUse;
    }
    if (OpenOutputDevice(options, &m_device) != Result::Ok) {
        m_device = nullptr;
        g_contextTaken = false;
        return Result::OutputFailed;
    }
    const bool loopback = options.output == Output::Loopback;
    const ALCint loopbackAttrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                    ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT,
                                    ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY,
                                    options.sampleRate,
                                    0};
    const ALCint deviceAttrs[] = {ALC_FREQUENCY, options.sampleRate, 0};
    m_context = alcCreateContext(m_device, loopback ? loopbackAttrs : deviceAttrs);
    if (m_context == nullptr || alcMakeContextCurrent(m_context) != ALC_TRUE) {
        // CloseLocked copes with a half-built mixer: it skips a null context and sources that are
        // still 0.
        CloseLocked();
        return Result::OutputFailed;
    }

    // Clears any older error, so the check after alGenSources reports only that call.
    alGetError();
    m_slots.resize(static_cast<size_t>(channels));
    for (Slot& slot : m_slots) {
        alGenSources(1, &slot.source);
        if (alGetError() != AL_NO_ERROR) {
            slot.source = 0;
            CloseLocked();
            return Result::OutputFailed;
        }
        // Every channel plays as-is in front of the listener: no distance, no panning of
        // stereo sounds.
        alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(slot.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(slot.source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(slot.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    alGetError();

    ALCint rate = 0;
    ALCint refresh = 0;
    alcGetIntegerv(m_device, ALC_FREQUENCY, 1, &rate);
    alcGetIntegerv(m_device, ALC_REFRESH, 1, &refresh);
    m_info.sampleRate = rate;
    // OpenAL tells the period only as mixes per second.
    if (refresh > 0) {
        // Dividing back from whole mixes per second loses precision, so the requested period is
        // kept when it explains the figure. At 48000 Hz, 1024 frames give 46 mixes per second;
        // 48000 / 46 would wrongly say 1043.
        m_info.periodFrames =
            rate / options.periodFrames == refresh ? options.periodFrames : rate / refresh;
    }
    m_info.output = loopback                 ? Output::Loopback
                    : IsNullDevice(m_device) ? Output::Null
                                             : Output::Device;
    if (loopback) {
        // The loopback device has no period of its own; it mixes only when RenderLoopback asks.
        m_info.periodFrames = 0;
    }
    m_ear = EarClock{};
    m_loopbackLatencyNs = loopback ? std::max<int64_t>(options.loopbackLatencyNs, 0) : 0;
    m_loopbackOnProcessClock = loopback && options.loopbackOnProcessClock;
    m_latencyNs = m_loopbackLatencyNs;
    // At 44100 Hz with 441-frame periods this is 4 * 10 ms, or 40,000,000 ns. On loopback it stays
    // 0 until RenderLoopback sets it from the length of a mix.
    m_maxAheadNs = loopback ? 0
                            : int64_t{kAheadPeriods} * m_info.periodFrames * 1'000'000'000 /
                                  std::max(m_info.sampleRate, 1);

    // Close leaves this flag true, so it must be reset before a new thread starts. The thread
    // comes last, when the state it shares is complete.
    m_quit = false;
    m_thread = std::thread(&Mixer::StreamThread, this);
    return Result::Ok;
}

Result Mixer::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_device == nullptr) {
            return Result::Uninitialized;
        }
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        // Joined with the mutex released: the thread shares that mutex, and waiting for it while
        // holding the lock could deadlock.
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    return Result::Ok;
}

// Expects the lock held and the stream thread ended or not yet started. Slots are retired first,
// because OpenAL refuses to delete a buffer that a source still uses, and because Retire returns
// queued stream buffers to m_freeBuffers, where the loop over the sounds finds them. Sound
// pointers held by callers are invalid afterwards.
void Mixer::CloseLocked() {
    for (Slot& slot : m_slots) {
        if (slot.sound != nullptr) {
            Retire(slot);
        }
    }
    for (auto& sound : m_sounds) {
        if (sound->m_buffer != 0) {
            alDeleteBuffers(1, &sound->m_buffer);
        }
        if (!sound->m_freeBuffers.empty()) {
            alDeleteBuffers(static_cast<ALsizei>(sound->m_freeBuffers.size()),
                            sound->m_freeBuffers.data());
        }
    }
    m_sounds.clear();
    for (Slot& slot : m_slots) {
        if (slot.source != 0) {
            alDeleteSources(1, &slot.source);
        }
    }
    m_slots.clear();
    if (m_context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device != nullptr) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
    m_info = OutputInfo{};
    g_contextTaken = false;
}

Result Mixer::Update() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_device == nullptr) {
        return Result::Uninitialized;
    }
    RetireFinished();
    RefillAll();
    return Result::Ok;
}

Result Mixer::CreateSound(const char* path, Mode mode, bool stream, Sound** out) {
    if (out == nullptr) {
        return Result::InvalidParam;
    }
    *out = nullptr;
    if (path == nullptr || !ValidMode(mode)) {
        return Result::InvalidParam;
    }
    if (!Initialized()) {
        return Result::Uninitialized;
    }
    std::unique_ptr<ByteSource> bytes = ByteSource::OpenFile(path);
    if (bytes == nullptr) {
        return Result::FileNotFound;
    }
    return MakeSound(std::move(bytes), mode, stream, out);
}

Result Mixer::CreateSoundFromMemory(const void* data, size_t length, Mode mode, Sound** out) {
    if (out == nullptr) {
        return Result::InvalidParam;
    }
    *out = nullptr;
    if (data == nullptr || length == 0 || !ValidMode(mode)) {
        return Result::InvalidParam;
    }
    if (!Initialized()) {
        return Result::Uninitialized;
    }
    // Memory sounds are always decoded whole, so the caller's data is needed only until this call
    // returns.
    return MakeSound(ByteSource::FromMemory(data, length), mode, false, out);
}

bool Mixer::Initialized() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device != nullptr;
}

// Decoding happens outside the lock: streams keep being fed meanwhile.
Result Mixer::MakeSound(std::unique_ptr<ByteSource> bytes, Mode mode, bool stream, Sound** out) {
    Result result = Result::Ok;
    std::unique_ptr<Decoder> decoder = Decoder::Open(std::move(bytes), &result);
    if (decoder == nullptr) {
        return result;
    }
    auto sound = std::make_unique<SoundImpl>(this);
    sound->m_stream = stream;
    sound->m_loop = (mode & kLoopNormal) != 0;
    sound->m_rate = decoder->SampleRate();
    sound->m_channels = decoder->Channels();
    sound->m_frames = decoder->Frames();
    if (stream) {
        sound->m_decoder = std::move(decoder);
    } else {
        // The byte limit becomes a frame limit: for stereo, 536,870,912 / (2 * 2) = 134,217,728
        // frames.
        sound->m_pcm = decoder->ReadAll(kMaxWholeBytes / (sizeof(int16_t) * sound->m_channels));
        if (sound->m_pcm.empty()) {
            return Result::Format;
        }
        // The length now comes from what was really decoded, not from the header, which may be
        // wrong in a damaged file.
        sound->m_frames = static_cast<int64_t>(sound->m_pcm.size()) / sound->m_channels;
    }
    return Adopt(std::move(sound), out);
}

// Gives the sound its OpenAL buffers and keeps it.
Result Mixer::Adopt(std::unique_ptr<SoundImpl> sound, Sound** out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked again because the mixer may have been closed while the sound was being decoded
    // without the lock.
    if (m_device == nullptr) {
        return Result::Uninitialized;
    }
    alGetError();
    if (sound->m_stream) {
        sound->m_freeBuffers.resize(kStreamChunks);
        alGenBuffers(kStreamChunks, sound->m_freeBuffers.data());
        if (alGetError() != AL_NO_ERROR) {
            return Result::OutOfMemory;
        }
    } else {
        alGenBuffers(1, &sound->m_buffer);
        if (alGetError() != AL_NO_ERROR) {
            return Result::OutOfMemory;
        }
        alBufferData(sound->m_buffer, BufferFormat(sound->m_channels), sound->m_pcm.data(),
                     static_cast<ALsizei>(sound->m_pcm.size() * sizeof(int16_t)), sound->m_rate);
        if (alGetError() != AL_NO_ERROR) {
            // SoundImpl's destructor frees no OpenAL buffers, so this one must be deleted before
            // the sound is dropped.
            alDeleteBuffers(1, &sound->m_buffer);
            return Result::OutOfMemory;
        }
        // OpenAL keeps its own copy.
        std::vector<int16_t>().swap(sound->m_pcm);
    }
    *out = sound.get();
    m_sounds.push_back(std::move(sound));
    return Result::Ok;
}

Result Mixer::ReleaseSound(SoundImpl* sound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The pointer is only compared, not followed, so one this mixer doesn't own yields
    // InvalidHandle.
    const auto it = std::find_if(m_sounds.begin(), m_sounds.end(),
                                 [sound](const auto& owned) { return owned.get() == sound; });
    if (it == m_sounds.end()) {
        return Result::InvalidHandle;
    }
    // Several channels may be playing the same whole sound. All must let go of its buffer before
    // it can be deleted; for a stream, this also brings the queued buffers back to the free list.
    for (Slot& slot : m_slots) {
        if (slot.sound == sound) {
            Retire(slot);
        }
    }
    if (sound->m_buffer != 0) {
        alDeleteBuffers(1, &sound->m_buffer);
    }
    if (!sound->m_freeBuffers.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(sound->m_freeBuffers.size()),
                        sound->m_freeBuffers.data());
    }
    m_sounds.erase(it);
    return Result::Ok;
}

Result Mixer::GetLength(const SoundImpl* sound, uint32_t* ms) {
    if (ms == nullptr) {
        return Result::InvalidParam;
    }
    *ms = static_cast<uint32_t>(sound->m_frames * 1000 / sound->m_rate);
    return Result::Ok;
}

Result Mixer::Play(Sound* sound, bool paused, Channel* channel) {
    if (channel == nullptr) {
        return Result::InvalidParam;
    }
    *channel = Channel();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_device == nullptr) {
        return Result::Uninitialized;
    }
    const auto it = std::find_if(m_sounds.begin(), m_sounds.end(),
                                 [sound](const auto& owned) { return owned.get() == sound; });
    if (sound == nullptr || it == m_sounds.end()) {
        return Result::InvalidHandle;
    }
    SoundImpl& impl = **it;
    // A stream has one decoder and one queue, so it can play on one channel only; playing it again
    // ends the earlier play.
    if (impl.m_stream && impl.m_slot >= 0) {
        Retire(m_slots[static_cast<size_t>(impl.m_slot)]);
    }
    const int index = ChooseSlot();
    Slot& slot = m_slots[static_cast<size_t>(index)];
    // Retire marks free slots with 0, so that number is skipped when the counter wraps: after
    // 4294967295 comes 1.
    if (++m_plays == 0) {
        ++m_plays;
    }
    slot.sound = &impl;
    slot.generation = m_plays;
    slot.paused = paused;
    slot.volume = 1.0f;
    slot.pitch = 1.0f;
    alSourcef(slot.source, AL_GAIN, 1.0f);
    alSourcef(slot.source, AL_PITCH, 1.0f);
    if (impl.m_stream) {
        // Streams loop by decoding again from the start, never through OpenAL.
        alSourcei(slot.source, AL_LOOPING, AL_FALSE);
        impl.m_slot = index;
        // A decoder still at its start needs no rewind. If rewinding fails, the stream counts as
        // fully decoded, so the play can finish instead of waiting for data.
        if (impl.m_decodedFrame != 0 || impl.m_decoderDone) {
            impl.m_decoderDone = !impl.m_decoder->Rewind();
            impl.m_decodedFrame = 0;
        }
        // Only the first few pieces are requested here, to keep the caller's wait short; the
        // notify at the end wakes the stream thread.
        Refill(slot, kStartChunks);
    } else {
        // A whole sound's single buffer can be attached to many sources at once, so overlapping
        // plays share the samples.
        alSourcei(slot.source, AL_BUFFER, static_cast<ALint>(impl.m_buffer));
        alSourcei(slot.source, AL_LOOPING, impl.m_loop ? AL_TRUE : AL_FALSE);
    }
    if (!paused) {
        alSourcePlay(slot.source);
    }
    *channel = Channel(this, static_cast<uint32_t>(index), slot.generation);
    m_wake.notify_one();
    return Result::Ok;
}

// Returns a slot without a sound, ending a play if it has to. With three busy slots numbered 7, 4
// and 9, index 1 is retired and reused.
int Mixer::ChooseSlot() {
    RetireFinished();
    size_t oldest = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].sound == nullptr) {
            return static_cast<int>(i);
        }
        if (m_slots[i].generation < m_slots[oldest].generation) {
            oldest = i;
        }
    }
    // Every channel is busy: the play started longest ago gives way.
    Retire(m_slots[oldest]);
    return static_cast<int>(oldest);
}

Mixer::Slot* Mixer::Find(const Channel& channel) {
    if (channel.m_mixer != this || channel.m_slot >= m_slots.size()) {
        return nullptr;
    }
    Slot& slot = m_slots[channel.m_slot];
    // The slot may have been reused since the handle was made: a handle with number 5 no longer
    // matches once the slot carries 9. After Close there are no slots, so the range check above
    // already refuses.
    if (slot.sound == nullptr || slot.generation != channel.m_generation) {
        return nullptr;
    }
    if (Finished(slot)) {
        Retire(slot);
        return nullptr;
    }
    return &slot;
}

// Not a pure query: a stopped stream with data left to decode is refilled here. A paused play
// never counts as finished, whatever its source's state.
bool Mixer::Finished(Slot& slot) {
    if (slot.paused || SourceState(slot.source) != AL_STOPPED) {
        return false;
    }
    SoundImpl& sound = *slot.sound;
    if (!sound.m_stream || sound.m_decoderDone) {
        return true;
    }
    // A stream that ran dry is not over: feed it and go on.
    Refill(slot, kStreamChunks);
    return false;
}

void Mixer::Retire(Slot& slot) {
    // The order matters: OpenAL rejects a change of AL_BUFFER while a source is playing or paused.
    // Setting it to 0 then drops the whole queue, and the rewind returns the source to its initial
    // state.
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);
    alSourceRewind(slot.source);
    SoundImpl* sound = slot.sound;
    if (sound != nullptr && sound->m_stream) {
        // The source has let go of these buffers, so they can be filled again or deleted.
        for (const SoundImpl::Chunk& chunk : sound->m_queued) {
            sound->m_freeBuffers.push_back(chunk.buffer);
        }
        sound->m_queued.clear();
        sound->m_slot = -1;
    }
    slot.sound = nullptr;
    slot.generation = 0;
    slot.paused = false;
}

void Mixer::RetireFinished() {
    for (Slot& slot : m_slots) {
        if (slot.sound != nullptr && Finished(slot)) {
            Retire(slot);
        }
    }
}

Result Mixer::GetOutputInfo(OutputInfo* info) {
    if (info == nullptr) {
        return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    *info = m_info;
    // The info is written even when the mixer is closed; CloseLocked has reset it to its defaults
    // by then.
    return m_device != nullptr ? Result::Ok : Result::Uninitialized;
}

Result Mixer::GetStreamUnderruns(uint32_t* count) {
    if (count == nullptr) {
        return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    *count = m_underruns;
    return m_device != nullptr ? Result::Ok : Result::Uninitialized;
}

Result Mixer::RenderLoopback(float* out, int frames) {
    if (out == nullptr || frames < 0) {
        return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_device == nullptr) {
        return Result::Uninitialized;
    }
    if (m_info.output != Output::Loopback) {
        return Result::WrongOutput;
    }
    // Init asked for stereo floats, so out must hold two values per frame: 960 for 480 frames.
    alcRenderSamplesSOFT(m_device, out, frames);
    if (frames > 0) {
        // Limits how far a position may run past this mix to the mix's own length: 480 frames at
        // 48000 Hz are 10,000,000 ns. An empty request leaves both the limit and the clock reading
        // as they were.
        m_maxAheadNs = int64_t{frames} * 1'000'000'000 / std::max(m_info.sampleRate, 1);
        ObserveClock();
    }
    return Result::Ok;
}

} // namespace plat::audio::detail
