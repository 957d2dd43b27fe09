/*
 * Checks how game paths in GBK, with either slash, become UTF-8 paths in the spelling found on
 * disk. The fixture builds a small tree in a temporary directory, and the tests compare result
 * strings for conversion alone, for lookup alone and for both together.
 */
#include "platform/fs/Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text/Gbk.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class PathTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories("Datas/UI/Login");
        std::ofstream("Datas/UI/Login/ZorLogin.xml") << "x";
        fs::create_directories("music");
        // Two folders that differ only in case make MUSIC ambiguous. Music wins there, as 'M'
        // (0x4D) sorts before 'm' (0x6D). This needs a file system that tells case apart.
        fs::create_directories("Music");
        fs::create_directories("乗"); // GBK 0x81 0x5C: a trail byte that looks like '\'
        std::ofstream("乗/a.txt") << "x";
    }

    test::ScopedTempDir m_dir;
};

TEST_F(PathTest, ComponentsMatchTheDiskIgnoringAsciiCase) {
    const std::string gbkTrail = plat::Utf8ToGbk("乗");
    const struct {
        std::string gbk;
        std::string disk;
    } cases[] = {
        {"datas\\ui\\login\\zorlogin.XML", "Datas/UI/Login/ZorLogin.xml"},
        {"Datas/Ui/Login\\ZorLogin.xml", "Datas/UI/Login/ZorLogin.xml"},
        {"DATAS\\ui\\", "Datas/UI/"},
        {"./datas//UI/../ui", "./Datas/UI/../UI"},
        {"datas\\UI\\Missing\\New.txt", "Datas/UI/Missing/New.txt"}, // the rest as given
        {"music\\x", "music/x"},                                     // exact match first
        {"MUSIC\\x", "Music/x"},                                     // then the smallest
        {gbkTrail + "\\A.TXT", "乗/a.txt"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ResolvePath(c.gbk.c_str()), c.disk) << c.gbk;
    }
    const std::string absolute = m_dir.Path() + "/DATAS/ui/LOGIN/zorlogin.xml";
    EXPECT_EQ(plat::ResolvePath(absolute.c_str()), m_dir.Path() + "/Datas/UI/Login/ZorLogin.xml");
}

TEST_F(PathTest, OnlySingleByteBackslashesSeparate) {
    // The bytes are 81 5C 5C 61: the first 5C belongs to the character and the second is the
    // separator.
    EXPECT_EQ(plat::GbkPathToUtf8("\x81\x5C\\a"), "乗/a");
    EXPECT_EQ(plat::GbkPathToUtf8("a\\b/c"), "a/b/c");
}

TEST_F(PathTest, NewFilesKeepTheGivenCaseInsideExistingFolders) {
    EXPECT_EQ(plat::ResolvePathForCreate("DATAS\\ui\\NewSave.DAT"), "Datas/UI/NewSave.DAT");
    EXPECT_EQ(plat::ResolvePathForCreate("datas\\ui\\login\\ZORLOGIN.xml"),
              "Datas/UI/Login/ZorLogin.xml"); // an existing file is the one written
}

TEST_F(PathTest, OnlyAsciiLettersFoldCase) {
    fs::create_directories("Équipe");
    // The first letter already matches and only the ASCII letters after it are folded. In the next
    // line nothing matches, so the name comes back as given.
    EXPECT_EQ(plat::ResolveUtf8Path("ÉQUIPE"), "Équipe");
    EXPECT_EQ(plat::ResolveUtf8Path("équipe"), "équipe"); // é is not É
}

} // namespace
