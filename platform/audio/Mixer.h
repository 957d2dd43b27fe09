// The audio system's inside: OpenAL sources as channels, sounds as OpenAL buffers or
// decoders, and the stream thread. Every member is guarded by one mutex; the public
// objects are thin forwarders.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/Decoder.h"

namespace plat::audio::detail {

// A stream keeps eight 100 ms pieces queued and starts with three, so more than 250 ms
// are always ahead of the mixer, whatever the caller's thread is doing.
constexpr int kStreamChunks = 8;
constexpr int kStartChunks = 3;

inline ALenum BufferFormat(int channels) {
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

inline ALint SourceState(ALuint source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

class Mixer;

// Where the device clock's heard time stands against this process's clock. Each reading
// is taken after the mix it reports, so the smallest (process clock - heard device time)
// of the last second or two is the truest; the window lets the two clocks drift apart.
class EarClock {
public:
    void Observe(int64_t nowNs, int64_t heardDeviceNs);
    // Device time heard at nowNs; nowNs itself before any reading.
    int64_t Heard(int64_t nowNs) const;
    bool Valid() const { return m_valid; }

private:
    static constexpr int64_t kBucketNs = 1'000'000'000;
    bool m_valid = false;
    int64_t m_bucketStart = 0;
    int64_t m_current = 0;  // smallest offset of the running bucket
    int64_t m_previous = 0; // of the bucket before it
    bool m_havePrevious = false;
};

class SoundImpl final : public Sound {
public:
    explicit SoundImpl(Mixer* mixer) : m_mixer(mixer) {}
    ~SoundImpl() override = default;

    Result Release() override;
    Result GetLength(uint32_t* ms) const override;

    // A stream's decoded piece waiting in its source's queue.
    struct Chunk {
        ALuint buffer = 0;
        int64_t start = 0; // first frame in the sound
        int frames = 0;
    };

    Mixer* m_mixer;
    bool m_stream = false;
    bool m_loop = false;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_frames = 0;
    ALuint m_buffer = 0; // a whole sound's samples

    // Streams only.
    std::unique_ptr<Decoder> m_decoder;
    std::vector<ALuint> m_freeBuffers;
    std::deque<Chunk> m_queued;
    std::vector<int16_t> m_pcm;
    int64_t m_decodedFrame = 0; // where the decoder stands in the sound
    bool m_decoderDone = false;
    int m_slot = -1; // the channel playing the stream
};

class Mixer {
public:
    Mixer() = default;
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    Result Init(int channels, const InitOptions& options);
    Result Close();
    Result Update();

    Result CreateSound(const char* path, Mode mode, bool stream, Sound** sound);
    Result CreateSoundFromMemory(const void* data, size_t length, Mode mode, Sound** sound);
    Result Play(Sound* sound, bool paused, Channel* channel);
    Result ReleaseSound(SoundImpl* sound);
    Result GetLength(const SoundImpl* sound, uint32_t* ms);

    Result SetVolume(const Channel& channel, float volume);
    Result GetVolume(const Channel& channel, float* volume);
    Result SetPaused(const Channel& channel, bool paused);
    Result ResumeAt(const Channel& channel, double seconds);
    Result GetPaused(const Channel& channel, bool* paused);
    Result Stop(const Channel& channel);
    Result IsPlaying(const Channel& channel, bool* playing);
    Result GetPosition(const Channel& channel, uint32_t* ms);
    Result SetFrequency(const Channel& channel, float hz);
    Result GetFrequency(const Channel& channel, float* hz);
    Result GetPlaybackClock(const Channel& channel, PlaybackClock* out);

    Result GetOutputInfo(OutputInfo* info);
    Result GetStreamUnderruns(uint32_t* count);
    Result RenderLoopback(float* out, int frames);

private:
    struct Slot {
        ALuint source = 0;
        SoundImpl* sound = nullptr; // null while free
        uint32_t generation = 0;    // the play's number; unique within the mixer
        bool paused = false;
        float volume = 1.0f;
        float pitch = 1.0f;
    };

    // Runs op on the live play's slot under the lock.
    template <typename Op> Result WithSlot(const Channel& channel, Op op);
    // The slot of a live play, or null (a finished play is retired on the way).
    Slot* Find(const Channel& channel);
    bool Finished(Slot& slot);
    void Retire(Slot& slot);
    void RetireFinished();
    int ChooseSlot();
    bool Initialized();
    Result MakeSound(std::unique_ptr<ByteSource> bytes, Mode mode, bool stream, Sound** out);
    Result Adopt(std::unique_ptr<SoundImpl> sound, Sound** out);
    // Unqueues what was played and decodes up to maxChunks more; restarts a source that
    // ran dry.
    void Refill(Slot& slot, int maxChunks);
    void RefillAll();
    // Frames into the sound at queue offset frames of a stream's source.
    int64_t StreamFrame(const SoundImpl& sound, int64_t queueOffset) const;
    // The source offset (queue offset for streams) of a frame of the sound, kept within
    // what the source holds.
    int64_t SourceOffset(const SoundImpl& sound, int64_t frame) const;

    // Clocks: this process's (monotonic; on the loopback device the process clock when the
    // caller keeps it in step, else the device clock) and the device's, read together
    // into the ear clock.
    int64_t NowNs() const;
    void ObserveClock();
    // The play's place as the mixer left it, and as heard now (frames of the sound).
    struct Place {
        double mixed = 0.0;
        int64_t clockNs = 0;
        double heard = 0.0;
    };
    Place PlaceOf(Slot& slot);
    // A stream that must start before its first frame gets that much silence ahead of it
    // (a paused play only).
    void AddLeadIn(Slot& slot, int64_t frames);
    void StreamThread();
    void CloseLocked();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_quit = false;

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    OutputInfo m_info;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<SoundImpl>> m_sounds;
    uint32_t m_plays = 0;
    uint32_t m_underruns = 0;

    EarClock m_ear;
    int64_t m_latencyNs = 0;         // of the last reading
    int64_t m_loopbackLatencyNs = 0; // the caller's stand-in latency
    bool m_loopbackOnProcessClock = false;
    // How far past its last mix a play's position may be carried: a few periods (the
    // mixer may wake late), or on the loopback device the last mix's length.
    int64_t m_maxAheadNs = 0;
};

} // namespace plat::audio::detail
