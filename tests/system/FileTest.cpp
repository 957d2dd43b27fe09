/*
 * Checks file reading and writing, in memory and on disk, together with the path and GBK text
 * functions they are used with. Most tests run a table of cases, with a trace naming the one that
 * failed. The disk tests use relative names, which land in a temporary directory that is the
 * current one while the test runs. Return values are checked closely because the classes differ:
 * CDiskFile gives byte counts and positions, while most CWinFile calls give a success flag.
 */
#include "system/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "system/Gbk936.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Replaces any existing file. An empty parent becomes "." because create_directories cannot take
// an empty path, and the temporary stream closes at the end of its statement, so the bytes are on
// disk on return.
void WriteDiskFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every line ReadLine gives from a buffer of exactly these bytes (no terminator after
// them, so a read past the end shows under the address sanitizer).
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    CMemFile file;
    file.Attach(buffer.data(), static_cast<uint32_t>(buffer.size()));
    std::vector<std::string> lines;
    char out[CMemFile::kLineSize];
    while (file.ReadLine(out) == 1) {
        lines.emplace_back(out);
        // No case expects more than two lines, so stopping at eleven turns an endless loop into an
        // ordinary mismatch.
        if (lines.size() > 10) {
            break; // a position that does not advance
        }
    }
    EXPECT_EQ(file.ReadLine(out), 0) << "the end stays the end";
    return lines;
}

// Cases with a zero byte give their length explicitly, since a string built from a plain literal
// would end at that zero.
TEST(MemFileReadLine, SplitsSkipsEmptyLinesAndStopsAtZeroOrTheEnd) {
    // A line holds at most 259 bytes: of 300, the last 41 are dropped and the next read starts
    // after the line end. After 258 bytes only one more fits, so a two-byte character is left out
    // whole rather than split.
    const std::string x300(300, 'x'), x259(259, 'x'), x258(258, 'x');
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CrLfPairs", std::string("a\r\n\r\nb\0", 7), {"a", "b"}},
        {"EndWithoutTerminator", "first\nsecond", {"first", "second"}},
        {"LfOnly", "one\n\n\ntwo\n", {"one", "two"}},
        {"StopsAtZero", std::string("a\nb\0c\n", 6), {"a", "b"}},
        {"OnlyEmptyLines", "\r\n\n\r\n", {}},
        {"Empty", "", {}},
        {"LongLineIsCutAndConsumed", x300 + "\r\nnext\r\n", {x259, "next"}},
        {"CutKeepsDoubleByteCharactersWhole", x258 + "\xB0\xA1\xB0\xA1\nz", {x258, "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(c.bytes), c.lines);
    }
}

TEST(MemFile, ReadAndSeekFollowTheBuffer) {
    const char data[] = "0123456789";
    CMemFile file;
    file.Attach(data, 10);
    char out[16] = {};
    EXPECT_EQ(file.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(file.Seek(3, SEEK_ORIGIN_CURRENT), 7u);
    // Only 3 of the 10 bytes remain after position 7, so the read is short instead of failing.
    EXPECT_EQ(file.Read(out, 16), 3u);
    EXPECT_EQ(file.Read(out, 16), 0u);
    EXPECT_EQ(file.Seek(2, SEEK_ORIGIN_BEGIN), 2u);
    EXPECT_EQ(file.Seek(5, SEEK_ORIGIN_END), 10u);    // the offset is ignored
    EXPECT_EQ(file.Seek(50, SEEK_ORIGIN_BEGIN), 50u); // not clamped, and reads nothing
    EXPECT_EQ(file.Read(out, 16), 0u);
    // An attached buffer reports neither a size nor an open state, so neither call can tell
    // whether there is data to read.
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_FALSE(file.IsOpen());
}

class DiskFileTest : public testing::Test {
protected:
    test::ScopedTempDir m_dir;
};

TEST_F(DiskFileTest, WriteModesCreateTruncateAndAppend) {
    const struct {
        int mode;
        std::string expected;
    } cases[] = {
        {CDiskFile::WRITE_TRUNCATE, "xy"},
        {CDiskFile::WRITE_OPEN_OR_CREATE, "xycdefg"},
        {CDiskFile::WRITE_APPEND, "abcdefgxy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Written afresh for each case, because the previous one changed it. Opening without
        // truncation writes over the first two bytes only, so "abcdefg" becomes "xycdefg".
        WriteDiskFile("f.bin", "abcdefg");
        {
            // The inner scope closes the file before its contents are read back.
            CDiskFile file;
            ASSERT_TRUE(file.OpenWrite("f.bin", c.mode));
            EXPECT_EQ(file.Write("xy", 2), 2u);
        }
        EXPECT_EQ(m_dir.Read("f.bin"), c.expected);
    }
    CDiskFile file;
    ASSERT_TRUE(file.OpenWrite("new.bin", CDiskFile::WRITE_OPEN_OR_CREATE));
    EXPECT_TRUE(m_dir.Exists("new.bin"));
}

TEST_F(DiskFileTest, NumbersAreLittleEndianAndLongReadsComplete) {
    {
        CDiskFile file;
        ASSERT_TRUE(file.OpenWrite("n.bin", CDiskFile::WRITE_TRUNCATE));
        EXPECT_EQ(file.WriteU8(0x01), 1u);
        EXPECT_EQ(file.WriteU16(0x0302), 2u);
        EXPECT_EQ(file.WriteU32(0x07060504), 4u);
        const std::string big(200000, 'b');
        EXPECT_EQ(file.Write(big.data(), 200000), 200000u);
    }
    EXPECT_EQ(m_dir.Read("n.bin").substr(0, 7), "\x01\x02\x03\x04\x05\x06\x07");
    CDiskFile file;
    ASSERT_TRUE(file.OpenRead("N.BIN")); // any case finds it
    // 1 + 2 + 4 bytes of numbers and 200000 of filler make 200007.
    EXPECT_EQ(file.GetSize(), 200007u);
    EXPECT_EQ(file.ReadU8(), 0x01);
    EXPECT_EQ(file.ReadU16(), 0x0302);
    EXPECT_EQ(file.ReadU32(), 0x07060504u);
    EXPECT_EQ(file.Tell(), 7u);
    std::vector<char> big(250000);
    // Asks for more than is left after the 7 bytes already read, so the count is what remained.
    EXPECT_EQ(file.Read(big.data(), 250000), 200000u);
    // Here the offset from the end counts, unlike in CMemFile: 200007 - 4 = 200003.
    EXPECT_EQ(file.Seek(-4, SEEK_ORIGIN_END), 200003u);
    char at[8] = {};
    EXPECT_EQ(file.ReadAt(1, at, 3), 3u);
    EXPECT_EQ(std::string(at, 3), "\x02\x03\x04");
    EXPECT_EQ(file.Tell(), 200003u) << "a positional read leaves the position";
}

TEST_F(DiskFileTest, ClosedOrMissingFilesReportZero) {
    CDiskFile file;
    EXPECT_FALSE(file.OpenRead("missing.bin"));
    char b[4];
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(b, 4), 0u);
    EXPECT_EQ(file.Write(b, 4), 0u);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_EQ(file.Seek(1, SEEK_ORIGIN_BEGIN), 0u);
}

TEST_F(DiskFileTest, CreatesInTheGivenCaseInsideFoldersOfAnyCase) {
    fs::create_directory("Save");
    CDiskFile file;
    ASSERT_TRUE(file.OpenWrite("save\\Login.dat", CDiskFile::WRITE_TRUNCATE));
    file.Close();
    EXPECT_TRUE(fs::exists("Save/Login.dat"));
    // Holds only on a case-sensitive file system, where a second folder "save" could have been
    // created beside "Save".
    EXPECT_FALSE(fs::exists("save"));
}

TEST_F(DiskFileTest, WinFileReadsWholeValuesOnly) {
    WriteDiskFile("music/Songlist.dat", "\x34\x12\x56");
    CWinFile file;
    ASSERT_TRUE(file.OpenRead("Music\\songlist.dat"));
    // The name is kept as the caller gave it, not as it is spelt on disk, and closing clears it.
    EXPECT_STREQ(file.GetName(), "Music\\songlist.dat");
    uint16_t v = 0;
    // The result is 1 for a whole value and 0 otherwise, not a byte count.
    EXPECT_EQ(file.ReadU16(&v), 1);
    EXPECT_EQ(v, 0x1234);
    EXPECT_EQ(file.ReadU16(&v), 0) << "one byte left";
    EXPECT_TRUE(file.Seek(0, SEEK_ORIGIN_BEGIN));
    char three[3];
    EXPECT_EQ(file.Read(three, 3), 1);
    EXPECT_TRUE(file.Seek(-1, SEEK_ORIGIN_END));
    // ReadBytes does return a count, so one byte left of the three asked for gives 1.
    EXPECT_EQ(file.ReadBytes(three, 3), 1u);
    EXPECT_EQ(file.ReadBytes(nullptr, 3), 0u);
    EXPECT_EQ(file.ReadU8(nullptr), 0);
    file.CloseFile();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_STREQ(file.GetName(), "");
    EXPECT_FALSE(file.OpenRead("music\\missing.dat"));
}

TEST(FilePath, ExtractDirKeepsTheFolderPart) {
    // The second byte of this character equals the backslash, so a search byte by byte would take
    // it for a separator and cut the path inside the character.
    const std::string gbkBackslashTrail = plat::Utf8ToGbk("乗"); // 0x81 0x5C
    ASSERT_EQ(gbkBackslashTrail, "\x81\x5C");
    const struct {
        std::string path, dir;
    } cases[] = {
        {"a\\b/c.txt", "a\\b/"},
        {"Datas\\UI\\", "Datas\\UI\\"},
        {"c.txt", ""},
        {"", ""},
        {gbkBackslashTrail + ".txt", ""},
        {"x\\" + gbkBackslashTrail + "\\y", "x\\" + gbkBackslashTrail + "\\"},
    };
    for (const auto& c : cases) {
        // The leading '?' makes a buffer left untouched fail the cases that expect an empty
        // folder.
        char out[260] = {'?'};
        ExtractDir(c.path.c_str(), out);
        EXPECT_EQ(out, c.dir) << c.path;
        EXPECT_EQ(ExtractDirStr(c.path), c.dir) << c.path;
    }
}

TEST(FilePath, PushCurrentDirEntersTheFolderAndPopReturns) {
    test::ScopedTempDir dir;
    fs::create_directories("Songs/a.b/c");
    const fs::path home = fs::current_path();
    const struct {
        const char* path;
        fs::path expected;
    } cases[] = {
        {"songs\\chart.zor", home / "Songs"},    // a file: its folder
        {"songs", home / "Songs"},               // no '.': the path itself
        {"Songs\\a.b\\c", home / "Songs/a.b/c"}, // separator after the first '.'
        {"chart.zor", home},                     // a file here: stays
    };
    // Each case pops what it pushed, so the next relative path starts from home again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PushCurrentDir(c.path);
        EXPECT_EQ(fs::current_path(), c.expected);
        PopCurrentDir();
        EXPECT_EQ(fs::current_path(), home);
    }
    PopCurrentDir(); // nothing pushed: nothing happens
    EXPECT_EQ(fs::current_path(), home);
}

TEST(Gbk936, UpperCasesAndStepsWholeCharacters) {
    char text[] = "ab\xB0\x61z\x81";
    EXPECT_STREQ(MbsUpr(text), "AB\xB0\x61Z\x81"); // a trail 'a' is not a letter
    const char* p = text;
    std::vector<std::ptrdiff_t> starts;
    for (; *p; p = MbsInc(p)) {
        starts.push_back(p - text);
    }
    // The pair at 2 is stepped over as one, giving 4 next. The lone lead byte at 5 counts as one
    // character, so the walk stops at the terminator instead of passing it.
    EXPECT_EQ(starts, (std::vector<std::ptrdiff_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(MbsDec(text, text + 4) - text, 2);
    EXPECT_EQ(MbsDec(text, text), text);
    const char tricky[] = "\x81\x5C\\x";
    // The backslash byte at 1 is the second half of a character; the real one is at 2.
    EXPECT_EQ(MbsChr(tricky, '\\') - tricky, 2);
    EXPECT_EQ(MbsRChr("\x81\x5C", '\\'), nullptr);
    char cut[4];
    // The pair would need five bytes with the terminator and only four are there, so it is dropped
    // whole.
    MbsCopy(cut, sizeof cut, "ab\xB0\xA1");
    EXPECT_STREQ(cut, "ab");
}

} // namespace
