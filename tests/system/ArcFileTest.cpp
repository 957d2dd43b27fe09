/*
 * Checks the archive from packing to reading. Most tests write an index (.sai) and a data file
 * (.sac) into a temporary directory, start CArcFile on them, look names up directly or through
 * CArcEntryFile, and end it again. The started index is shared by the whole process and the
 * selection belongs to a thread, so a test has to undo both before the next one runs. Later tests
 * build indexes by hand, to force equal hashes or to damage them, and the last compares the
 * packing program with the library.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/Gbk.h"
#include "system/ArcFormat.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/Settings.h"
#include "system/ZorException.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace fs = std::filesystem;

namespace {

// ZOR_SOURCE_DIR must be set, since a std::string cannot be built from the null that getenv
// returns otherwise.
std::string FixtureDir() {
    return std::string(std::getenv("ZOR_SOURCE_DIR")) + "/tests/fixtures/archive";
}

ArcKeys Keys() {
    ArcKeys keys;
    std::string error;
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT; after a
    // failure the test goes on with whatever keys holds.
    EXPECT_TRUE(ReadArcKeys(keys, error)) << error;
    return keys;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    // Binary mode keeps the bytes as given, and the temporary stream closes at once, so the file
    // can be opened by the next statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(IFile& file) {
    std::string out(file.GetSize(), '\0');
    // Cutting the string to what was really read makes a short read show up as different content.
    out.resize(file.Read(out.data(), static_cast<uint32_t>(out.size())));
    return out;
}

// The bytes of a data file through the entry file under the current selection; "-" when
// it does not open.
std::string Load(const char* path) {
    CArcEntryFile file;
    return file.Open(path) ? ReadAll(file) : "-";
}

class ArcFileTest : public testing::Test {
protected:
    // Packs the fixture folder anew for each test, through the same writer the packing program is
    // compared with below.
    void SetUp() override {
        CArcWriter writer(Keys());
        std::string error;
        ASSERT_TRUE(AddFolder(writer, FixtureDir(), error)) << error;
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
    }
    // Both the index and the selection outlive the test object, so they are dropped here to keep
    // them from leaking into the next test.
    void TearDown() override {
        CArcFile::EndArc();
        ClearCurrentArc();
    }

    // As a member it is made before SetUp and removed after TearDown, so the archive files exist
    // for as long as the index is in use.
    test::ScopedTempDir m_dir;
};

TEST_F(ArcFileTest, LookUpIgnoresCaseSlashesAndTheDatasFolder) {
    // These trail bytes are the trap: raising the 'a' to 'A' or taking the '\' for a separator
    // would spoil the character. The expected name keeps the first 9 bytes (two pairs, the
    // separator, two pairs) and raises only the extension.
    const std::string gbkName = plat::Utf8ToGbk("界面\\癮乗.txt"); // trail bytes 'a' and '\'
    const struct {
        std::string path;
        std::string stored; // empty: not found
    } cases[] = {
        {"Datas/ui/Login/ZorLogin.xml", "UI\\LOGIN\\ZORLOGIN.XML"},
        {"DATAS\\UI\\LOGIN\\ZORLOGIN.XML", "UI\\LOGIN\\ZORLOGIN.XML"},
        {"ui/login/zorlogin.xml", "UI\\LOGIN\\ZORLOGIN.XML"},
        {"dress.TXT", "DRESS.TXT"},
        {"datas\\" + plat::Utf8ToGbk("界面/癮乗.TXT"), gbkName.substr(0, 9) + ".TXT"},
        {"Datas\\UI\\Login", ""},
        {"Datas\\UI\\Login\\ZorLogin.xm", ""},
        {"Datas\\Datas\\dress.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The cases that find nothing cover a folder, a name cut by one letter and an empty path.
        // Only one leading Datas is dropped, so a doubled one fails too.
        const ArcEntry* entry = CArcFile::FindEntry(c.path.c_str());
        if (c.stored.empty()) {
            EXPECT_EQ(entry, nullptr);
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_STREQ(CArcFile::EntryName(entry), c.stored.c_str());
        }
    }
}

TEST_F(ArcFileTest, SelectionPrefixesThePathUnlessItNamesTheFolder) {
    // The loose files differ in case from the paths that ask for them, so the search on disk must
    // ignore case as well.
    WriteFile("Datas/UI/Login/extra.XML", "loose under the prefix");
    WriteFile("Datas/UI/Login/ZorLogin.xml", "loose copy that the index hides");
    WriteFile("elsewhere.txt", "outside Datas");
    const std::string absolute = m_dir.Path() + "/elsewhere.txt";
    // Two stored names longer than a slot's head, alike in their first 48 bytes and with
    // equal hashes (two letters five places apart swapped).
    const std::string longName = "Login/BackgroundPictureForTheLoginScreenNumber";
    // The hash shifts by 0, 5, 10, 15 and 20 bits in turn, so letters five places apart get the
    // same shift and can be swapped without changing the sum. Only a comparison of the full names
    // can tell these two apart.
    ASSERT_EQ(CArcFile::HashName("UI\\LOGIN\\BACKGROUNDPICTUREFORTHELOGINSCREENNUMBERA1234B.TXT"),
              CArcFile::HashName("UI\\LOGIN\\BACKGROUNDPICTUREFORTHELOGINSCREENNUMBERB1234A.TXT"));
    // A selection turns into a prefix by losing its extension: Datas\UI.bin with
    // Login\ZorLogin.xml asks for Datas\UI\Login\ZorLogin.xml. That is why dress.txt is not found
    // under UI, and why a selection without a dot adds nothing.
    const struct {
        std::string selection;
        std::string path;
        std::string content; // "-": does not open
        bool inIndex;
    } cases[] = {
        {"Datas\\UI.bin", "Login\\ZorLogin.xml", "<Login title=\"login\"/>\n", true},
        {"Datas\\UI.bin", longName + "B1234A.txt", "two\n", true},
        {"Datas\\UI.bin", longName + "a1234b.TXT", "one\n", true},
        {"Datas\\UI.bin", longName + "A1234A.txt", "-", false},
        {"Datas\\" + plat::Utf8ToGbk("界面") + ".bin", plat::Utf8ToGbk("癮乗.txt"),
         "tricky bytes\n", true},
        {"Datas\\Ui.bin", "login/zorlogin.XML", "<Login title=\"login\"/>\n", true},
        {"Datas\\UI.bin", "Datas\\UI\\Login\\ZorLogin.xml", "<Login title=\"login\"/>\n", true},
        {"Datas.bin", "dress.txt", "dress table\n", true},
        {"Datas\\Scene\\scn0001.bin", "stage.txt", "scene one\n", true},
        {"Datas\\UI.bin", "Login\\Extra.xml", "loose under the prefix", false},
        {"Datas\\UI.bin", "dress.txt", "-", false},
        {"", "Datas\\dress.txt", "dress table\n", true},
        {"", absolute, "outside Datas", false},
        {"no-dot", "elsewhere.txt", "outside Datas", false},
        {"Datas\\UI.bin", std::string(3000, 'x'), "-", false}, // cut, never overrun
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection + " + " + c.path);
        SetCurrentArc(c.selection.c_str());
        CArcEntryFile file;
        const bool opened = file.Open(c.path.c_str());
        EXPECT_EQ(opened ? ReadAll(file) : "-", c.content);
        // An entry is set only when the index supplied the file; loose files and failed opens
        // leave it null.
        EXPECT_EQ(file.GetEntry() != nullptr, c.inIndex);
    }
}

TEST_F(ArcFileTest, EntrySeekTellAndReadStayInsideTheEntry) {
    SetCurrentArc("Datas.bin");
    CArcEntryFile file;
    ASSERT_TRUE(file.Open("dress.txt"));
    // Written out by hand because the table below relies on it; a changed fixture stops the test
    // here.
    const uint32_t size = 12; // "dress table\n"
    ASSERT_EQ(file.GetSize(), size);
    // An offset from the end counts backwards, so 3 gives 12 - 3 = 9. Positions are unsigned: 2 -
    // 10 wraps to a huge value, which is then held at the size like any other position past the
    // end.
    const struct {
        int32_t start, offset;
        int origin;
        uint32_t tell;
        std::string rest; // what a long read returns from there
    } cases[] = {
        {0, 0, SEEK_ORIGIN_END, size, ""},
        {0, 100, SEEK_ORIGIN_BEGIN, size, ""},
        {0, 3, SEEK_ORIGIN_END, size - 3, "le\n"}, // counted back from the end
        {2, 3, SEEK_ORIGIN_CURRENT, 5, " table\n"},
        {2, -10, SEEK_ORIGIN_CURRENT, size, ""}, // before the beginning wraps to the end
        {5, -5, SEEK_ORIGIN_CURRENT, 0, "dress table\n"},
        {0, -1, SEEK_ORIGIN_BEGIN, size, ""},
        {0, -3, SEEK_ORIGIN_END, size, ""},
        {0, 13, SEEK_ORIGIN_END, size, ""},
        {2, 100, SEEK_ORIGIN_CURRENT, size, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.offset << " " << c.origin);
        // Puts the position at a known place first, as the reads of the case before left it at the
        // end.
        file.Seek(c.start, SEEK_ORIGIN_BEGIN);
        // Seek reports 0 even where the position had to be held at the size, so Tell is the only
        // way to see it.
        EXPECT_EQ(file.Seek(c.offset, c.origin), 0u);
        EXPECT_EQ(file.Tell(), c.tell);
        char buffer[64] = {};
        const uint32_t n = file.Read(buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, n), c.rest);
        EXPECT_EQ(file.Tell(), size);
        // A read at the end returns 0, which is what the read loops in this program stop on.
        EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    }
    file.SeekToBegin();
    // The first byte is the lowest: 'd' is 0x64, 'r' 0x72, 'e' 0x65 and 's' 0x73.
    EXPECT_EQ(file.ReadU32(), 0x73657264u); // "dres", through the entry
    EXPECT_EQ(file.Write("x", 1), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(ArcFileTest, LoaderThreadSelectionLeavesTheMainThreadsAlone) {
    SetCurrentArc("Datas.bin");
    std::string loaderRead, loaderInherited;
    // The capture calls GetCurrentArc on the main thread, before the loader starts. The loader
    // then sets that value for itself, which is how a selection is handed from one thread to
    // another.
    std::thread loader([arc = GetCurrentArc(), &loaderRead, &loaderInherited] {
        SetCurrentArc(arc.c_str());
        loaderInherited = GetCurrentArc();
        SetCurrentArc("Datas\\UI.bin");
        loaderRead = Load("Login\\ZorLogin.xml");
    });
    // The strings are written by the loader without a lock, so they may be read only after the
    // join.
    loader.join();
    EXPECT_EQ(loaderInherited, "Datas.bin");
    EXPECT_EQ(loaderRead, "<Login title=\"login\"/>\n");
    // The loader's last selection was Datas\UI.bin; seeing Datas.bin here shows that it did not
    // reach this thread.
    EXPECT_EQ(GetCurrentArc(), "Datas.bin");
    EXPECT_EQ(Load("dress.txt"), "dress table\n");
}

std::string Pattern(char seed, std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // i * 7 alone repeats every 256 bytes; the added i >> 9 shifts the pattern by one every
        // 512. With seed 1, byte 0 is 1 and byte 512 is 2, so data from a wrong place is likely to
        // differ.
        s[i] = static_cast<char>(seed + i * 7 + (i >> 9));
    }
    return s;
}

TEST(ArcFileConcurrency, TwoThreadsReadTheirOwnBytes) {
    test::ScopedTempDir dir;
    // Different seeds make bytes that end up in the wrong reader visible as a mismatch.
    const std::string first = Pattern(1, 300000), second = Pattern(100, 300000);
    CArcWriter writer(Keys());
    writer.AddData("one.bin", first);
    writer.AddData("two.bin", second);
    std::string error;
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
    CArcFile::StartArc("Datas");

    auto reader = [](const char* name, const std::string& expected, int& mismatches) {
        for (int pass = 0; pass < 20; ++pass) {
            CArcEntryFile file;
            // Mismatches are counted and not asserted here, and a failed open counts as one. Each
            // thread has a counter of its own, so no lock is needed.
            if (!file.Open(name)) {
                ++mismatches;
                continue;
            }
            std::string got;
            // 300,000 bytes take 73 full chunks and a last one of 1,211.
            char chunk[4093]; // odd size: reads end at unaligned places
            while (const uint32_t n = file.Read(chunk, sizeof chunk)) {
                got.append(chunk, n);
            }
            mismatches += got != expected;
        }
    };
    int bad1 = 0, bad2 = 0;
    std::thread t1(reader, "one.bin", std::cref(first), std::ref(bad1));
    std::thread t2(reader, "two.bin", std::cref(second), std::ref(bad2));
    t1.join();
    t2.join();
    EXPECT_EQ(bad1, 0);
    EXPECT_EQ(bad2, 0);
    // The index may go only after both joins, because the readers use it to the end.
    CArcFile::EndArc();
}

// Names whose hashes are equal, found by trying numbered names.
std::pair<std::string, std::string> CollidingNames() {
    std::unordered_map<uint32_t, std::string> seen;
    // The loop needs no bound: hashes are below 65,521, so by the 65,522nd name at the latest one
    // must repeat.
    for (int i = 0;; ++i) {
        std::string name = "SAME\\N" + std::to_string(i) + ".TXT";
        // When the hash is already there, emplace keeps the old name and returns it, which gives
        // the other half of the pair.
        const auto [it, added] = seen.emplace(ArcHashName(name.c_str()), name);
        if (!added) {
            return {it->second, name};
        }
    }
}

TEST(ArcFileHash, NamesWithEqualHashesAreBothFoundInEitherOrder) {
    test::ScopedTempDir dir;
    const auto [a, b] = CollidingNames();
    ASSERT_EQ(CArcFile::HashName(a.c_str()), CArcFile::HashName(b.c_str()));
    const uint32_t hash = CArcFile::HashName(a.c_str());
    const std::string names = a + '\0' + b + '\0';
    // The second name starts right after the first and its terminating zero.
    const uint32_t bOffset = static_cast<uint32_t>(a.size() + 1);
    // Around the pair, entries with smaller and larger hashes so the search has work.
    const std::string low = "LOW", high = "HIGH";
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        // The fields are hash, size, data offset and name offset, so the first entry holds the 'a'
        // of the data file and the second the 'b'.
        std::vector<ArcEntry> entries = {{hash, 1, 0, 0}, {hash, 1, 1, bOffset}};
        // With equal hashes both orders are valid in a sorted index, so the search has to look at
        // neighbours on either side of where it lands.
        if (reversed) {
            std::swap(entries[0], entries[1]);
        }
        WriteFile("Datas.sac", "ab");
        WriteFile("Datas.sai", BuildArcIndex(entries, names, 2, Keys()));
        CArcFile::StartArc("Datas");
        const ArcEntry* ea = CArcFile::FindEntry(("datas/" + a).c_str());
        const ArcEntry* eb = CArcFile::FindEntry(b.c_str());
        ASSERT_NE(ea, nullptr);
        ASSERT_NE(eb, nullptr);
        EXPECT_EQ(CArcFile::EntryName(ea), a);
        EXPECT_EQ(CArcFile::EntryName(eb), b);
        char byte = 0;
        // Reading the byte proves that the name led to its own data and not to that of its twin.
        EXPECT_EQ(CArcFile::ReadEntry(eb, 0, &byte, 1), 1u);
        EXPECT_EQ(byte, 'b');
        CArcFile::EndArc();
    }
}

// The stored form byte by byte, as the format defines it.
std::string ReferenceStoredName(const std::string& path, std::size_t& folder) {
    std::string out;
    folder = 0;
    for (std::size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        // A byte from 0x81 to 0xFE takes the next one with it, whatever that is. As the last byte
        // of the path it has no partner and is copied alone.
        const std::size_t step = (c >= 0x81 && c <= 0xFE && i + 1 < path.size()) ? 2 : 1;
        // One place is kept for the terminating zero. A pair that does not fit whole is dropped
        // whole, so the result never ends in half a character.
        if (out.size() + step > kArcPathSize - 1) {
            break;
        }
        if (step == 2) {
            out += path.substr(i, 2);
        } else if (c == '/' || c == '\\') {
            out += '\\';
            // The length up to and including the last separator: ui/login/a.txt gives 9.
            folder = out.size();
        } else {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        i += step;
    }
    return out;
}

TEST(ArcFileNames, StoredFormMatchesTheByteByByteRule) {
    // The fixed seed makes the paths the same on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // `, {, @ and [ are the direct neighbours of a, z, A and Z, where a range that is off by one
    // would show. There is no zero byte, as the path is passed as a C string.
    const std::string alphabet = "abcxyzABCXYZ09._-/\\`{@[\x01\x1f\x7f";
    for (int round = 0; round < 3000; ++round) {
        std::string path;
        const std::size_t length = rng() % 300;
        while (path.size() < length) {
            if (rng() % 10 == 0) {
                path += static_cast<char>(0x81 + rng() % 0x7E); // a lead byte and its trail
                // Trail bytes run from 0x40 to 0xFE, which takes in the letters and the '\' that
                // must pass unchanged inside a pair.
                path += static_cast<char>(0x40 + rng() % 0xBF);
            } else {
                path += alphabet[rng() % alphabet.size()];
            }
        }
        std::size_t folder = 0, expectedFolder = 0;
        char out[kArcPathSize];
        ArcHasher hasher;
        const std::size_t n = ArcStoredName(path.c_str(), out, &folder, &hasher);
        const std::string expected = ReferenceStoredName(path, expectedFolder);
        ASSERT_EQ(std::string(out, n), expected) << path;
        // The returned length leaves out the terminating zero, which has to stand right behind it.
        ASSERT_EQ(out[n], '\0');
        ASSERT_EQ(folder, expectedFolder) << path;
        // The hash taken while storing is the hash of what was stored.
        ASSERT_EQ(hasher.Finish(), ArcHashName(out)) << path;
    }
}

TEST(ArcFileHash, SumsShiftedBytesModulo65521) {
    // (c - 32) shifted by 0, 5, 10, 15, 20, then 0 again; bytes below 32 wrap to 8 bits.
    EXPECT_EQ(CArcFile::HashName(""), 0u);
    EXPECT_EQ(CArcFile::HashName("!"), 1u);
    // The sixth character is back at shift 0 and adds 1 again: the sum 1,082,402 leaves 34,066.
    EXPECT_EQ(CArcFile::HashName("!!!!!!"), (1u + 32 + 1024 + 32768 + 1048576 + 1) % 65521);
    // 31 - 32 is -1, which becomes 255 in 8 bits.
    EXPECT_EQ(CArcFile::HashName("\x1F"), 255u);
    // 0xFF gives 223 at each of the five shifts, and 0x108421 has exactly those five bits set.
    EXPECT_EQ(CArcFile::HashName("\xFF\xFF\xFF\xFF\xFF"), (223u * 0x108421u) % 65521);
}

TEST(ArcFileEmpty, AnEmptyIndexFindsNothingAndLooseFilesStillOpen) {
    test::ScopedTempDir dir;
    fs::create_directory("empty");
    CArcWriter writer(Keys());
    std::string error;
    // An archive without entries is a valid one: both writing and starting it must succeed.
    ASSERT_TRUE(AddFolder(writer, "empty", error)) << error;
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
    WriteFile("Datas/dress.txt", "loose");
    CArcFile::StartArc("Datas");
    EXPECT_EQ(CArcFile::FindEntry("dress.txt"), nullptr);
    SetCurrentArc("Datas.bin");
    EXPECT_EQ(Load("dress.txt"), "loose");
    // This test does not use the fixture, so it clears the selection and ends the archive itself.
    ClearCurrentArc();
    CArcFile::EndArc();
}

// An error raised by the start is logged where it happens and again by the start.
std::string ExpectStartFails(const std::string& expectedText) {
    std::string thrown;
    {
        // A log manager for this block alone, so that the count below covers one start only.
        CLogMgr logMgr;
        try {
            CArcFile::StartArc("Datas");
        } catch (const CZorException& e) {
            thrown = e.what();
        }
        EXPECT_EQ(logMgr.CurrentSink()->EventCount(), 2u);
    }
    // When the start does not throw, thrown stays empty and this check fails, so no separate one
    // is needed.
    EXPECT_NE(thrown.find(expectedText), std::string::npos) << thrown;
    EXPECT_EQ(CArcFile::FindEntry("A.TXT"), nullptr) << "a failed start leaves no index";
    return thrown;
}

TEST(ArcFileStart, MissingFilesRaiseTheirTexts) {
    test::ScopedTempDir dir;
    ExpectStartFails("Can't open arc index file [Datas.sai]");
    WriteFile("Datas.sai", BuildArcIndex({}, "", 0, Keys()));
    // The index is now readable, which takes the start one step further, to the data file.
    ExpectStartFails("Can't open arc file [Datas.sac]");
    const std::string log = dir.Read(CLogMgr::kFileName);
    std::size_t count = 0;
    for (auto at = log.find("<Function>CArcFile::StartArc</Function>"); at != std::string::npos;
         at = log.find("<Function>CArcFile::StartArc</Function>", at + 1)) {
        ++count;
    }
    // One for each failed start, so the second log manager must have added to the log and not
    // begun it anew.
    EXPECT_EQ(count, 2u);
}

TEST(ArcFileStart, AnEvenMultiplierIsRefused) {
    test::ScopedTempDir dir;
    // The index is built before the even multiplier is loaded, while Keys() can still succeed.
    WriteFile("Datas.sai", BuildArcIndex({}, "", 0, Keys()));
    WriteFile("Datas.sac", "");
    WriteFile("settings.ini", "scramble_multiplier = 0x41c64e6c\n");
    zor::LoadSettings("settings.ini");
    ExpectStartFails("scramble_multiplier must be odd");
    // Settings last beyond this test, and later ones call Keys(), so the even value must not stay
    // loaded.
    zor::LoadSettings("no-such-settings.ini");
}

// A valid two-entry index, then one damage per case: to the tables before they are
// written, or to the written bytes.
using Entries = std::vector<ArcEntry>;
// One row of the table. Either function may be null, which skips that step; text is a part of the
// message the start must raise.
struct Damage {
    const char* name;
    void (*tables)(Entries& entries, std::string& names);
    void (*bytes)(std::string& index);
    const char* text;
};

void SetCount(std::string& index, uint32_t count) {
    // The entry count is a 32-bit number at byte 4 of the index.
    ArcStoreU32(reinterpret_cast<uint8_t*>(&index[4]), count);
}

// Each row breaks one rule and leaves the others intact where it can. Flipping the lowest bit of
// the hash of A.TXT, for example, turns 1108 into 1109, which still does not exceed the hash of
// B.TXT, so the order holds and only the check against the name can object.
const Damage kDamages[] = {
    {"EmptyFile", nullptr, [](std::string& index) { index.clear(); }, "truncated"},
    {"HeaderCut", nullptr, [](std::string& index) { index.resize(10); }, "truncated"},
    {"NamesCut", nullptr, [](std::string& index) { index.pop_back(); }, "truncated"},
    {"CountBeyondFile", nullptr, [](std::string& index) { SetCount(index, 3); }, "truncated"},
    {"HugeCount", nullptr, [](std::string& index) { SetCount(index, 0xFFFFFFFF); }, "truncated"},
    {"NameOffsetOutside",
     [](Entries& e, std::string& n) { e[1].nameOffset = static_cast<uint32_t>(n.size()); }, nullptr,
     "outside its name table"},
    {"NameNotTerminated", [](Entries&, std::string& n) { n.pop_back(); }, nullptr,
     "not terminated"},
    {"OutOfHashOrder", [](Entries& e, std::string&) { std::swap(e[0], e[1]); }, nullptr,
     "hash order"},
    {"HashOfAnotherName", [](Entries& e, std::string&) { e[0].hash ^= 1; }, nullptr,
     "does not match"},
    {"EntryBeyondData", [](Entries& e, std::string&) { e[1].size = 100; }, nullptr,
     "outside [Datas.sac]"},
    {"OffsetWraps",
     [](Entries& e, std::string&) {
         // In 32 bits the end comes out as 0xFFFFFFF0 + 0x20 = 0x10, lower than the start.
         e[0].offset = 0xFFFFFFF0;
         e[0].size = 0x20;
     },
     nullptr, "outside [Datas.sac]"},
};

class ArcFileCorrupt : public testing::TestWithParam<Damage> {};

TEST_P(ArcFileCorrupt, StartFailsWithATextNamingTheFile) {
    test::ScopedTempDir dir;
    Entries entries = {{ArcHashName("A.TXT"), 2, 0, 0}, {ArcHashName("B.TXT"), 2, 2, 6}};
    // The index must be in hash order before it is damaged. A.TXT (1108) and B.TXT (1109) already
    // are; the swap keeps this true for other names.
    if (entries[1].hash < entries[0].hash) {
        std::swap(entries[0], entries[1]);
    }
    // The length is given because the text holds zeros; each name takes 6 bytes, which is why the
    // second starts at 6.
    std::string names("A.TXT\0B.TXT\0", 12);
    // Damage to the tables comes before the index is built, so the file around it is well formed;
    // damage to the bytes can come only afterwards.
    if (GetParam().tables) {
        GetParam().tables(entries, names);
    }
    std::string index = BuildArcIndex(entries, names, 4, Keys());
    if (GetParam().bytes) {
        GetParam().bytes(index);
    }
    WriteFile("Datas.sai", index);
    WriteFile("Datas.sac", "aabb");
    const std::string thrown = ExpectStartFails(GetParam().text);
    // The index is named even when the message is about the data file, since it is the index that
    // is wrong.
    EXPECT_NE(thrown.find("[Datas.sai]"), std::string::npos) << thrown;
}

// The names become parts of test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ArcFileCorrupt, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArcPackProgram, WritesWhatTheLibraryWritesAndRefusesAnEvenMultiplier) {
    test::ScopedTempDir dir;
    const std::string tool = std::string(std::getenv("ZOR_BINARY_DIR")) + "/bin/arcpack";
    const std::string command =
        "'" + tool + "' '" + FixtureDir() + "' out/Datas >/dev/null 2>arcpack.err";
    // Errors go to a file so that a failure can show them; the folder out does not exist yet, so
    // the program has to make it.
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.Read("arcpack.err");
    CArcWriter writer(Keys());
    std::string error;
    ASSERT_TRUE(AddFolder(writer, FixtureDir(), error)) << error;
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
    // Equal bytes also require that packing the same folder twice gives the same order of entries.
    EXPECT_EQ(dir.Read("out/Datas.sai"), dir.Read("Datas.sai"));
    EXPECT_EQ(dir.Read("out/Datas.sac"), dir.Read("Datas.sac"));

    // The program runs as a process of its own and finds this file in the working directory; the
    // settings of the test process stay as they are.
    WriteFile("settings.ini", "scramble_multiplier = 2\n");
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(dir.Read("arcpack.err").find("must be odd"), std::string::npos);
}

} // namespace
