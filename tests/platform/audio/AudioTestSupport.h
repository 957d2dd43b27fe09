// Helpers for the audio tests: a private folder of generated songs, and an audio system
// on OpenAL Soft's loopback device, where time passes only as the test mixes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "tests/support/WaitFor.h"
#include "tools/makesong/Song.h"

namespace audiotest {

namespace audio = plat::audio;

// Gives a test a throwaway directory of generated songs and an opened audio system whose output
// appears only when asked for. LoopbackTest joins the two: songs are written through its folder,
// opened through its system and heard in the buffer that Render returns, which Rms can then
// measure. Init and Render share one sample rate, so a number of rendered seconds is also an exact
// number of frames.
constexpr int kRate = 44100;
constexpr int kChannels = 32;

class SongFolder {
public:
    SongFolder() {
        std::string pattern = testing::TempDir() + "zor-audio-test-XXXXXX";
        // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real
        // directory name only once the call has succeeded.
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~SongFolder() {
        std::error_code ec;
        // The error_code overload reports a failed delete without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(m_path, ec);
    }
    SongFolder(const SongFolder&) = delete;
    SongFolder& operator=(const SongFolder&) = delete;

    std::string Song(const std::string& name, const makesong::SongParams& params,
                     makesong::Format format = makesong::Format::Ogg) const {
        const std::string path = m_path + "/" + name;
        EXPECT_TRUE(makesong::WriteSong(path, params, format)) << path;
        return path;
    }
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = m_path + "/" + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out != nullptr) {
            if (!bytes.empty()) {
                std::fwrite(bytes.data(), 1, bytes.size(), out);
            }
            std::fclose(out);
        }
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline makesong::SongParams ClickSong(double seconds, double bpm, double firstBeat) {
    makesong::SongParams params;
    params.seconds = seconds;
    params.bpm = bpm;
    params.firstBeat = firstBeat;
    return params;
}

inline makesong::SongParams ToneSong(double seconds) {
    makesong::SongParams params;
    params.seconds = seconds;
    params.clickLevel = 0.0f;
    params.toneLevel = 0.5f;
    return params;
}

// An audio system on the loopback device, closed at the end of the test.
class LoopbackTest : public testing::Test {
public:
    void SetUp() override {
        audio::InitOptions options;
        options.output = audio::Output::Loopback;
        options.sampleRate = kRate;
        ASSERT_EQ(system.Init(kChannels, options), audio::Result::Ok);
    }
    void TearDown() override { system.Close(); }

    // Mixes seconds of output in 50 ms steps, updating the system before each, as a
    // frame loop would; returns interleaved stereo.
    std::vector<float> Render(double seconds) {
        const int total = static_cast<int>(std::lround(seconds * kRate));
        std::vector<float> out(static_cast<size_t>(total) * 2);
        for (int done = 0; done < total;) {
            // Steps are 2205 frames with a shorter last one: Render(0.13) is 5733 frames, mixed as
            // 2205, 2205 and 1323.
            const int n = std::min(kRate / 20, total - done);
            system.Update();
            system.RenderLoopback(out.data() + static_cast<size_t>(done) * 2, n);
            done += n;
        }
        return out;
    }

    uint32_t PositionMs(const audio::Channel& channel) {
        uint32_t ms = 0;
        EXPECT_EQ(channel.GetPosition(&ms), audio::Result::Ok);
        return ms;
    }

    bool Playing(const audio::Channel& channel) {
        bool playing = false;
        // The result is dropped on purpose: a handle whose play is over fails the call, and
        // playing is then false as well.
        channel.IsPlaying(&playing);
        return playing;
    }

    audio::System system;
    // Destroyed before system, but TearDown has closed the system by the time the files are
    // deleted.
    SongFolder folder;
};

// The bounds count interleaved samples, not frames. The divisor is the requested span, so a part
// beyond the end counts as silence: {0.5, -0.5} gives 0.5 over 0..2 but about 0.35 over 0..4.
inline double Rms(const std::vector<float>& samples, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to && i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

using test::WaitFor;

} // namespace audiotest
