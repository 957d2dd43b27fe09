// Everything but Ogg through libsndfile: WAV in its many sample formats, read as floats so
// that float files come out at the right level.
#include <sndfile.h>

#include <cstdio>

#include "platform/audio/Decoder.h"

namespace plat::audio::detail {

namespace {

sf_count_t LengthCallback(void* source) {
    return static_cast<ByteSource*>(source)->Length();
}

// libsndfile expects the new position back, or -1 on failure, while Seek only tells whether it
// worked.
sf_count_t SeekCallback(sf_count_t offset, int whence, void* source) {
    auto* bytes = static_cast<ByteSource*>(source);
    return bytes->Seek(offset, whence) ? bytes->Tell() : -1;
}

// A negative count would turn into a huge size_t, so it ends here.
sf_count_t ReadCallback(void* out, sf_count_t count, void* source) {
    if (count <= 0) {
        return 0;
    }
    return static_cast<sf_count_t>(
        static_cast<ByteSource*>(source)->Read(out, static_cast<size_t>(count)));
}

// Fills the write entry of the callback table; the file is opened for reading only.
sf_count_t WriteCallback(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t TellCallback(void* source) {
    return static_cast<ByteSource*>(source)->Tell();
}

// Start must succeed before Read or Rewind, as both use m_file unchecked. The byte source belongs
// to the base class, so it still exists when the destructor closes the file that reads from it.
class SndfileDecoder final : public Decoder {
public:
    explicit SndfileDecoder(std::unique_ptr<ByteSource> source) : Decoder(std::move(source)) {}
    ~SndfileDecoder() override {
        if (m_file != nullptr) {
            sf_close(m_file);
        }
    }
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    Result Start() {
        SF_VIRTUAL_IO io{LengthCallback, SeekCallback, ReadCallback, WriteCallback, TellCallback};
        SF_INFO info{};
        m_file = sf_open_virtual(&io, SFM_READ, &info, m_source.get());
        if (m_file == nullptr) {
            return Result::Format;
        }
        return SetFormat(info.samplerate, info.channels, info.frames);
    }

    // Counts in frames, not samples: 512 stereo frames need room for 1024 values in out. The end
    // of the file and a read failure both return 0.
    int Read(int16_t* out, int frames) override {
        m_scratch.resize(static_cast<size_t>(frames) * m_channels);
        const sf_count_t got = sf_readf_float(m_file, m_scratch.data(), frames);
        if (got <= 0) {
            return 0;
        }
        // Only what was really read is converted; the rest of out keeps its old content.
        const size_t count = static_cast<size_t>(got) * m_channels;
        for (size_t i = 0; i < count; ++i) {
            out[i] = ToInt16(m_scratch[i]);
        }
        return static_cast<int>(got);
    }

    bool Rewind() override { return sf_seek(m_file, 0, SEEK_SET) == 0; }

private:
    SNDFILE* m_file = nullptr;
    std::vector<float> m_scratch;
};

} // namespace

// On failure the reason goes to result, null is returned, and the decoder is destroyed together
// with the source it took over.
std::unique_ptr<Decoder> OpenSndfile(std::unique_ptr<ByteSource> source, Result* result) {
    auto decoder = std::make_unique<SndfileDecoder>(std::move(source));
    *result = decoder->Start();
    return *result == Result::Ok ? std::move(decoder) : nullptr;
}

} // namespace plat::audio::detail
