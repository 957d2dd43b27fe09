// The companion's song: its ".ogg" when it is on disk (the ".vkm" untouched), else the
// ".vkm" deciphered in memory with the server's blocks, else nothing (the caller's song
// error); the song channel's volume and rate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sound/SoundHandle.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "system/Settings.h"
#include "tests/support/TempDir.h"
#include "tools/makesong/Song.h"
#include "tools/vkmtool/Vkm.h"

namespace {

class SongFile : public testing::Test {
protected:
    void SetUp() override {
        plat::audio::InitOptions options;
        options.output = plat::audio::Output::Loopback;
        music.Init(options);
        sound.CreateChannels();
        std::filesystem::create_directory("music");
        makesong::SongParams params;
        params.seconds = 1.0;
        song = makesong::EncodeSong(params);
        vkm::SongKeys keys;
        std::string error;
        ASSERT_TRUE(vkm::SongKeysFromSettings(&keys, &error)) << error;
        ASSERT_TRUE(vkm::Encipher(song, key, keys, &twin));
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    test::ScopedTempDir dir;
    CSysMusic music;
    CSoundMgr sound;
    std::vector<uint8_t> song;
    vkm::Key key{1, 2, 3, 4, 5, 6, 7, 8};
    vkm::EncipheredSong twin;
};

TEST_F(SongFile, TheOggFirstThenTheDecipheredTwinThenNothing) {
    // Only the ".vkm": deciphered in memory, nothing written beside it.
    Write("music/vktm0009.vkm", twin.file);
    sound.SetSongVolume(40);
    ASSERT_EQ(sound.PlayFile("music\\vktm0009.ogg", key.data(), twin.head.data()), 1);
    EXPECT_EQ(sound.songMemory, song);
    EXPECT_FALSE(std::filesystem::exists("music/vktm0009.ogg"));
    EXPECT_TRUE(sound.songHandle->IsPlaying());
    sound.SetSongFrequency(22000.0f);
    float hz = 0;
    sound.songHandle->channel.GetFrequency(&hz);
    EXPECT_FLOAT_EQ(hz, 22000.0f);
    // The ".ogg" beside a broken ".vkm": the ".vkm" is not read.
    Write("music/vktm0009.ogg", song);
    Write("music/vktm0009.vkm", {1, 2, 3});
    sound.songMemory.clear();
    ASSERT_EQ(sound.PlayFile("music\\vktm0009.ogg", key.data(), twin.head.data()), 1);
    EXPECT_TRUE(sound.songMemory.empty());
    // Neither, or a short ".vkm": nothing plays and nothing ends the program.
    std::filesystem::remove("music/vktm0009.ogg");
    EXPECT_EQ(sound.PlayFile("music\\vktm0009.ogg", key.data(), twin.head.data()), 0);
    std::filesystem::remove("music/vktm0009.vkm");
    EXPECT_EQ(sound.PlayFile("music\\vktm0009.ogg", key.data(), twin.head.data()), 0);
    EXPECT_FALSE(sound.songHandle->IsPlaying());
}

} // namespace
