// The sound file readers: the input is a file image in memory, Ogg Vorbis or anything
// libsndfile reads (WAV above all). Whatever opens is decoded, rewound and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/Decoder.h"

using namespace plat::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Result result = Result::Ok;
    std::unique_ptr<detail::Decoder> decoder =
        detail::Decoder::Open(detail::ByteSource::FromMemory(data, size), &result);
    if (!decoder) {
        if (result == Result::Ok) {
            std::abort(); // a failure always says why
        }
        return 0;
    }
    if (decoder->Channels() < 1 || decoder->Channels() > 2 || decoder->SampleRate() <= 0) {
        std::abort();
    }
    // A few seconds at most: a header may claim hours.
    constexpr int64_t kMaxFrames = 1 << 18;
    const std::vector<int16_t> all = decoder->ReadAll(kMaxFrames);
    if (all.size() % static_cast<std::size_t>(decoder->Channels()) != 0) {
        std::abort();
    }
    if (decoder->Rewind()) {
        std::vector<int16_t> again(static_cast<std::size_t>(1000 * decoder->Channels()));
        const int got = decoder->Read(again.data(), 1000);
        if (got < 0 || got > 1000) {
            std::abort();
        }
    }
    return 0;
}
