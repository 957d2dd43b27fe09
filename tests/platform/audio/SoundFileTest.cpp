// Sound files are outside data: whatever is in them, opening fails with a result and
// nothing else happens.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/audio/AudioTestSupport.h"

namespace audiotest {
namespace {

using audio::Result;

// A RIFF/WAVE image with 16-bit samples; dataBytes is what the header claims.
std::vector<uint8_t> Wave(int channels, int rate, uint32_t dataBytes, size_t actualBytes) {
    // Written into an image of its final size (a 44-byte header, then the samples).
    std::vector<uint8_t> out(44 + actualBytes);
    // The write position shared by put, tag and the sample loop. The buffer never grows, so the
    // header fields have to add up to exactly 44 bytes.
    size_t at = 0;
    // Writes the lowest byte first, as RIFF requires: 44100 in four bytes becomes 44 AC 00 00.
    const auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out[at++] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    const auto tag = [&](const char* t) {
        std::memcpy(out.data() + at, t, 4);
        at += 4;
    };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the other 36 header bytes plus the
    // data. It uses the claimed size, which keeps the header consistent with itself even when
    // fewer samples follow.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    // The length of the format fields that follow, up to the data tag.
    put(16, 4);
    // Format 1 is uncompressed PCM.
    put(1, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    // Bytes per second, at two bytes a sample: 44100 Hz stereo gives 176400.
    put(static_cast<uint32_t>(rate * channels * 2), 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (size_t i = 0; i < actualBytes; ++i) {
        // A repeating, non-silent pattern; the cast keeps the low byte, so the values run 0, 37,
        // 74 and, at i = 7, wrap from 259 to 3.
        out[at++] = static_cast<uint8_t>(i * 37);
    }
    return out;
}

class SoundFileTest : public LoopbackTest {};

TEST_F(SoundFileTest, BadFilesAreRefusedByEveryWayOfOpening) {
    const std::vector<uint8_t> ogg = makesong::EncodeSong(ClickSong(1.0, 120.0, 0.0));
    // Guards the cases below, which slice off the first 60 bytes and overwrite bytes 4 to 43.
    ASSERT_GT(ogg.size(), 200u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"garbage", std::vector<uint8_t>(4096, 0x5A)},
        {"ogg cut inside its headers", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60)},
        {"ogg with a broken first page",
         [&] {
             std::vector<uint8_t> b = ogg;
             // Leaves the four-byte page marker at the front alone, so the data still begins like
             // an Ogg file and fails only further into the page.
             std::memset(b.data() + 4, 0xFF, 40);
             return b;
         }()},
        {"wave with three channels", Wave(3, 44100, 6000, 6000)},
        {"wave without samples", Wave(2, 44100, 0, 0)},
        {"wave at 0 Hz", Wave(2, 0, 4000, 4000)},
        {"riff of another kind",
         [&] {
             std::vector<uint8_t> b = Wave(2, 44100, 4000, 4000);
             // Offset 8 follows the RIFF tag and its size and names the kind of content, so the
             // container is sound but does not hold a wave.
             std::memcpy(b.data() + 8, "AVI ", 4);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file. It is opened for writing from scratch, so a short
        // case keeps no tail of a longer one before it.
        const std::string path = folder.File("bad.bin", c.bytes);
        // Any non-null value would do: it is never followed, and finding null afterwards proves
        // that the failed call cleared it. It is set again before each call because the previous
        // one has reset it.
        audio::Sound* sound = reinterpret_cast<audio::Sound*>(&sound);
        EXPECT_EQ(system.CreateSound(path.c_str(), audio::kLoopOff, &sound), Result::Format);
        EXPECT_EQ(sound, nullptr);
        sound = reinterpret_cast<audio::Sound*>(&sound);
        EXPECT_EQ(system.CreateStream(path.c_str(), audio::kLoopOff, &sound), Result::Format);
        EXPECT_EQ(sound, nullptr);
        sound = reinterpret_cast<audio::Sound*>(&sound);
        EXPECT_EQ(
            system.CreateSoundFromMemory(c.bytes.data(), c.bytes.size(), audio::kLoopOff, &sound),
            Result::Format);
        EXPECT_EQ(sound, nullptr);
        audio::DecodedSound decoded;
        // The read without a system must reach the same verdict as the three ways of opening, and
        // must hand back no partly decoded samples.
        EXPECT_EQ(audio::ReadSoundFile(path.c_str(), &decoded), Result::Format);
        EXPECT_TRUE(decoded.samples.empty());
    }
}

// The whole-file read needs no System: a capture mixes songs while nothing plays.
TEST(SoundFileRead, DecodesWholeFilesWithoutAnOutput) {
    SongFolder folder;
    makesong::SongParams mono = ClickSong(0.5, 120.0, 0.0);
    mono.channels = 1;
    mono.sampleRate = 22050;
    // The songs are written while the array is initialised, so both files exist before the loop
    // starts.
    const struct {
        std::string path;
        int rate, channels;
        size_t frames;
    } cases[] = {
        {folder.Song("Stereo.ogg", ClickSong(1.0, 120.0, 0.0)), 44100, 2, 44100},
        {folder.Song("mono.wav", mono, makesong::Format::Wav), 22050, 1, 11025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        audio::DecodedSound decoded;
        ASSERT_EQ(audio::ReadSoundFile(c.path.c_str(), &decoded), Result::Ok);
        EXPECT_EQ(decoded.sampleRate, c.rate);
        EXPECT_EQ(decoded.channels, c.channels);
        // Samples are counted per channel: the stereo second holds 44100 * 2 = 88200 values, the
        // half second of 22050 Hz mono 11025.
        EXPECT_EQ(decoded.samples.size(), c.frames * static_cast<size_t>(c.channels));
    }
    // The client's names: '\' and any letter case.
    audio::DecodedSound decoded;
    EXPECT_EQ(audio::ReadSoundFile((folder.Path() + "\\stereo.OGG").c_str(), &decoded),
              Result::Ok);
    // A missing file has its own result, distinct from the one for a file that is there but cannot
    // be decoded.
    EXPECT_EQ(audio::ReadSoundFile((folder.Path() + "/none.ogg").c_str(), &decoded),
              Result::FileNotFound);
    EXPECT_EQ(audio::ReadSoundFile(nullptr, &decoded), Result::InvalidParam);
}

TEST_F(SoundFileTest, DamagedButReadableFilesPlayWhatTheyHold) {
    // Long enough that its audio pages outweigh its headers.
    const std::vector<uint8_t> ogg = makesong::EncodeSong(ToneSong(6.0));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // An upper bound only, since the readable length depends on where the damage falls. For
        // the cut Ogg, 5999 rules out the full six seconds. The wave claims 352800 / (44100 * 4) =
        // 2 s but holds 100 frames, and the bound accepts either length.
        uint32_t maxMs;
    };
    const Case cases[] = {
        {"ogg missing its last third",
         std::vector<uint8_t>(ogg.begin(), ogg.begin() + ogg.size() * 2 / 3), 5999},
        // The header claims two seconds; 400 bytes are there.
        {"wave shorter than its header", Wave(2, 44100, 352800, 400), 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("damaged.bin", c.bytes);
        audio::Sound* sample = nullptr;
        ASSERT_EQ(system.CreateSound(path.c_str(), audio::kLoopOff, &sample), Result::Ok);
        audio::Sound* stream = nullptr;
        ASSERT_EQ(system.CreateStream(path.c_str(), audio::kLoopOff, &stream), Result::Ok);
        uint32_t length = 0;
        EXPECT_EQ(sample->GetLength(&length), Result::Ok);
        EXPECT_LE(length, c.maxMs);

        // Sample and stream play side by side, so one render covers both ways of reaching the end
        // of damaged data.
        audio::Channel channels[2];
        ASSERT_EQ(system.PlaySound(sample, false, &channels[0]), Result::Ok);
        ASSERT_EQ(system.PlaySound(stream, false, &channels[1]), Result::Ok);
        // Longer than any length the cases allow, so a play still alive afterwards is stuck
        // waiting for data that will not come.
        Render(6.2);
        EXPECT_FALSE(Playing(channels[0]));
        EXPECT_FALSE(Playing(channels[1]));
        EXPECT_EQ(sample->Release(), Result::Ok);
        EXPECT_EQ(stream->Release(), Result::Ok);
    }
}

TEST_F(SoundFileTest, MissingFilesAndBadArgumentsAreReported) {
    const std::string missing = folder.Path() + "/no-such-song.ogg";
    const std::string song = folder.Song("song.ogg", ClickSong(1.0, 120.0, 0.0));
    // Gives the zero-length call a valid pointer, so the size is the only thing wrong with it; the
    // call before it has a size but no pointer.
    const uint8_t byte = 0;
    audio::Sound* sound = nullptr;
    EXPECT_EQ(system.CreateSound(missing.c_str(), audio::kLoopOff, &sound), Result::FileNotFound);
    EXPECT_EQ(system.CreateStream(missing.c_str(), audio::kLoopOff, &sound), Result::FileNotFound);
    EXPECT_EQ(system.CreateSound(nullptr, audio::kLoopOff, &sound), Result::InvalidParam);
    EXPECT_EQ(system.CreateSound(song.c_str(), audio::kLoopOff, nullptr), Result::InvalidParam);
    // The two loop flags contradict each other, so the combination is refused instead of one
    // winning.
    EXPECT_EQ(system.CreateSound(song.c_str(), audio::kLoopOff | audio::kLoopNormal, &sound),
              Result::InvalidParam);
    EXPECT_EQ(system.CreateStream(song.c_str(), 0x100, &sound), Result::InvalidParam);
    EXPECT_EQ(system.CreateSoundFromMemory(nullptr, 10, audio::kLoopOff, &sound),
              Result::InvalidParam);
    EXPECT_EQ(system.CreateSoundFromMemory(&byte, 0, audio::kLoopOff, &sound),
              Result::InvalidParam);
    // Covers all the refused calls above: none of them may have left a pointer behind.
    EXPECT_EQ(sound, nullptr);

    audio::Channel channel;
    // A null sound counts as a bad handle, while a null place for the result, checked at the end
    // of this test, counts as a bad parameter.
    EXPECT_EQ(system.PlaySound(nullptr, false, &channel), Result::InvalidHandle);
    EXPECT_TRUE(channel.IsNull());
    // No loop flag at all plays once.
    ASSERT_EQ(system.CreateSound(song.c_str(), 0, &sound), Result::Ok);
    EXPECT_EQ(system.PlaySound(sound, false, nullptr), Result::InvalidParam);
}

TEST_F(SoundFileTest, TheClientsFileNamesFindTheirFiles) {
    std::filesystem::create_directories(folder.Path() + "/Music");
    folder.Song("Music/Song01.ogg", ClickSong(1.0, 120.0, 0.0));
    // Differs from the stored Music/Song01.ogg in its separators and in the case of both the
    // directory and the file name, so each part of the path has to be matched.
    std::string name = folder.Path() + "\\music\\SONG01.ogg";
    audio::Sound* sound = nullptr;
    EXPECT_EQ(system.CreateStream(name.c_str(), audio::kLoopOff, &sound), Result::Ok);
    EXPECT_EQ(system.CreateSound(name.c_str(), audio::kLoopOff, &sound), Result::Ok);
}

TEST(AudioSystemTest, NothingWorksBeforeInitOrAfterClose) {
    audio::System system;
    audio::Sound* sound = nullptr;
    audio::Channel channel;
    uint32_t version = 0;
    // The version is available without Init, unlike the calls that follow.
    EXPECT_EQ(system.GetVersion(&version), Result::Ok);
    EXPECT_EQ(version, audio::kVersion);
    // The missing Init is reported ahead of anything about the arguments: whether this file exists
    // plays no part, and the null sound passed to PlaySound below is not called a bad handle.
    EXPECT_EQ(system.CreateSound("song.ogg", audio::kLoopOff, &sound), Result::Uninitialized);
    EXPECT_EQ(system.CreateStream("song.ogg", audio::kLoopOff, &sound), Result::Uninitialized);
    EXPECT_EQ(system.PlaySound(sound, false, &channel), Result::Uninitialized);
    EXPECT_EQ(system.Update(), Result::Uninitialized);
    EXPECT_EQ(system.Close(), Result::Uninitialized);

    audio::InitOptions options;
    options.output = audio::Output::Loopback;
    // Channel counts of 0 and 257 are refused, and a refused Init leaves the system closed, so the
    // valid one after them still succeeds.
    EXPECT_EQ(system.Init(0, options), Result::InvalidParam);
    EXPECT_EQ(system.Init(257, options), Result::InvalidParam);
    ASSERT_EQ(system.Init(kChannels, options), Result::Ok);
    EXPECT_EQ(system.Init(kChannels, options), Result::AlreadyInUse);
    // OpenAL has one current context per process: one system at a time.
    audio::System second;
    EXPECT_EQ(second.Init(kChannels, options), Result::AlreadyInUse);

    SongFolder folder;
    const std::string song = folder.Song("song.ogg", ToneSong(1.0));
    ASSERT_EQ(system.CreateSound(song.c_str(), audio::kLoopOff, &sound), Result::Ok);
    ASSERT_EQ(system.PlaySound(sound, false, &channel), Result::Ok);
    // Closes with a sound unreleased and a play running; neither has to be ended first.
    EXPECT_EQ(system.Close(), Result::Ok);
    bool playing = true;
    EXPECT_EQ(channel.IsPlaying(&playing), Result::Uninitialized);
    EXPECT_FALSE(playing);

    // Opened again, the old handle stays dead though a new play takes its channel.
    ASSERT_EQ(system.Init(kChannels, options), Result::Ok);
    audio::Channel fresh;
    ASSERT_EQ(system.CreateSound(song.c_str(), audio::kLoopOff, &sound), Result::Ok);
    ASSERT_EQ(system.PlaySound(sound, false, &fresh), Result::Ok);
    // The same handle gave Uninitialized while the system was closed; now that it is open again,
    // the handle itself is what is refused.
    EXPECT_EQ(channel.IsPlaying(&playing), Result::InvalidHandle);
    EXPECT_EQ(channel.Stop(), Result::InvalidHandle);
    // The stale calls left playing false, so true must come from this call, and it also shows that
    // Stop on the old handle did not reach the new play.
    EXPECT_EQ(fresh.IsPlaying(&playing), Result::Ok);
    EXPECT_TRUE(playing);
}

} // namespace
} // namespace audiotest
