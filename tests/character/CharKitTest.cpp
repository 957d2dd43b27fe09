// charkit's writers read back by the client: dress-table sources with their errors, and
// walk masks whose rectangles become the walkable cells of the room floor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "tools/charkit/CharKit.h"

namespace {

TEST(CharKit, DressSourcesBecomeTheClientsTables) {
    charkit::DressFiles files;
    std::string error;
    ASSERT_TRUE(charkit::BuildDressFiles("# sample\ndress 900001 900001_man_face.msh\n"
                                         "pet 1020000 1020000_laoshu_coat.msh\n"
                                         "headear 1000000 1040000 0 0 0.092 6.911 0 0 0 1 1 1\n",
                                         &files, &error))
        << error;
    CDressTable dress;
    ParseDressTable(files.dress.data(), files.dress.size(), &dress);
    EXPECT_EQ(dress.Get(900001).partKind, 0u);
    CPetDressTable pets;
    ParsePetDress(files.petDress.data(), files.petDress.size(), &pets);
    EXPECT_EQ(pets.Get(1020000).petPartKind, 1u);
    CHeadEarTable ears;
    ParsePetHeadEar(files.headEar.data(), files.headEar.size(), &ears);
    EXPECT_FLOAT_EQ(ears.Get(1000000).offset[0], 6.911f);

    const char* bad[] = {"dress 1\n", "dress x a.msh\n", "hat 1 a.msh\n", "headear 1 2 3\n",
                         "headear 1 2 3 4 5 6 7 8 9 10 11 q\n"};
    for (const char* source : bad) {
        EXPECT_FALSE(charkit::BuildDressFiles(source, &files, &error)) << source;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    const std::string longName = "dress 5 " + std::string(100, 'n') + "\n";
    EXPECT_FALSE(charkit::BuildDressFiles(longName, &files, &error));
}

TEST(CharKit, MasksMarkTheirRectanglesWalkable) {
    const std::vector<uint8_t> bytes = charkit::BuildMask({{-50, -20, 30, 40}});
    ASSERT_GE(bytes.size(), 12u);
    uint32_t bits = 0, words = 0;
    std::memcpy(&bits, bytes.data(), 4);
    std::memcpy(&words, bytes.data() + 4, 4);
    EXPECT_EQ(bits, 748u * 525u);
    ASSERT_EQ(bytes.size(), 12u + 4u * words);
    WalkGrid grid(bits);
    for (uint32_t i = 0; i < bits; ++i) {
        uint32_t w = 0;
        std::memcpy(&w, bytes.data() + 12 + 4 * (i / 32), 4);
        grid[i] = ((w >> (i % 32)) & 1u) != 0;
    }
    struct Case {
        float x, z;
        bool walkable;
    } cases[] = {{0, 0, true},    {-49, 39, true}, {29, -19, true},
                 {-52, 0, false}, {0, 42, false},  {100, 100, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CRoomChar::IsWalkableOn(&grid, c.x, c.z), c.walkable) << c.x << ", " << c.z;
    }
    charkit::FloorRect r;
    EXPECT_TRUE(charkit::ParseFloorRect("1,2,3,4", &r));
    EXPECT_FALSE(charkit::ParseFloorRect("1,2,3", &r));
    EXPECT_FALSE(charkit::ParseFloorRect("1,2,3,4,", &r));
}

} // namespace
