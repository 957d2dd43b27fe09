/*
 * Checks the song catalogue in memory, without any song files, and the byte layout of the records
 * it is made of. The catalogue tests assign the record vectors directly, call RebuildLists and
 * then read the lists, counts and copies that come from them. A list holds song indexes, the song
 * number minus one, and not records, so a copy through a list first finds the index and then the
 * record. The record tests write through the setters and look at the raw bytes, because the layout
 * in memory is also the one on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "note/SongMgr.h"

namespace {

// The first byte belongs to the file name, and a record without a name is not available whatever
// its id, so it is set here.
SongRecord Record(uint32_t id, uint32_t device, uint8_t a, uint8_t b, uint8_t c) {
    SongRecord r;
    r.bytes[0] = 'v';
    r.SetSongId(id);
    r.SetDevice(device);
    r.SetListFlag(CSongMgr::LIST_A, a);
    r.SetListFlag(CSongMgr::LIST_B, b);
    r.SetListFlag(CSongMgr::LIST_C, c);
    return r;
}

using Ids = std::vector<int32_t>;

// Numbers are stored low byte first: the id 0x01020304 puts 0x04 at 456 and 0x01 at 459. The list
// flags are single bytes from 196 on, which puts flag 2 at 198.
TEST(SongRecord, FieldsSitAtTheirFileOffsets) {
    SongRecord r;
    r.SetSongId(0x01020304);
    r.SetDevice(1);
    r.SetListFlag(2, 9);
    EXPECT_EQ(r.bytes[456], 0x04);
    EXPECT_EQ(r.bytes[459], 0x01);
    EXPECT_EQ(r.bytes[452], 1);
    EXPECT_EQ(r.bytes[198], 9);
    EXPECT_FALSE(r.IsAvailable());
    // The song number is the id without its multiples of 10000, so 20007 is song 7.
    r.SetSongId(20007);
    EXPECT_EQ(r.GetSongNumber(), 7u);
}

// The index in a list comes from the record's id and not from its place in the vector: 10012
// stands fourth and is listed as 11. Device 1 goes to the keyboard lists, and the other values
// here, 0 and 2, go to the mat's.
TEST(SongMgr, RebuildListsSortsRecordsByFlagAndDevice) {
    CSongMgr mgr;
    EXPECT_EQ(g_pSongMgr, &mgr);
    // Song 7 on both devices, song 3 keyboard only, song 10012 (number 12) on the mat.
    mgr.AllRecords() = {Record(7, 1, 1, 0, 1), Record(7, 0, 1, 1, 0), Record(3, 1, 0, 1, 0),
                        Record(10012, 2, 1, 0, 0), SongRecord()};
    // The MoveUp lists take no notice of the device: song 5 has device 0 and song 6 device 1, and
    // both are listed by their flags.
    mgr.MoveUpRecords() = {Record(5, 0, 1, 0, 0), Record(6, 1, 0, 0, 1)};
    mgr.DrumRecords() = {Record(8, 0, 0, 1, 1)};

    struct Case {
        CSongMgr::List list;
        uint32_t device;
        Ids want;
    };
    const Case cases[] = {
        {CSongMgr::LIST_A, 1, {6}}, {CSongMgr::LIST_A, 0, {6, 11}}, {CSongMgr::LIST_B, 1, {2}},
        {CSongMgr::LIST_B, 0, {6}}, {CSongMgr::LIST_C, 1, {6}},     {CSongMgr::LIST_C, 7, {}},
    };
    for (int pass = 0; pass < 2; ++pass) { // a second rebuild starts from empty lists
        mgr.RebuildLists();
        for (const auto& c : cases) {
            EXPECT_EQ(mgr.GetList(c.list, c.device), c.want) << c.list << " " << c.device;
        }
        EXPECT_EQ(mgr.GetCountA(0), 2u);
        EXPECT_EQ(mgr.GetCountB(1), 1u);
        EXPECT_EQ(mgr.GetCountC(0), 0u);
        EXPECT_EQ(mgr.GetMoveUpList(CSongMgr::LIST_A), Ids{4});
        EXPECT_EQ(mgr.GetMoveUpList(CSongMgr::LIST_C), Ids{5});
        EXPECT_EQ(mgr.GetDrumList(CSongMgr::LIST_B), Ids{7});
        EXPECT_EQ(mgr.GetDrumList(CSongMgr::LIST_A), Ids{});
    }
}

// The number is the four digits at position 4. With .vkm any four characters may stand before
// them, while .ogg needs vktm. A result of 0 means no song, so vktm0000 reads the same as a bad
// name.
TEST(SongMgr, SongFileNamesParseToTheirNumber) {
    struct Case {
        const char* name;
        uint32_t number;
    };
    const Case cases[] = {
        {"vktm0012.vkm", 12}, {"VKTM0012.VKM", 12}, {"abcd0034.vkm", 34}, // ".vkm" at 8
        {"vktm0056.ogg", 56}, {"vktm12ab.vkm", 0},  {"vktm0012.vkmx", 0},
        {"vktm012.vkm", 0},   {"abcd0012.ogg", 0},  {"vktm0000.vkm", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSongMgr::ParseSongFileName(c.name), c.number) << c.name;
    }
    EXPECT_EQ(CSongMgr::ParseChartFileName("vktm0012x.newGn"), 12u);
    // A chart name needs one more character between the digits and the extension.
    EXPECT_EQ(CSongMgr::ParseChartFileName("vktm0012.newGn"), 0u);
    EXPECT_EQ(CSongMgr::ParseChartFileName("xktm0012x.newGn"), 0u);
}

TEST(SongMgr, CopiesOutsideTheirVectorsGiveZeroRecords) {
    CSongMgr mgr;
    mgr.KeyboardRecords() = {Record(1, 1, 1, 0, 0), Record(2, 1, 0, 0, 0)};
    mgr.MatRecords() = {Record(10001, 0, 0, 0, 0)};
    mgr.AllRecords() = {Record(1, 1, 1, 0, 0), Record(10001, 0, 0, 0, 0)};
    mgr.DrumRecords() = {Record(1, 0, 0, 1, 0)};
    mgr.RebuildLists();
    struct Case {
        int32_t index;
        int which;
        uint32_t id; // 0: a zero record
    };
    // For which, 1 is the keyboard vector, 0 the mat's, and another value such as 7 reads the
    // vector of both. Index 1 therefore fails for the mat, which has one record, but finds 10001
    // under 7.
    const Case cases[] = {{0, 1, 1}, {1, 1, 2},     {2, 1, 0}, {0, 0, 10001},
                          {1, 0, 0}, {1, 7, 10001}, {2, 7, 0}, {-1, 1, 0}};
    for (const Case& c : cases) {
        // The target starts as a valid record, so a copy that left it untouched would show.
        SongRecord out = Record(99, 1, 1, 1, 1);
        mgr.CopySong(c.index, &out, c.which);
        EXPECT_EQ(out.GetSongId(), c.id) << c.index << " " << c.which;
        EXPECT_EQ(out.IsAvailable(), c.id != 0);
    }
    SongRecord out;
    // The result is a song index, so 0 is a success here and -1 is the failure.
    EXPECT_EQ(mgr.CopySongA(0, &out, 1), 0);
    EXPECT_EQ(out.GetSongId(), 1u);
    EXPECT_EQ(mgr.CopySongA(1, &out, 1), -1); // past the list
    EXPECT_FALSE(out.IsAvailable());
    EXPECT_EQ(mgr.CopyDrumSongB(0, &out), 0);
    EXPECT_EQ(out.GetSongId(), 1u);
    EXPECT_EQ(mgr.CopyMoveUpSongA(0, &out), -1);
    // This takes an index into the drum records, not a place in a list; the only record is at 0.
    mgr.CopyDrumSong(1, &out);
    EXPECT_FALSE(out.IsAvailable());
}

// Each difficulty follows the one before: levels are two bytes from 476, so level 2 is at 480, and
// lengths are four bytes from 728, so length 2 is at 736.
TEST(SongRecord, DifficultyValuesSitAtTheirOffsets) {
    SongRecord r;
    r.SetLevel(2, 0x0102);
    r.SetNoteCount(1, 0x03040506);
    r.SetLastMeasure(0, 7);
    r.SetSongLength(2, 8);
    EXPECT_EQ(r.bytes[480], 0x02);
    EXPECT_EQ(r.bytes[481], 0x01);
    EXPECT_EQ(r.bytes[500], 0x06);
    EXPECT_EQ(r.bytes[508], 7);
    EXPECT_EQ(r.bytes[736], 8);
    // The file name ends where the dance file name begins.
    r.SetDanceFileName("d");
    // 300 characters would reach past the dance file name and the list flags at 196, so both are
    // read afterwards to show that the text was cut.
    r.SetFileName(std::string(300, 'a').c_str());
    EXPECT_EQ(r.GetFileName().size(), SongRecord::kFileName.size - 1);
    EXPECT_EQ(r.GetDanceFileName(), "d");
    EXPECT_EQ(r.GetListFlag(0), 0);
}

} // namespace
