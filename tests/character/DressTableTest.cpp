// The three dress tables: the names, kinds and head-ear values each line makes, skipped
// lines, replaced ids, look-ups that add, and the loaders over an archive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "character/DressTable.h"
#include "system/ArcFormat.h"
#include "system/File.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

// Clears the table before parsing, so an entry left by an earlier case cannot satisfy the next
// look-up.
template <class Table>
void Parse(void (*parse)(const char*, size_t, Table*), Table* table, const std::string& text) {
    table->Clear();
    parse(text.data(), text.size(), table);
}

struct DressCase {
    const char* lines;
    int32_t id;
    const char* display;
    uint32_t kind;
};

// Each case parses its lines afresh and checks one id. A women's part is usually the men's kind
// plus 100 (coat 2 and 102), but sets are 201 and 200. The display name may gain an underscore
// before the extension, and this depends on the id too: 1425_man_hand.msh becomes
// 1425_man_hand_.an under id 1425 and stays as it is under 1500.
TEST(DressTable, LinesMakeNamesAndKinds) {
    const DressCase cases[] = {
        {"10001 10001_man_coat.msh", 10001, "10001_man_coat_.msh", 2},
        {"10001 10001_woman_coat.msh", 10001, "10001_woman_coat_.msh", 102},
        {"20001 20001_man_set.msh", 20001, "20001_man_set.msh", 201},
        {"20001 20001_woman_set.msh", 20001, "20001_woman_set.msh", 200},
        {"1425 1425_man_hand.msh", 1425, "1425_man_hand_.an", 4},
        {"1500 1425_man_hand.msh", 1500, "1425_man_hand.msh", 4},
        {"2533 noext", 2533, ".an", kNoPartKind},
        {"7 a_man_daoju.msh", 7, "a_man_daoju_.msh", 4},
        {"8 x_woman_starface.msh", 8, "x_woman_starface.msh", 151},
        {"9 x_man_one.msh", 9, "x_man_one_.msh", 50},
        {"9 x_woman_lingdang.msh", 9, "x_woman_lingdang.msh", 109},
        // "one" inside a longer word counts for the display name only.
        {"11 stone_man_hair.msh", 11, "stone_man_hair_.msh", 1},
        // No kind substring: the first line has none, later lines keep the line before's.
        {"12 plain.msh", 12, "plain.msh", kNoPartKind},
        {"1 a_woman_glass.msh\n12 plain.msh", 12, "plain.msh", 107},
        // A later line with the same id replaces the entry; short lines are skipped.
        {"5 a_man_face.msh\n5\n5 b_man_hair.msh", 5, "b_man_hair.msh", 1},
        {"\r\n\r\n3 c_man_shoes.msh\r\n", 3, "c_man_shoes_.msh", 5},
    };
    // One table serves all the cases. The kind carried from line to line must not survive into the
    // next parse: plain.msh alone gets no kind although the case before it ended with 1.
    CDressTable table;
    for (const DressCase& c : cases) {
        SCOPED_TRACE(c.lines);
        Parse(ParseDressTable, &table, c.lines);
        DressEntry entry;
        // Find is used because Get would add an empty entry for a missing id and hide the failure.
        ASSERT_TRUE(table.Find(c.id, &entry));
        EXPECT_EQ(entry.displayModelName, c.display);
        EXPECT_EQ(entry.partKind, c.kind);
    }
}

TEST(DressTable, OverLongNameIsCutAndLookUpsAddEmptyEntries) {
    CDressTable table;
    const std::string name(150, 'n');
    // The name is cut to 99 characters, which drops its _man_coat ending. The line with an id
    // alone and the one whose id is no number add nothing.
    Parse(ParseDressTable, &table, "77 " + name + "_man_coat.msh\n4\nabc def\n");
    // Counted before the look-up of 123 below, which adds an entry of its own.
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Get(77).modelName, std::string(99, 'n'));

    const DressEntry missing = table.Get(123);
    EXPECT_TRUE(missing.modelName.empty());
    EXPECT_EQ(missing.partKind, kNoPartKind);
    // A null entry pointer asks just whether the id is present.
    EXPECT_TRUE(table.Find(123, nullptr)) << "a look-up adds the empty entry";
}

// Part and animal are found separately in the name, and a line that names neither keeps both from
// the line before: plain.msh after x_tuzi_coat.msh gets part 1 and animal 4, but none of either
// when it stands alone.
TEST(PetDressTable, KindsAndDisplayNames) {
    struct Case {
        const char* lines;
        int32_t id;
        const char* display;
        uint32_t partKind;
        uint32_t petKind;
    } cases[] = {
        {"1020003 1020003_xiaozhu_coat.msh", 1020003, "1020003_xiaozhu_coat_.msh", 1, 6},
        {"1020100 1020100_all_coat.msh", 1020100, "1020100_all_coat.msh", 1, kPetKindAll},
        {"1010001 1010001_xiaomao_face.msh", 1010001, "1010001_xiaomao_face.msh", 0, 1},
        {"1030000 1030000_all_headear.msh", 1030000, "1030000_all_headear_.msh", 2, 100},
        // "laoshu" is tested before "huli": the first animal of the list wins.
        {"1 laoshu_huli_face.msh", 1, "laoshu_huli_face.msh", 0, 0},
        {"2 plain.msh", 2, "plain.msh", kNoPartKind, kNoPartKind},
        {"1 x_tuzi_coat.msh\n2 plain.msh", 2, "plain.msh", 1, 4},
    };
    CPetDressTable table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Parse(ParsePetDress, &table, c.lines);
        PetDressEntry entry;
        ASSERT_TRUE(table.Find(c.id, &entry));
        EXPECT_EQ(entry.displayModelName, c.display);
        EXPECT_EQ(entry.petPartKind, c.partKind);
        EXPECT_EQ(entry.petKind, c.petKind);
    }
}

// The three values of each group differ, so a swapped pair cannot go unnoticed. The second and
// third lines have 2 and 11 fields where 12 are needed.
TEST(PetHeadEarTable, ValuesLandInTheirFields) {
    CHeadEarTable table;
    Parse(ParsePetHeadEar, &table,
          "1000003 1040000 0 1 2 3 10 20 30 4 5 6\n1000004 1\n1000005 1 2 3 4 5 6 7 8 9 10\n");
    EXPECT_EQ(table.Size(), 1u) << "short lines are skipped";
    HeadEarRecord r;
    ASSERT_TRUE(table.Find(1000003, &r));
    EXPECT_EQ(r.modelItem, 1040000);
    // The offsets 1 2 3 are stored as 3, 1, 2: the last number comes first.
    EXPECT_FLOAT_EQ(r.offset[0], 3);
    EXPECT_FLOAT_EQ(r.offset[1], 1);
    EXPECT_FLOAT_EQ(r.offset[2], 2);
    // Angles are written in degrees and kept in radians, with the second and third exchanged: 10
    // 20 30 becomes 10, 30, 20. The scales exchange the same pair.
    EXPECT_FLOAT_EQ(r.angle[0], 10 * 0.017453292f);
    EXPECT_FLOAT_EQ(r.angle[1], 30 * 0.017453292f);
    EXPECT_FLOAT_EQ(r.angle[2], 20 * 0.017453292f);
    EXPECT_FLOAT_EQ(r.scale[0], 4);
    EXPECT_FLOAT_EQ(r.scale[1], 6);
    EXPECT_FLOAT_EQ(r.scale[2], 5);
}

// The key is (item - 1040000) x 100 + pet, so item 1040001 with pet 1000003 gives 1000103. For
// item 22514836 the product is 2147483600: pet 47 reaches the largest 32-bit value and pet 48
// passes it. The extreme items would overflow in plain 32-bit arithmetic.
TEST(PetHeadEarTable, KeysOutsideThirtyTwoBitsAreRefused) {
    struct Case {
        int32_t item;
        int32_t pet;
        bool ok;
        int32_t key;
    } cases[] = {
        {1040000, 1000003, true, 1000003}, {1040001, 1000003, true, 1000103},
        {2147483647, 1000003, false, 0},   {-2147483647 - 1, 0, false, 0},
        {22514836, 47, true, 2147483647},  {22514836, 48, false, 0},
    };
    for (const Case& c : cases) {
        int32_t key = 0;
        EXPECT_EQ(HeadEarKey(c.item, c.pet, &key), c.ok) << c.item;
        // After a refusal the key is not looked at, so its content is left open.
        if (c.ok) {
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(DressTableFiles, LoadFromTheArchiveOrReportMissing) {
    test::ScopedTempDir dir;
    {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        writer.AddData("dress.txt", "900001 900001_man_face.msh\n");
        writer.AddData("petdress.txt", "1010000 1010000_laoshu_face.msh\n");
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
    }
    CArcFile::StartArc("Datas");
    // These tables are shared by the whole process, so entries from other tests are removed before
    // loading.
    GetDressTable().Clear();
    GetPetDressTable().Clear();
    GetPetHeadEarTable().Clear();
    EXPECT_TRUE(LoadDressTable());
    EXPECT_TRUE(LoadPetDress());
    EXPECT_FALSE(LoadPetHeadEar()) << "no petheadear.txt in the archive";
    // A missing id would give kNoPartKind, so a kind of 0 shows that the line was really loaded.
    EXPECT_EQ(GetDressTable().Get(900001).partKind, 0u);
    EXPECT_EQ(GetPetDressTable().Get(1010000).petKind, 0u);
    EXPECT_EQ(GetPetHeadEarTable().Size(), 0u);
    // The archive is closed and the current one forgotten, so that later tests do not read from
    // this temporary folder.
    CArcFile::EndArc();
    ClearCurrentArc();
    // The head-ear table was just found empty, so the other two are enough.
    GetDressTable().Clear();
    GetPetDressTable().Clear();
}

} // namespace
