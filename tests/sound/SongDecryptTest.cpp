// Enciphered songs: made by the fixture tool, deciphered by the music player, written
// beside the enciphered file through a temporary name, and played from memory.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>

#include "platform/text/Gbk.h"
#include "sound/SoundObj.h"
#include "system/Des.h"
#include "system/ZorException.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/vkmtool/Vkm.h"

namespace soundtest {
namespace {

namespace fs = std::filesystem;

// The same key must go to Encipher and to Decrypt, or the song does not come back.
const vkm::Key kServerKey = {0x13, 0x57, 0x9b, 0xdf, 0x24, 0x68, 0xac, 0xe0};

// The standard fixes the output of mt19937 for a given seed, so a failing case repeats with the
// same bytes on any platform.
std::vector<uint8_t> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Reads the settings as they are at the time of the call. It uses EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
vkm::SongKeys SettingKeys() {
    vkm::SongKeys keys;
    std::string error;
    EXPECT_TRUE(vkm::SongKeysFromSettings(&keys, &error)) << error;
    return keys;
}

// Writes music/<name>.vkm for song; returns the head block the server would send.
std::array<uint8_t, vkm::kHeadSize> WriteVkm(const std::string& name,
                                             const std::vector<uint8_t>& song,
                                             const vkm::SongKeys& keys = SettingKeys()) {
    vkm::EncipheredSong out;
    EXPECT_TRUE(vkm::Encipher(song, kServerKey, keys, &out));
    // The head goes back to the caller and is not part of the file, so a test must keep the head
    // from the same call that wrote the file.
    WriteBytes("music/" + name + ".vkm", out.file);
    return out.head;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Rounds the size up to a multiple of 8 and fills with zeros: 513 gives (513 + 7) / 8 = 65 blocks,
// or 520 bytes, while 1024 stays 1024.
std::vector<uint8_t> PaddedTo8(std::vector<uint8_t> bytes) {
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

using SongDecryptTest = MusicTest;

TEST_F(SongDecryptTest, RoundTripsThroughTheToolAtEverySize) {
    // The sizes are linked: the file holds a 1513-byte prefix and the deciphered song without its
    // 512-byte head, so fileSize is decipheredSize + 1001. For 513 bytes that is 520 + 1001 =
    // 1521.
    struct Case {
        std::size_t songSize;
        std::size_t fileSize;
        std::size_t decipheredSize;
    };
    const Case cases[] = {
        {513, 1521, 520},   // short: padded to whole blocks by the tool
        {1020, 2025, 1024}, // short
        {1024, 2025, 1024}, // the last short size
        {1025, 2026, 1025}, // DES head, transformed tail
        {1536, 2537, 1536}, {40000, 41001, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.songSize);
        const std::vector<uint8_t> song =
            RandomBytes(c.songSize, static_cast<unsigned>(c.songSize));
        const auto head = WriteVkm("song", song);
        ASSERT_EQ(fs::file_size("music/song.vkm"), c.fileSize);

        const std::vector<unsigned char> out =
            music.Decrypt("music\\song.ogg", kServerKey.data(), head.data());
        ASSERT_EQ(out.size(), c.decipheredSize);
        // Up to 1024 bytes the zeros added as padding stay in the result; above that the song
        // comes back at its exact length.
        EXPECT_EQ(out, c.songSize <= 1024 ? PaddedTo8(song) : song);
        EXPECT_EQ(ReadBytes("music/song.ogg"), out);
        EXPECT_EQ(FolderNames("music"), (std::vector<std::string>{"song.ogg", "song.vkm"}));
        // Removed so that the next round cannot pass by reading the song this round wrote.
        fs::remove("music/song.ogg");
    }
}

TEST_F(SongDecryptTest, TheShortestFileDeciphersTheHeadAndOneByteInWholeBlocks) {
    // 1514 bytes: the head block and one body byte, 513 bytes rounded up to 520.
    std::vector<uint8_t> file(CSysMusic::kVkmPrefixSize + 1, 0x11);
    // Differs from the 0x11 filling the prefix, so taking the body byte from the wrong offset
    // would show in the comparison.
    file.back() = 0x5a;
    WriteBytes("music/tiny.vkm", file);
    const std::vector<uint8_t> head = RandomBytes(512, 7);
    const std::vector<unsigned char> out =
        music.Decrypt("music\\tiny.ogg", kServerKey.data(), head.data());
    ASSERT_EQ(out.size(), 520u);

    // Enciphering it again with the short-song key gives back what went in.
    std::vector<uint8_t> expected = head;
    expected.push_back(0x5a);
    // What was deciphered is 512 head bytes, 0x5a and seven zeros, 520 in all.
    expected.resize(520, 0);
    std::vector<uint8_t> again(out.size());
    const std::vector<uint8_t> key = zor::GetSettingBytes(zor::kSongShortKey);
    ASSERT_TRUE(
        DesCryptBuffer(again.data(), out.data(), out.size(), key.data(), key.size(), false));
    EXPECT_EQ(again, expected);
}

TEST_F(SongDecryptTest, TheKeySettingsAreTheOnesUsed) {
    const std::vector<uint8_t> shortSong = RandomBytes(800, 1);
    const std::vector<uint8_t> longSong = RandomBytes(3000, 2);
    const auto shortHead = WriteVkm("short", shortSong); // made with the defaults
    const auto longHead = WriteVkm("long", longSong);

    // The temporary stream closes at the end of the statement, so the settings are on disk before
    // LoadSettings reads them.
    std::ofstream("settings.ini") << "song_short_key = 0011223344556677\n"
                                     "song_byte_constant = 3\n";
    zor::LoadSettings();
    // Made with the defaults, read with other keys: not the song.
    EXPECT_NE(music.Decrypt("music\\short.ogg", kServerKey.data(), shortHead.data()),
              PaddedTo8(shortSong));
    EXPECT_NE(music.Decrypt("music\\long.ogg", kServerKey.data(), longHead.data()), longSong);
    // Made and read with the same settings: the song.
    const auto shortHead2 = WriteVkm("short", shortSong);
    // WriteVkm evaluates its default keys at each call and so picks up the settings just loaded.
    // The heads are taken again along with the files, since a file and its head belong together.
    const auto longHead2 = WriteVkm("long", longSong);
    EXPECT_EQ(music.Decrypt("music\\short.ogg", kServerKey.data(), shortHead2.data()),
              PaddedTo8(shortSong));
    EXPECT_EQ(music.Decrypt("music\\long.ogg", kServerKey.data(), longHead2.data()), longSong);
}

TEST_F(SongDecryptTest, BadFilesAndSettingsRaise) {
    // Exactly the prefix and no body, one byte less than the shortest file that deciphers.
    WriteBytes("music/short.vkm", std::vector<uint8_t>(CSysMusic::kVkmPrefixSize, 1));
    const std::array<uint8_t, 512> head{};
    // In turn: no such file, a file without a body, a name with neither folder nor dot, and an
    // empty name. They all have to end in the same message.
    for (const char* path : {"music\\missing.ogg", "music\\short.ogg", "ogg", ""}) {
        SCOPED_TRACE(path);
        try {
            music.Decrypt(path, kServerKey.data(), head.data());
            ADD_FAILURE() << "no error";
        } catch (const CZorException& e) {
            EXPECT_STREQ(e.what(), plat::Gbk("音乐文件错误"));
        }
    }
    // A refused file must not leave a plain song behind.
    EXPECT_FALSE(fs::exists("music/short.ogg"));
    EXPECT_THROW(music.Decrypt(nullptr, kServerKey.data(), head.data()), CZorException);

    // A malformed key setting names the setting, never a value.
    WriteVkm("song", RandomBytes(600, 3));
    std::ofstream("settings.ini") << "song_short_key = 0011zz\n"
                                     "song_byte_constant = 256\n";
    zor::LoadSettings();
    // Keys are passed explicitly here so that the default argument does not read the malformed
    // settings.
    WriteVkm("long", RandomBytes(2000, 4), vkm::SongKeys{});
    // One song for each key: 600 bytes takes the short form, which needs song_short_key, and 2000
    // bytes the long form, which needs song_byte_constant. The value 256 is one more than a byte
    // can hold.
    for (const char* path : {"music\\song.ogg", "music\\long.ogg"}) {
        try {
            music.Decrypt(path, kServerKey.data(), head.data());
            ADD_FAILURE() << "no error for " << path;
        } catch (const CZorException& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("song_"), std::string::npos) << text;
            EXPECT_EQ(text.find("0011zz"), std::string::npos) << text;
        }
    }
}

TEST_F(SongDecryptTest, ThePlainSongReplacesTheNameWithoutWritingThroughIt) {
    const std::vector<uint8_t> song = RandomBytes(5000, 9);
    const auto head = WriteVkm("song", song);

    // A link at the name is replaced, its target left alone.
    WriteBytes("victim", {'k', 'e', 'e', 'p'});
    // The target is absolute because a relative one would be resolved from music/, where there is
    // no such file.
    fs::create_symlink(fs::absolute("victim"), "music/song.ogg");
    EXPECT_EQ(music.Decrypt("music\\song.ogg", kServerKey.data(), head.data()), song);
    EXPECT_EQ(ReadBytes("victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink("music/song.ogg"));
    EXPECT_EQ(ReadBytes("music/song.ogg"), song);
    // The mode must be 0644: the owner may write, everyone may read.
    EXPECT_EQ(fs::status("music/song.ogg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // A name that cannot be replaced: the song is still returned, and no temporary file
    // is left behind.
    fs::remove("music/song.ogg");
    fs::create_directory("music/song.ogg");
    // A file cannot be renamed over a directory, and the entry inside also keeps the directory
    // from being removed as an empty one.
    WriteBytes("music/song.ogg/inside", {1});
    EXPECT_EQ(music.Decrypt("music\\song.ogg", kServerKey.data(), head.data()), song);
    EXPECT_EQ(FolderNames("music"), (std::vector<std::string>{"song.ogg", "song.vkm"}));
}

TEST_F(SongDecryptTest, TheHousePlayerPlaysAnEncipheredSongFromMemory) {
    const std::vector<uint8_t> song = makesong::EncodeSong(Song(2.0));
    // Makes sure the song takes the long form, where no padding is added and the bytes can be
    // compared exactly.
    ASSERT_GT(song.size(), 1024u);
    const auto head = WriteVkm("house", song);

    CSoundObj obj;
    // Opens with a wide path; the failing call below uses a narrow one, so both overloads are
    // exercised.
    obj.OpenEncrypted(L"music\\house.ogg", kServerKey.data(), head.data(), 1, false, false);
    EXPECT_EQ(obj.GetSongBytes(), song);
    EXPECT_EQ(ReadBytes("music/house.ogg"), song);
    CSoundHandle* handle = obj.GetHandle();
    ASSERT_NE(handle->sound, nullptr);
    EXPECT_EQ(handle->GetLength(), 2);
    EXPECT_TRUE(obj.IsPlaying());
    // Waits for the position to move, which shows that the song is really being played and not
    // merely marked as playing.
    ASSERT_TRUE(WaitFor([&] { return handle->GetPositionMs() >= 100; }));

    // A missing song raises and leaves the object silent.
    EXPECT_THROW(
        obj.OpenEncrypted("music\\gone.ogg", kServerKey.data(), head.data(), 1, false, false),
        CZorException);
    // The handle fetched before the failure is read again, so a failed open has to empty the
    // object's handle and not replace it.
    EXPECT_EQ(handle->sound, nullptr);
    EXPECT_FALSE(obj.IsPlaying());
}

} // namespace
} // namespace soundtest
