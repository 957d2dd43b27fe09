/*
 * Prepares sounds for the video and adds them together. LoadTrack works out how much of a sound is
 * heard, decodes it and passes it to MakeTrack, which converts it to stereo at kMixRate and cuts
 * it. MixTracks then sums any stretch of the finished tracks. It keeps no state, so a caller can
 * ask for the sound piece by piece.
 */
#include <algorithm>
#include <limits>

#include "platform/video/CaptureDetail.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace plat::video::detail {

namespace {

struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Whole milliseconds to frames of the mix, rounded down.
int64_t MsToMixFrames(int64_t ms) {
    // Multiplies before dividing to keep the precision: 15 ms gives 661 frames, where 44 a
    // millisecond would give 660.
    return ms * kMixRate / 1000;
}

} // namespace

bool MakeTrack(const audio::DecodedSound& sound, int64_t startFrame, int64_t maxFrames,
               Track* out, std::string* why) {
    if (sound.channels < 1 || sound.channels > 2 || sound.sampleRate <= 0 ||
        sound.samples.empty()) {
        *why = "no samples";
        return false;
    }
    if (startFrame < 0 || maxFrames <= 0) {
        *why = "nothing to place";
        return false;
    }
    // Only what the span can hold is converted (and one frame more for the filter).
    const int64_t inFrames = std::min<int64_t>(
        static_cast<int64_t>(sound.samples.size()) / sound.channels,
        av_rescale_rnd(maxFrames, sound.sampleRate, kMixRate, AV_ROUND_UP) + 1);
    // swr_convert takes its counts as int. As an example of the count above, a span of 132300 mix
    // frames needs at most 66150 + 1 input frames from a 22050 Hz sound.
    if (inFrames > std::numeric_limits<int>::max() / 2) {
        *why = "too long";
        return false;
    }
    // A mono sound is heard on both sides at its own level, not lowered by a down-mix.
    std::vector<int16_t> stereo;
    const int16_t* input = sound.samples.data();
    if (sound.channels == 1) {
        stereo.resize(static_cast<size_t>(inFrames) * 2);
        for (int64_t i = 0; i < inFrames; ++i) {
            stereo[static_cast<size_t>(i) * 2] = sound.samples[static_cast<size_t>(i)];
            stereo[static_cast<size_t>(i) * 2 + 1] = sound.samples[static_cast<size_t>(i)];
        }
        input = stereo.data();
    }
    // FFmpeg 5.1 takes the layouts through non-const pointers.
    AVChannelLayout layout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    // Both sides are 16-bit stereo, so only the sample rate is converted.
    int rc = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_S16, kMixRate, &layout,
                                 AV_SAMPLE_FMT_S16, sound.sampleRate, 0, nullptr);
    std::unique_ptr<SwrContext, ResamplerFree> resampler(raw);
    if (rc < 0 || (rc = swr_init(resampler.get())) < 0) {
        *why = "resampler: " + ErrorText(rc);
        return false;
    }
    // Must hold the output of both swr_convert calls. With 66151 input frames at 22050 Hz it is
    // 132302 + 256 = 132558 frames.
    const int64_t room =
        av_rescale_rnd(inFrames, kMixRate, sound.sampleRate, AV_ROUND_UP) + 256;
    out->samples.assign(static_cast<size_t>(room) * 2, 0);
    out->startFrame = startFrame;
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out->samples.data())};
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(input)};
    const int got = swr_convert(resampler.get(), dst, static_cast<int>(room), src,
                                static_cast<int>(inFrames));
    if (got < 0) {
        *why = "resampling: " + ErrorText(got);
        return false;
    }
    // What the filter still holds.
    uint8_t* rest[1] = {reinterpret_cast<uint8_t*>(out->samples.data() + got * 2)};
    // A null input asks the resampler for the frames it held back. Without this the end of a sound
    // would be missing.
    const int tail = swr_convert(resampler.get(), rest, static_cast<int>(room) - got, nullptr, 0);
    // A failed flush counts as zero frames, so what was already converted is still used. The
    // minimum drops what the extra input frame or the filter added past the span.
    const int64_t frames = std::min<int64_t>(got + std::max(tail, 0), maxFrames);
    out->samples.resize(static_cast<size_t>(frames) * 2);
    return true;
}

bool LoadTrack(const SoundRequest& request, Track* out, std::string* why) {
    // The span heard: from start to end, and no more than the length given.
    int64_t spanMs = request.endMs - request.startMs;
    // A length of zero or less sets no limit. From 2000 to 5000 ms with a length of 1000 only 1000
    // ms are heard.
    if (request.lengthMs > 0) {
        spanMs = std::min(spanMs, request.lengthMs);
    }
    // Ten hours of video time bounds every product below.
    constexpr int64_t kMaxMs = int64_t{10} * 3600 * 1000;
    // An end at or before the start gives a span of zero or less and is refused here, before the
    // file is decoded.
    if (request.startMs < 0 || request.startMs > kMaxMs || spanMs <= 0 || spanMs > kMaxMs) {
        *why = "times " + std::to_string(request.startMs) + " to " +
               std::to_string(request.endMs) + " ms hold nothing";
        return false;
    }
    audio::DecodedSound sound;
    const audio::Result result = audio::ReadSoundFile(request.name.c_str(), &sound);
    if (result == audio::Result::FileNotFound) {
        *why = "missing";
        return false;
    }
    if (result != audio::Result::Ok) {
        *why = "not decodable";
        return false;
    }
    // A start of 2000 ms becomes frame 88200 and a span of 3000 ms becomes 132300 frames.
    return MakeTrack(sound, MsToMixFrames(request.startMs), MsToMixFrames(spanMs), out, why);
}

void MixTracks(const std::vector<Track>& tracks, int64_t begin, int frames, int16_t* out) {
    // Summed in 32 bits and clipped only at the end, so the order of tracks does not matter: 30000
    // + 20000 - 25000 gives 25000, though the first two exceed 16 bits. With no tracks the result
    // is silence.
    std::vector<int32_t> sum(static_cast<size_t>(frames) * 2, 0);
    for (const Track& track : tracks) {
        const int64_t trackFrames = static_cast<int64_t>(track.samples.size()) / 2;
        const int64_t from = std::max(begin, track.startFrame);
        const int64_t to = std::min(begin + frames, track.startFrame + trackFrames);
        // Runs only over the overlap of track and request, and not at all when they do not meet.
        // For begin 86000 and 2205 frames, a track starting at 88200 adds its first five frames,
        // from index 4400 of the sum.
        for (int64_t f = from; f < to; ++f) {
            const auto at = static_cast<size_t>(f - begin) * 2;
            const auto in = static_cast<size_t>(f - track.startFrame) * 2;
            sum[at] += track.samples[in];
            sum[at + 1] += track.samples[in + 1];
        }
    }
    for (size_t i = 0; i < sum.size(); ++i) {
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum[i], -32768, 32767));
    }
}

} // namespace plat::video::detail
