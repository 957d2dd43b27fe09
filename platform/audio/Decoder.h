// Reading sound files into 16-bit samples, from disk or from a file image in memory:
// Ogg Vorbis through vorbisfile, everything else (WAV above all) through libsndfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

namespace plat::audio::detail {

// Most a sound decoded whole may take: 50 minutes of 44.1 kHz stereo.
constexpr int64_t kMaxWholeBytes = int64_t{512} << 20;

// The disk name of a name the client gives.
std::string DiskPath(const char* path);

// Bytes to decode: an open file or a caller's buffer.
class ByteSource {
public:
    static std::unique_ptr<ByteSource> OpenFile(const char* path);
    // The memory must outlive the source.
    static std::unique_ptr<ByteSource> FromMemory(const void* data, size_t length);
    virtual ~ByteSource() = default;

    virtual size_t Read(void* out, size_t bytes) = 0;
    // whence as for fseek; false outside the data.
    virtual bool Seek(int64_t offset, int whence) = 0;
    virtual int64_t Tell() const = 0;
    virtual int64_t Length() const = 0;
};

class Decoder {
public:
    static std::unique_ptr<Decoder> Open(std::unique_ptr<ByteSource> source, Result* result);
    virtual ~Decoder() = default;

    int SampleRate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // Frames the file says it holds (decoding may end earlier on a damaged file).
    int64_t Frames() const { return m_frames; }

    // Decodes up to frames frames (interleaved); returns how many, 0 at the end.
    virtual int Read(int16_t* out, int frames) = 0;
    virtual bool Rewind() = 0;
    // Everything up to the end, at most maxFrames frames.
    std::vector<int16_t> ReadAll(int64_t maxFrames);

protected:
    explicit Decoder(std::unique_ptr<ByteSource> source) : m_source(std::move(source)) {}
    Result SetFormat(int rate, int channels, int64_t frames);

    std::unique_ptr<ByteSource> m_source;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_frames = 0;
};

int16_t ToInt16(float v);

std::unique_ptr<Decoder> OpenVorbis(std::unique_ptr<ByteSource> source, Result* result);
std::unique_ptr<Decoder> OpenSndfile(std::unique_ptr<ByteSource> source, Result* result);

} // namespace plat::audio::detail
