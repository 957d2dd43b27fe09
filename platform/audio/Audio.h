// The audio system: sounds decoded whole ("samples") and streams, played on a fixed set of
// channels over OpenAL Soft; Ogg Vorbis decoded by vorbisfile, WAV and the rest by
// libsndfile. Streams are decoded on a thread of their own, which keeps more than 250 ms
// queued ahead of the mixer whatever the caller's thread is doing.
//
// Channels are handles checked by generation: once a play has finished, been stopped or
// been stolen for a newer play, every call on its handle fails with InvalidHandle and
// changes nothing. Every operation reports failure through its Result; nothing throws
// and nothing is shown to the player.
//
// File names are the client's: GBK, with '\' or '/', in any letter case.
//
// Output: on a machine without a sound device OpenAL Soft's default backend opens
// nothing, so Init falls back to OpenAL Soft's null output, which keeps real-time
// positions and lengths. Tests choose the null output or the loopback device.
//
// Timing: positions are what the listener hears now. The mixer only moves in whole
// periods, so between mixes a playing channel's position is carried on by the device
// clock, mapped onto this process's clock, less the output's latency. The real outputs
// map it onto the monotonic clock. On the loopback device time passes only as the
// caller mixes, unless the caller keeps the process clock (platform/clock) in step.
//
// Limits: one initialised System per process (OpenAL keeps one current context); the
// output backend is chosen once per process, by the first Init; channels and sounds must
// not outlive their System; mono and stereo sounds only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat::audio {

namespace detail {
class Mixer;
}

enum class Result {
    Ok,
    Uninitialized, // Init has not succeeded
    AlreadyInUse,  // Init twice, or a second System in the process
    InvalidHandle, // a stale or empty channel, a released sound
    InvalidParam,  // null pointers, out-of-range values
    FileNotFound,  // the file does not open
    Format,        // not decodable, or not mono/stereo
    OutOfMemory,   // the decoded sound does not fit
    OutputFailed,  // the output device or its context could not be made
    WrongOutput,   // a loopback-only call on another output
};

// How a sound plays; loop flags are exclusive.
using Mode = uint32_t;
constexpr Mode kLoopOff = 0x1;
constexpr Mode kLoopNormal = 0x2; // the whole sound repeats until stopped

// Version of this layer, 0xMMMMmmpp.
constexpr uint32_t kVersion = 0x00050000;

enum class Output {
    Auto,     // the default device; the null output when it does not open
    Device,   // (reported only) a sound device is playing
    Null,     // OpenAL Soft's null output: silent, paced in real time
    Loopback, // nothing plays until RenderLoopback mixes (tests)
};

struct InitOptions {
    Output output = Output::Auto;
    int sampleRate = 44100;
    // Mixing period in frames: positions move in whole periods.
    int periodFrames = 256;
    // Device to open for Output::Auto; null means the default device.
    const char* device = nullptr;
    // Loopback only: the time from the mix to the ear that a device would add (tests).
    int64_t loopbackLatencyNs = 0;
    // Loopback only: the caller keeps the process clock in step with the frames it mixes
    // (tests), and positions move on with it between mixes.
    bool loopbackOnProcessClock = false;
};

struct OutputInfo {
    Output output = Output::Auto; // Device, Null or Loopback
    int sampleRate = 0;
    int periodFrames = 0; // 0 for the loopback device, which mixes what it is asked for
};

// The mixer's place in a play, paired with the device clock it belongs to.
struct PlaybackClock {
    double seconds = 0.0;  // position in the sound at the end of the last mixed period
    int64_t clockNs = 0;   // device clock when that period was mixed
    int64_t latencyNs = 0; // device clock to the ear
    double heard = 0.0;    // position in the sound that is heard now (GetPosition's)
};

class Sound {
public:
    // Stops every channel playing the sound and frees it; the pointer dies.
    virtual Result Release() = 0;
    virtual Result GetLength(uint32_t* ms) const = 0;

protected:
    Sound() = default;
    virtual ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
};

// A play of a sound on one channel. Default-constructed handles refer to nothing.
class Channel {
public:
    Channel() = default;

    // Volume 0..1 (values outside are clamped).
    Result SetVolume(float volume);
    Result GetVolume(float* volume) const;
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    // Unpauses so that the listener hears the sound at `seconds` into it now: the start
    // allows for the output's latency and for the part of a period already under way.
    // A channel that is not paused is left alone. A stream starts within what it has
    // decoded ahead (more than a quarter second).
    Result ResumeAt(double seconds);
    // Ends the play; the handle goes stale.
    Result Stop();
    // True while playing or paused; false (with InvalidHandle) once the play is over.
    Result IsPlaying(bool* playing) const;
    // Milliseconds into the sound that the listener hears now (0 before its start).
    Result GetPosition(uint32_t* ms) const;
    // Playback rate in frames per second (the sound's own rate plays it as recorded).
    Result SetFrequency(float hz);
    Result GetFrequency(float* hz) const;
    // The precise position with the device clock, for timing against another clock.
    Result GetPlaybackClock(PlaybackClock* out) const;

    bool IsNull() const { return m_mixer == nullptr; }

private:
    friend class detail::Mixer;
    Channel(detail::Mixer* mixer, uint32_t slot, uint32_t generation)
        : m_mixer(mixer), m_slot(slot), m_generation(generation) {}

    detail::Mixer* m_mixer = nullptr;
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;
};

// A whole sound file decoded at once, with no System and no output (video capture mixes the
// songs into its own track). Samples are interleaved, 16-bit.
struct DecodedSound {
    int sampleRate = 0;
    int channels = 0; // 1 or 2
    std::vector<int16_t> samples;
};

// Decodes the whole file as CreateSound does: FileNotFound, Format when nothing decodes
// (a damaged file that decodes in part gives that part). Any thread.
Result ReadSoundFile(const char* path, DecodedSound* out);

class System {
public:
    System();
    ~System(); // closes
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    Result GetVersion(uint32_t* version) const;
    // Opens the output with the given number of channels (1-256).
    Result Init(int channels, const InitOptions& options = {});
    // Stops everything, frees every sound and closes the output.
    Result Close();
    // Once a frame: retires finished plays and tops up streams (a thread does too).
    Result Update();

    // Decodes the whole file now.
    Result CreateSound(const char* path, Mode mode, Sound** sound);
    // Decodes while playing, on the stream thread; plays on one channel at a time.
    Result CreateStream(const char* path, Mode mode, Sound** sound);
    // Decodes a whole file image now; the data may be freed afterwards.
    Result CreateSoundFromMemory(const void* data, size_t length, Mode mode, Sound** sound);

    // Plays on a free channel, or on the oldest one when all are busy. A stream already
    // playing starts again from its beginning on the new channel.
    Result PlaySound(Sound* sound, bool paused, Channel* channel);

    Result GetOutputInfo(OutputInfo* info) const;
    // Times a stream ran dry and had to restart.
    Result GetStreamUnderruns(uint32_t* count) const;
    // Loopback output only: mixes the next frames into interleaved stereo floats.
    Result RenderLoopback(float* out, int frames);

private:
    std::unique_ptr<detail::Mixer> m_mixer;
};

} // namespace plat::audio
