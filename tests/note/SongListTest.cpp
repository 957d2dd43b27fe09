// Reading the installed songs: music\Songlist.dat, the songs' own records, and the MoveUp
// and drum chart folders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "note/SongMgr.h"
#include "platform/text/Gbk.h"
#include "platform/window/MessageBox.h"
#include "system/ClientConfig.h"
#include "tests/support/TempDir.h"
#include "tools/chartmaker/ChartWriter.h"

namespace {

using Ids = std::vector<int32_t>;

// The id may carry an offset in multiples of 10000: 7 and 10007 are both song 7, and 10000 has the
// song number 0. flagA stays 0 unless given, so a record lists itself only where a test asks for
// it.
SongRecord Song(const char* name, uint32_t id, uint32_t device, uint8_t flagA = 0) {
    SongRecord r;
    r.SetFileName(name);
    r.SetSongId(id);
    r.SetDevice(device);
    r.SetListFlag(CSongMgr::LIST_A, flagA);
    return r;
}

// The chart is empty but for its song record, which is the part the catalogues read. ASSERT_TRUE
// leaves only this helper when the write fails, so the calling test runs on.
void WriteChart(const std::string& path, const SongRecord& song) {
    chartmaker::ChartSource source;
    source.kind = chartmaker::ChartKind::NewGn;
    source.song = song;
    ASSERT_TRUE(chartmaker::WriteBinaryFile(path, chartmaker::BuildChart(source).file));
}

// Message boxes go into boxes in place of the screen, so a test can count them and compare their
// text. Both chart folders exist but are empty when a test starts, and a test that wants no box
// has to fill them first.
class SongListTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetMessageBoxSink(
            [this](const std::string& text, const std::string& caption, uint32_t) {
                // Caption and text arrive in GBK and are stored as UTF-8, so that they compare
                // equal to the literals in this source.
                boxes.push_back(plat::GbkToUtf8(caption) + ": " + plat::GbkToUtf8(text));
                return plat::IDOK;
            });
        std::filesystem::create_directories("music/MoveUp");
        std::filesystem::create_directories("music/Drum");
    }
    // The sink holds a pointer to the fixture and must be gone before the fixture is.
    void TearDown() override { plat::SetMessageBoxSink(nullptr); }

    void WriteSongList(const std::vector<SongRecord>& records) {
        ASSERT_TRUE(
            chartmaker::WriteBinaryFile("music/Songlist.dat", chartmaker::BuildSongList(records)));
    }
    // One chart in each folder is enough to keep both scans from showing their box.
    void WriteOneChartEach() {
        WriteChart("music/MoveUp/vktm0001m.newGn", Song("vktm0001m.ng", 1, 0));
        WriteChart("music/Drum/vktm0001d.newGn", Song("vktm0001d.ng", 1, 0));
    }

    test::ScopedTempDir dir;
    std::vector<std::string> boxes;
};

// The highest song number sizes the vectors: 7 gives seven slots for each device and fourteen in
// all. Song n sits at n - 1 in a device's vector, and in AllRecords at 2(n - 1) for the keyboard
// and one further for the mat, so song 7 is at 12 and 13.
TEST_F(SongListTest, SongListFillsRecordsPerSongAndDevice) {
    WriteOneChartEach();
    // Song 7 on both devices (its stored flags are ignored); song 3 on the keyboard; a
    // record without a song number is dropped.
    WriteSongList({Song("vktm0007.vkm", 7, 1, 1), Song("vktm0007.vkm", 10007, 0, 1),
                   Song("vktm0003.vkm", 3, 1), Song("zero.vkm", 10000, 1)});
    CSongMgr songs;
    songs.Init();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(songs.GetHighestSongNumber(), 7);
    ASSERT_EQ(songs.KeyboardRecords().size(), 7u);
    ASSERT_EQ(songs.AllRecords().size(), 14u);
    EXPECT_EQ(songs.KeyboardRecords()[6].GetSongId(), 7u);
    EXPECT_EQ(songs.MatRecords()[6].GetSongId(), 10007u);
    EXPECT_EQ(songs.AllRecords()[12].GetSongId(), 7u);
    EXPECT_EQ(songs.AllRecords()[13].GetSongId(), 10007u);
    // The record was written with flag A set to 1; what is read back is 0, so a song list cannot
    // list its own songs.
    EXPECT_EQ(songs.KeyboardRecords()[6].GetListFlag(CSongMgr::LIST_A), 0);
    EXPECT_FALSE(songs.MatRecords()[2].IsAvailable());
    EXPECT_EQ(songs.GetCountA(1), 0u); // no server configuration: every list is empty
    EXPECT_EQ(songs.GetCountA(0), 0u);

    // which selects the vector: 0 keyboard, 1 mat, 2 both interleaved. This is the reverse of the
    // device argument of GetList and CopySongA, where 1 is the keyboard.
    struct Presence {
        int32_t index;
        int which;
        int32_t want;
    };
    // Song 3 has only a keyboard record: index 2 is present for 0 and absent for 1, and in the
    // interleaved vector 4 is present and 5 is not. The indexes -1, 7 and 14 lie just outside and
    // give 0.
    const Presence presence[] = {{6, 0, 1},  {6, 1, 1},  {2, 0, 1}, {2, 1, 0}, {0, 0, 0}, {7, 0, 0},
                                 {-1, 0, 0}, {13, 2, 1}, {4, 2, 1}, {5, 2, 0}, {14, 2, 0}};
    for (const Presence& p : presence) {
        EXPECT_EQ(songs.GetSongValue(p.index, p.which), p.want) << p.index << " " << p.which;
    }

    // The server configuration sets flag A for song 7: listed for both devices.
    CClientConfig config;
    // The flags are set by index, not by song number: 6 is song 7. The lists are rebuilt
    // afterwards to take them in.
    config.SetSongFlags(6, 0x000001);
    songs.RebuildLists();
    EXPECT_EQ(songs.GetList(CSongMgr::LIST_A, 1), Ids{6});
    EXPECT_EQ(songs.GetList(CSongMgr::LIST_A, 0), Ids{6});
    SongRecord out;
    // The first argument is a place in list A, and the result is the song index found there. Both
    // devices give 6, but each copies the record of its own vector, 10007 for the mat and 7 for
    // the keyboard.
    EXPECT_EQ(songs.CopySongA(0, &out, 0), 6);
    EXPECT_EQ(out.GetSongId(), 10007u);
    EXPECT_EQ(songs.CopySongA(0, &out, 1), 6);
    EXPECT_EQ(out.GetSongId(), 7u);

    // The catalogues of charts were read too.
    EXPECT_EQ(songs.MoveUpRecords()[0].GetSongId(), 1u);
    EXPECT_EQ(songs.DrumRecords()[0].GetFileName(), "vktm0001d.ng");
}

// A folder that is missing counts as an empty one: MoveUp exists without charts, Drum has been
// removed, and each gives one box. The boxes do not stop the load, and the song records are still
// there.
TEST_F(SongListTest, EachEmptyChartFolderShowsOneBox) {
    WriteSongList({Song("vktm0002.vkm", 2, 1)});
    std::filesystem::remove("music/Drum");
    const std::string box = "错误: 没有您要找的文件";
    {
        CSongMgr songs;
        songs.Load();
        EXPECT_EQ(boxes, (std::vector<std::string>{box, box}));
        EXPECT_EQ(songs.KeyboardRecords().size(), 2u);
    }
    boxes.clear();
    // With a chart in MoveUp only the missing drum folder is left to complain about.
    WriteChart("music/MoveUp/vktm0002m.newGn", Song("vktm0002m.ng", 2, 0));
    {
        CSongMgr songs;
        songs.Load();
        EXPECT_EQ(boxes, (std::vector<std::string>{box}));
    }
    // Without any song nothing is scanned.
    boxes.clear();
    std::filesystem::remove("music/Songlist.dat");
    CSongMgr none;
    none.Load();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(none.GetHighestSongNumber(), 0);
    SongRecord out;
    // The first byte makes the record look available beforehand, so the check below shows that
    // CopySong cleared it and did not merely leave it alone.
    out.bytes[0] = 'x';
    none.CopySong(0, &out, 1);
    EXPECT_FALSE(out.IsAvailable());
}

// The slot is the number in the file name minus one, and it must lie within the highest song of
// the song list, here 12. The ids 5, 6 and 4 would fit a slot by themselves, so those files are
// turned away for their names.
TEST_F(SongListTest, ChartNamesPickTheirCatalogueSlot) {
    WriteSongList({Song("vktm0012.vkm", 12, 1)});
    struct Case {
        const char* file;
        uint32_t id;
        int slot; // -1: not taken
    };
    const Case cases[] = {
        {"vktm0012x.newGn", 12, 11},    {"VKTM0003X.NEWGN", 3, 2}, // any case
        {"vktm012x.newGn", 5, -1},                                 // 14 characters
        {"vktma012x.newGn", 6, -1},                                // not digits
        {"vktm0013x.newGn", 13, -1},                               // above the highest song
        {"vktm0000x.newGn", 10000, -1}, {"vktm0004x.txt", 4, -1},
    };
    for (const Case& c : cases) {
        WriteChart(std::string("music/MoveUp/") + c.file, Song("name.ng", c.id, 0));
    }
    CSongMgr songs;
    songs.Load();
    for (const Case& c : cases) {
        if (c.slot >= 0) {
            EXPECT_EQ(songs.MoveUpRecords()[c.slot].GetSongId(), c.id) << c.file;
        }
    }
    int filled = 0;
    // Counting the filled slots shows that no rejected chart landed in some other slot.
    for (const SongRecord& r : songs.MoveUpRecords()) {
        filled += r.IsAvailable() ? 1 : 0;
    }
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(boxes.size(), 1u); // the drum folder is empty
}

// When the song list is missing, each song file supplies a keyboard and a mat record. The song
// number comes from the file's name, so vktmabcd.vkm is passed over although its records hold id
// 9, and the highest number stays 5.
TEST_F(SongListTest, WithoutASongListTheSongFilesCarryTheirRecords) {
    WriteOneChartEach();
    const auto writeSong = [](const std::string& path, const SongRecord& keyboard,
                              const SongRecord& mat) {
        // A marker byte, the two records, then the song data.
        std::vector<uint8_t> bytes(1 + 2 * SongRecord::kSize + 100, 0);
        bytes[0] = 0x55;
        std::memcpy(bytes.data() + 1, keyboard.bytes, SongRecord::kSize);
        std::memcpy(bytes.data() + 1 + SongRecord::kSize, mat.bytes, SongRecord::kSize);
        ASSERT_TRUE(chartmaker::WriteBinaryFile(path, bytes));
    };
    // The mat record names another file, so song 3 will count as present on the keyboard only. The
    // next file is the opposite case: its keyboard record names an .ogg.
    writeSong("music/vktm0003.vkm", Song("vktm0003.vkm", 3, 1, 1), Song("other.vkm", 10003, 0));
    writeSong("music/VKTM0005.VKM", Song("VKTM0005.ogg", 5, 1), Song("vktm0005.vkm", 10005, 0, 1));
    writeSong("music/vktmabcd.vkm", Song("vktmabcd.vkm", 9, 1), Song("x", 9, 0));
    ASSERT_TRUE(chartmaker::WriteBinaryFile("music/vktm0004.vkm", {1, 2, 3})); // too short

    CSongMgr songs;
    songs.Load();
    EXPECT_EQ(songs.GetHighestSongNumber(), 5);
    EXPECT_EQ(songs.KeyboardRecords()[2].GetSongId(), 3u);
    EXPECT_EQ(songs.MatRecords()[4].GetSongId(), 10005u);
    EXPECT_EQ(songs.AllRecords()[4].GetSongId(), 3u);
    // Song 4 has a slot because song 5 is higher, but its three-byte file cannot hold the records
    // and the slot stays empty.
    EXPECT_FALSE(songs.KeyboardRecords()[3].IsAvailable());
    // The stored flag A lists a song at once; the names decide presence.
    EXPECT_EQ(songs.GetList(CSongMgr::LIST_A, 1), Ids{2});
    EXPECT_EQ(songs.GetList(CSongMgr::LIST_A, 0), Ids{4});
    // Each row is one index, keyboard first and then mat.
    const int32_t presence[][2] = {{1, 0}, {0, 0}, {1, 1}};
    const int32_t indexes[] = {2, 3, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(songs.GetSongValue(indexes[i], 0), presence[i][0]) << indexes[i];
        EXPECT_EQ(songs.GetSongValue(indexes[i], 1), presence[i][1]) << indexes[i];
    }
}

// The list starts with a two-byte count, but the bytes really there set the limit. Only whole
// records are taken.
TEST_F(SongListTest, ShortOrEmptySongListsAreReadAsFarAsTheyGo) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t highest;
    };
    std::vector<uint8_t> cut =
        chartmaker::BuildSongList({Song("vktm0002.vkm", 2, 1), Song("vktm0009.vkm", 9, 1)});
    // One byte less makes the record of song 9 incomplete, so the highest number stays at 2.
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> overstated = chartmaker::BuildSongList({Song("vktm0004.vkm", 4, 0)});
    // The count now claims far more records than the single one that follows it.
    overstated[0] = 200;
    const Case cases[] = {
        {"empty file", {}, 0},
        {"count only", {0, 0}, 0},
        {"second record cut", cut, 2},
        {"count above the records", overstated, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSongMgr songs;
        // The data pointer of an empty vector may be null; the size of 0 goes with it.
        songs.LoadSongListFromMemory(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(songs.GetHighestSongNumber(), c.highest);
        EXPECT_EQ(songs.AllRecords().size(), 2u * c.highest);
    }
}

} // namespace
