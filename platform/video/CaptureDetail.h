// The real capture's parts: the temporary file's writer, the sound mix and the final file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace plat::video::detail {

constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
constexpr int kFrameBytes = kFrameWidth * kFrameHeight * 4;
constexpr int kDefaultFrameRate = 20;
constexpr int kMixRate = 44100;
// MJPEG quantiser: the encoder's default rate blurs the dancers.
constexpr int kQuantiser = 3;

// Sends one failure report to the log hook.
void Report(const std::string& text);
// FFmpeg's text for an error code.
std::string ErrorText(int code);
// Quiets FFmpeg's own console messages below errors (once per process).
void QuietLibraryLog();

// The temporary file: MJPEG frames in an AVI, written as they come.
class CaptureWriter {
public:
    CaptureWriter() = default;
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Creates the file (a disk path). False with why.
    bool Create(const std::string& diskPath, std::string* why);
    // The encoder and the file's header; once, before the first frame.
    bool Begin(int framesPerSecond, std::string* why);
    // One frame of B, G, R, A bytes, bottom row first.
    bool Write(const uint8_t* frame, std::string* why);
    // Flushes the encoder, writes the index and closes the file (also after a failure:
    // the frames before it stay readable).
    bool Finish(std::string* why);

    bool Begun() const { return m_begun; }
    int64_t Frames() const { return m_frames; }

private:
    bool Drain(std::string* why);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_picture = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    bool m_begun = false;
    int64_t m_frames = 0;
};

// A sound as AddSound gave it.
struct SoundRequest {
    std::string name; // GBK, the client's
    int64_t startMs = 0;
    int64_t endMs = 0;
    int64_t lengthMs = 0;
};

// A sound resampled to the mix's rate in stereo, cut to its span, and its place.
struct Track {
    int64_t startFrame = 0; // at kMixRate
    std::vector<int16_t> samples; // stereo, interleaved
};

// Resamples a decoded sound and cuts it to at most maxFrames frames. False with why.
bool MakeTrack(const audio::DecodedSound& sound, int64_t startFrame, int64_t maxFrames,
               Track* out, std::string* why);
// Decodes, resamples, places and cuts a requested sound. False with why.
bool LoadTrack(const SoundRequest& request, Track* out, std::string* why);
// The sum of the tracks over frames [begin, begin + frames), clipped to 16 bits.
void MixTracks(const std::vector<Track>& tracks, int64_t begin, int frames, int16_t* out);

struct SaveSettings {
    int framesPerSecond = kDefaultFrameRate;
    int64_t durationMs = 0; // 0: the frames' length
    std::vector<SoundRequest> sounds;
};

// Copies the temporary file's frames into the final file beside the mixed track. False,
// reported and no final file left, when the temporary file cannot be read or the final
// file cannot be written; a sound that cannot be used is reported and left out.
bool SaveCapture(const std::string& tempDiskPath, const std::string& finalDiskPath,
                 const SaveSettings& settings);

} // namespace plat::video::detail
