/*
 * Renders a click track, encodes it in memory through libsndfile and writes the bytes to disk; a
 * separate detector finds click onsets in finished audio. WriteSong calls EncodeSong, which calls
 * RenderSong, which takes its click positions from BeatTimes. Settings refused by Valid give an
 * empty vector, and emptiness is the failure signal passed up that chain. The encoder works on a
 * MemoryFile through five callbacks, so the output file is opened once the encoding has fully
 * succeeded.
 */
#include "tools/makesong/Song.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace makesong {

namespace {

constexpr double kClickHz = 3000.0;
constexpr double kClickDecaySeconds = 0.0015; // e-folding time of a click
// About 5.3 decay times: the envelope is down to exp(-5.33), roughly 0.005 of the peak, so cutting
// the click here leaves no audible step.
constexpr double kClickSeconds = 0.008;
constexpr double kToneHz = 440.0;
constexpr sf_count_t kWriteFrames = 4096;

// The finite checks refuse NaN and infinity, and the upper bounds cap a song at 3600 * 192000 =
// 691,200,000 frames. Levels and quality are not tested here: RenderSong clamps the mix and
// EncodeSong clamps the quality.
bool Valid(const SongParams& params) {
    return std::isfinite(params.bpm) && params.bpm > 0.0 && std::isfinite(params.seconds) &&
           params.seconds > 0.0 && params.seconds <= 3600.0 && std::isfinite(params.firstBeat) &&
           params.firstBeat >= 0.0 && params.sampleRate >= 8000 && params.sampleRate <= 192000 &&
           (params.channels == 1 || params.channels == 2);
}

// A growing byte buffer behind libsndfile's virtual I/O.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// A target before the start returns -1 and leaves the position alone. A target past the end is
// accepted: with 10 bytes held, seeking to 14 and writing 2 makes 16, and MemWrite's resize fills
// bytes 10 to 13 with zeros.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) {
        base = file->position;
    } else if (whence == SEEK_END) {
        base = static_cast<sf_count_t>(file->bytes.size());
    }
    if (base + offset < 0) {
        return -1;
    }
    file->position = base + offset;
    return file->position;
}

sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    // A position past the end makes the difference negative, which the clamp turns into a read of
    // 0 bytes.
    const sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
    if (n > 0) {
        std::memcpy(out, file->bytes.data() + file->position, static_cast<size_t>(n));
    }
    file->position += n;
    return n;
}

sf_count_t MemWrite(const void* data, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const size_t end = static_cast<size_t>(file->position + count);
    // Grows but never shrinks, so going back to rewrite a header replaces those bytes and keeps
    // the audio after them.
    if (end > file->bytes.size()) {
        file->bytes.resize(end);
    }
    std::memcpy(file->bytes.data() + file->position, data, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

} // namespace

std::vector<double> BeatTimes(const SongParams& params) {
    std::vector<double> times;
    if (!Valid(params)) {
        return times;
    }
    const double beat = 60.0 / params.bpm;
    for (int i = 0;; ++i) {
        // Multiplied from the first beat rather than summed, so rounding errors do not pile up
        // over a long song.
        const double t = params.firstBeat + i * beat;
        // A click must fit whole. With the defaults, beats fall every 0.5 s; 3.5 is kept, 4.0 +
        // 0.008 exceeds 4.0, and 8 beats result.
        if (t + kClickSeconds > params.seconds) {
            break;
        }
        times.push_back(t);
    }
    return times;
}

std::vector<float> RenderSong(const SongParams& params) {
    std::vector<float> samples;
    if (!Valid(params)) {
        return samples;
    }
    const int rate = params.sampleRate;
    const size_t frames = static_cast<size_t>(std::llround(params.seconds * rate));
    std::vector<float> mono(frames, 0.0f);
    if (params.toneLevel > 0.0f) {
        for (size_t i = 0; i < frames; ++i) {
            mono[i] = params.toneLevel *
                      static_cast<float>(std::sin(2.0 * std::numbers::pi * kToneHz * i / rate));
        }
    }
    // Each click starts at its peak (a cosine), so its onset is its first sample.
    const size_t clickFrames = static_cast<size_t>(kClickSeconds * rate);
    for (double t : BeatTimes(params)) {
        // Rounded to the nearest frame: 0.5 s at 44100 is frame 22050. The loop's second test
        // guards the end of the buffer, since start and length are rounded separately.
        const size_t start = static_cast<size_t>(std::llround(t * rate));
        for (size_t n = 0; n < clickFrames && start + n < frames; ++n) {
            const double s = static_cast<double>(n) / rate;
            // Added, not assigned, so the click sits on the tone and on the tail of an earlier
            // click, which happens above 7500 bpm (60 / 0.008).
            mono[start + n] += params.clickLevel *
                               static_cast<float>(std::exp(-s / kClickDecaySeconds) *
                                                  std::cos(2.0 * std::numbers::pi * kClickHz * s));
        }
    }
    samples.resize(frames * params.channels);
    for (size_t i = 0; i < frames; ++i) {
        // Tone and click together may pass full scale: 0.8 + 0.5 is held at 1.0.
        const float v = std::clamp(mono[i], -1.0f, 1.0f);
        for (int c = 0; c < params.channels; ++c) {
            samples[i * params.channels + c] = v;
        }
    }
    return samples;
}

std::vector<uint8_t> EncodeSong(const SongParams& params, Format format) {
    const std::vector<float> samples = RenderSong(params);
    // Also reached by valid settings too short for one frame, such as 0.00001 s at 44100, which
    // rounds to 0 frames.
    if (samples.empty()) {
        return {};
    }
    SF_INFO info{};
    info.samplerate = params.sampleRate;
    info.channels = params.channels;
    info.format = format == Format::Ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS)
                                        : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    MemoryFile file;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sf == nullptr) {
        return {};
    }
    if (format == Format::Ogg) {
        double quality = std::clamp(params.quality, 0.0, 1.0);
        // Has to come before the first samples are written, because the encoder is set up with
        // this quality.
        sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    // Fed in small pieces: the Vorbis encoder takes a whole call's samples at once, and a
    // few minutes of them overflow its stack.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / params.channels);
    sf_count_t written = 0;
    while (written < frames) {
        // Four seconds at 44100 is 176400 frames: 43 full pieces and a last one of 272.
        const sf_count_t n = std::min<sf_count_t>(kWriteFrames, frames - written);
        if (sf_writef_float(sf, samples.data() + written * params.channels, n) != n) {
            break;
        }
        written += n;
    }
    // Closing flushes the encoder through the callbacks, so the bytes are complete only after it,
    // and its result counts as much as the writes.
    const bool closed = sf_close(sf) == 0;
    if (written != frames || !closed) {
        return {};
    }
    return std::move(file.bytes);
}

bool WriteSong(const std::string& path, const SongParams& params, Format format) {
    const std::vector<uint8_t> bytes = EncodeSong(params, format);
    if (bytes.empty()) {
        return false;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the file is closed even after a short write.
    return std::fclose(out) == 0 && ok;
}

std::vector<double> FindClicks(const std::vector<float>& samples, int channels, int sampleRate,
                               float threshold, double quietSeconds) {
    std::vector<double> onsets;
    if (channels <= 0 || sampleRate <= 0) {
        return onsets;
    }
    const size_t frames = samples.size() / channels;
    // The default 0.05 s at 44100 is 2205 frames. Quiet must last that long, so the swings of one
    // click through zero are not taken for new onsets.
    const size_t quietFrames = static_cast<size_t>(quietSeconds * sampleRate);
    size_t quiet = quietFrames; // the start counts as quiet
    for (size_t i = 0; i < frames; ++i) {
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c) {
            peak = std::max(peak, std::fabs(samples[i * channels + c]));
        }
        if (peak >= threshold) {
            if (quiet >= quietFrames) {
                onsets.push_back(static_cast<double>(i) / sampleRate);
            }
            // Each loud frame restarts the count, including those that are not reported as onsets.
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

} // namespace makesong
