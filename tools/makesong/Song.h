// Test songs: a click on every beat at known times, encoded as Ogg Vorbis (or WAV), so
// timing can be checked from the audio itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makesong {

enum class Format { Ogg, Wav };

struct SongParams {
    double bpm = 120.0;
    double seconds = 4.0;   // length of the song
    double firstBeat = 0.0; // time of the first click
    int sampleRate = 44100;
    int channels = 2;
    float clickLevel = 0.8f; // peak of each click, 0..1
    float toneLevel = 0.0f;  // a steady 440 Hz tone under the clicks, 0..1
    double quality = 0.5;    // Vorbis quality, 0..1
};

// Onset times of the clicks, in seconds.
std::vector<double> BeatTimes(const SongParams& params);

// The song as interleaved float samples (empty for settings that make no sense).
std::vector<float> RenderSong(const SongParams& params);

// The whole encoded file; empty on failure.
std::vector<uint8_t> EncodeSong(const SongParams& params, Format format = Format::Ogg);

bool WriteSong(const std::string& path, const SongParams& params, Format format = Format::Ogg);

// Onsets found in interleaved float audio: a sample whose magnitude reaches threshold
// after at least quietSeconds below it, in seconds from the start.
std::vector<double> FindClicks(const std::vector<float>& samples, int channels, int sampleRate,
                               float threshold, double quietSeconds = 0.05);

} // namespace makesong
