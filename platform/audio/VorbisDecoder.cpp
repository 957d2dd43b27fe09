// Ogg Vorbis through vorbisfile: exact lengths and seeks from the granule positions, and
// nothing left allocated when a damaged file is refused.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/audio/Decoder.h"

namespace plat::audio::detail {

namespace {

// Follows fread and returns whole items, not bytes: 10 bytes read with a size of 4 count as 2. A
// size of 0 would divide by zero.
size_t VorbisRead(void* out, size_t size, size_t count, void* source) {
    if (size == 0) {
        return 0;
    }
    return static_cast<ByteSource*>(source)->Read(out, size * count) / size;
}

// Follows fseek, where 0 means success.
int VorbisSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<ByteSource*>(source)->Seek(offset, whence) ? 0 : -1;
}

long VorbisTell(void* source) {
    return static_cast<long>(static_cast<ByteSource*>(source)->Tell());
}

// Start must succeed before Read or Rewind. m_open records that vorbisfile holds state to release,
// so the destructor leaves a file that never opened alone.
class VorbisDecoder final : public Decoder {
public:
    explicit VorbisDecoder(std::unique_ptr<ByteSource> source) : Decoder(std::move(source)) {}
    ~VorbisDecoder() override {
        if (m_open) {
            ov_clear(&m_file);
        }
    }
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    Result Start() {
        // There is no close callback because the base class owns the byte source; ov_clear must
        // not close it.
        const ov_callbacks callbacks{VorbisRead, VorbisSeek, nullptr, VorbisTell};
        if (ov_open_callbacks(m_source.get(), &m_file, nullptr, 0, callbacks) != 0) {
            return Result::Format;
        }
        // Set before the checks below, so a file refused by them is still cleared.
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, -1);
        if (info == nullptr) {
            return Result::Format;
        }
        // The -1 asks for the total over all links of a chained file.
        return SetFormat(static_cast<int>(info->rate), info->channels, ov_pcm_total(&m_file, -1));
    }

    // vorbisfile usually returns less than asked, so this loops until out is full: after 1024 of
    // 4410 frames, the next piece is written from frame 1024 on. A shorter count means the end, an
    // error or a change of layout.
    int Read(int16_t* out, int frames) override {
        int done = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_file, &pcm, frames - done, &section);
            if (got == OV_HOLE) {
                continue; // a gap in the data: decoding resumes after it
            }
            if (got <= 0) {
                break;
            }
            // A chained file whose later part differs in layout ends where it changes.
            const vorbis_info* info = ov_info(&m_file, section);
            // The piece just read is dropped, since its samples would not fit the channels or rate
            // given at Start.
            if (info == nullptr || info->channels != m_channels || info->rate != m_rate) {
                break;
            }
            for (long i = 0; i < got; ++i) {
                for (int c = 0; c < m_channels; ++c) {
                    // vorbisfile gives one array per channel and out is interleaved: in stereo,
                    // frame 3 of channel 1 goes to index 7.
                    out[(done + i) * m_channels + c] = ToInt16(pcm[c][i]);
                }
            }
            done += static_cast<int>(got);
        }
        return done;
    }

    bool Rewind() override { return ov_pcm_seek(&m_file, 0) == 0; }

private:
    OggVorbis_File m_file{};
    bool m_open = false;
};

} // namespace

std::unique_ptr<Decoder> OpenVorbis(std::unique_ptr<ByteSource> source, Result* result) {
    auto decoder = std::make_unique<VorbisDecoder>(std::move(source));
    *result = decoder->Start();
    return *result == Result::Ok ? std::move(decoder) : nullptr;
}

} // namespace plat::audio::detail
