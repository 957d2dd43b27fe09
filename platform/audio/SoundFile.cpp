/*
 * Decodes a whole sound file into memory without a mixer: the path becomes a byte source, that
 * becomes a decoder, and the decoder's samples move to the caller.
 */
#include "platform/audio/Audio.h"
#include "platform/audio/Decoder.h"

namespace plat::audio {

Result ReadSoundFile(const char* path, DecodedSound* out) {
    if (path == nullptr || out == nullptr) {
        return Result::InvalidParam;
    }
    *out = DecodedSound{};
    std::unique_ptr<detail::ByteSource> bytes = detail::ByteSource::OpenFile(path);
    if (bytes == nullptr) {
        return Result::FileNotFound;
    }
    Result result = Result::Ok;
    std::unique_ptr<detail::Decoder> decoder = detail::Decoder::Open(std::move(bytes), &result);
    if (decoder == nullptr) {
        return result;
    }
    // The byte limit becomes a frame limit: a stereo frame takes 4 bytes, so the limit is divided
    // by 4.
    std::vector<int16_t> samples = decoder->ReadAll(
        detail::kMaxWholeBytes / static_cast<int64_t>(sizeof(int16_t) * decoder->Channels()));
    if (samples.empty()) {
        return Result::Format;
    }
    out->sampleRate = decoder->SampleRate();
    out->channels = decoder->Channels();
    out->samples = std::move(samples);
    return Result::Ok;
}

} // namespace plat::audio
