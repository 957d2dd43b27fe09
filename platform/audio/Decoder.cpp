/*
 * Turns a sound file or a block of memory into 16-bit samples. A ByteSource hides where the bytes
 * come from; Decoder::Open peeks at its start, picks the Vorbis or the libsndfile decoder and
 * hands the source over to it. SetFormat checks a file's claims before storing them, and ReadAll
 * pulls a whole sound through the virtual Read in blocks.
 */
#include "platform/audio/Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plat::audio::detail {

namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kReadFrames = 4096;

class FileSource final : public ByteSource {
public:
    explicit FileSource(FILE* file) : m_file(file) {}
    ~FileSource() override { std::fclose(m_file); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    size_t Read(void* out, size_t bytes) override { return std::fread(out, 1, bytes, m_file); }
    bool Seek(int64_t offset, int whence) override {
        return fseeko(m_file, static_cast<off_t>(offset), whence) == 0;
    }
    int64_t Tell() const override { return ftello(m_file); }
    int64_t Length() const override {
        // The length is found by seeking to the end, so the old position is saved first and
        // restored after; a decoder may ask in the middle of reading.
        const off_t at = ftello(m_file);
        fseeko(m_file, 0, SEEK_END);
        const off_t end = ftello(m_file);
        fseeko(m_file, at, SEEK_SET);
        return end;
    }

private:
    FILE* m_file;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, size_t length)
        : m_data(static_cast<const uint8_t*>(data)), m_size(static_cast<int64_t>(length)) {}

    size_t Read(void* out, size_t bytes) override {
        // Near the end this gives a short count, and at the end 0, as fread does: with 100 bytes,
        // position 90 and 16 wanted, 10 are copied.
        const int64_t n = std::clamp<int64_t>(m_size - m_position, 0, static_cast<int64_t>(bytes));
        if (n > 0) {
            std::memcpy(out, m_data + m_position, static_cast<size_t>(n));
        }
        m_position += n;
        return static_cast<size_t>(n);
    }
    bool Seek(int64_t offset, int whence) override {
        // The base lies between 0 and m_size, so neither side of the check below can overflow.
        // With 100 bytes and position 40, SEEK_CUR takes offsets from -40 to 60; a refused seek
        // leaves the position alone.
        const int64_t base = whence == SEEK_CUR ? m_position : whence == SEEK_END ? m_size : 0;
        // Compared without forming base + offset: a decoder may ask for any 64-bit offset.
        if (offset < -base || offset > m_size - base) {
            return false;
        }
        m_position = base + offset;
        return true;
    }
    int64_t Tell() const override { return m_position; }
    int64_t Length() const override { return m_size; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
};

} // namespace

std::unique_ptr<ByteSource> ByteSource::OpenFile(const char* path) {
    FILE* file = std::fopen(DiskPath(path).c_str(), "rbe");
    return file != nullptr ? std::make_unique<FileSource>(file) : nullptr;
}

std::unique_ptr<ByteSource> ByteSource::FromMemory(const void* data, size_t length) {
    return std::make_unique<MemorySource>(data, length);
}

std::unique_ptr<Decoder> Decoder::Open(std::unique_ptr<ByteSource> source, Result* result) {
    char magic[4] = {};
    const bool ogg = source->Read(magic, sizeof(magic)) == sizeof(magic) &&
                     std::memcmp(magic, "OggS", sizeof(magic)) == 0;
    // The chosen decoder must see the file from its first byte, so the four bytes read above are
    // given back.
    if (!source->Seek(0, SEEK_SET)) {
        *result = Result::Format;
        return nullptr;
    }
    return ogg ? OpenVorbis(std::move(source), result) : OpenSndfile(std::move(source), result);
}

Result Decoder::SetFormat(int rate, int channels, int64_t frames) {
    // Nothing is stored unless all three values pass, so an accepted format has a rate that can be
    // divided by and at least one frame.
    if (channels < 1 || channels > 2 || rate < kMinRate || rate > kMaxRate || frames <= 0) {
        return Result::Format;
    }
    m_rate = rate;
    m_channels = channels;
    m_frames = frames;
    return Result::Ok;
}

std::vector<int16_t> Decoder::ReadAll(int64_t maxFrames) {
    std::vector<int16_t> samples;
    // The header's count is only a hint: a damaged file may hold less, or claim more.
    samples.reserve(static_cast<size_t>(std::min(m_frames, maxFrames)) * m_channels);
    int64_t total = 0;
    while (total < maxFrames) {
        // With maxFrames 10000 and full reads the blocks are 4096, 4096 and 1808 frames. The
        // buffer grows by the whole block first and is then cut back to what Read delivered.
        const int want = static_cast<int>(std::min<int64_t>(kReadFrames, maxFrames - total));
        const size_t at = samples.size();
        samples.resize(at + static_cast<size_t>(want) * m_channels);
        const int got = Read(samples.data() + at, want);
        samples.resize(at + static_cast<size_t>(got) * m_channels);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    return samples;
}

int16_t ToInt16(float v) {
    // Written as a negated comparison because every comparison with NaN is false; NaN and anything
    // down from -1 end up as -32768.
    if (!(v > -1.0f)) { // NaN too
        return v > 0.0f ? 32767 : -32768;
    }
    if (v >= 1.0f) {
        return 32767;
    }
    // Only values strictly between -1 and 1 get here, so the product fits 16 bits: 0.25 gives
    // 8191.75, rounded to 8192.
    return static_cast<int16_t>(std::lrint(v * 32767.0f));
}

} // namespace plat::audio::detail
