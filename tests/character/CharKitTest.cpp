// charkit's writers read back by the client: dress-table sources with their errors, the
// sets' textures in their looks, and walk masks whose rectangles become the walkable cells
// of the room floor.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "platform/d3dx/D3dxImage.h"
#include "tests/support/TempDir.h"
#include "tools/charkit/CharKit.h"

namespace {

// One source text is split into three files by the first word of each line, and each file then
// goes through the client's own parser, so a change of format on either side shows up here.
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
    // The parser takes offset[0] from the last of the three offset numbers, so 6.911 lands there
    // and 0.092 does not.
    EXPECT_FLOAT_EQ(ears.Get(1000000).offset[0], 6.911f);

    const char* bad[] = {"dress 1\n", "dress x a.msh\n", "hat 1 a.msh\n", "headear 1 2 3\n",
                         "headear 1 2 3 4 5 6 7 8 9 10 11 q\n"};
    for (const char* source : bad) {
        EXPECT_FALSE(charkit::BuildDressFiles(source, &files, &error)) << source;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    // The client's parser keeps 99 characters of a name, so the writer refuses a name of 100
    // instead of letting it be cut on loading.
    const std::string longName = "dress 5 " + std::string(100, 'n') + "\n";
    EXPECT_FALSE(charkit::BuildDressFiles(longName, &files, &error));
}

// A set's texture as the client decodes it: the look's colours where its pattern puts them
// (texel 0 is the top left; two texels a band).
TEST(CharKit, SetTexturesShowTheirLooks) {
    constexpr uint32_t a = 0xFF102030, b = 0xFFE0C020;
    struct Case {
        const char* look;
        // For example, index 18 is y 2, x 2: band 1 both ways, so checks give the first colour
        // again, while index 16 (y 2, x 0) gives the second. Trim colours just rows 0 and 7.
        std::vector<std::pair<int, uint32_t>> texels; // index (y x 8 + x), colour
    } cases[] = {
        {"0xFF102030", {{0, a}, {27, a}, {63, a}}},
        {"stripes:0xFF102030,0xFFE0C020", {{0, a}, {9, a}, {16, b}, {31, b}, {32, a}, {63, b}}},
        {"columns:0xFF102030,0xFFE0C020", {{0, a}, {1, a}, {2, b}, {58, b}, {60, a}, {63, b}}},
        {"checks:0xFF102030,0xFFE0C020", {{0, a}, {2, b}, {16, b}, {18, a}, {63, a}}},
        {"trim:0xFF102030,0xFFE0C020", {{0, b}, {7, b}, {8, a}, {55, a}, {56, b}, {63, b}}},
    };
    test::ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        {
            // The stream lives in its own block so that it is closed, and the line flushed to
            // disk, before RunManifest opens the file.
            std::ofstream manifest(dir.Path() + "/charkit.txt");
            manifest << "ddsset out:Avatar " << c.look << " a.dds\n";
        }
        std::string error;
        ASSERT_TRUE(charkit::RunManifest(dir.Path() + "/charkit.txt", dir.Path(), &error)) << error;
        const std::string file = dir.Read("Avatar/a.dds");
        D3DXImage image;
        ASSERT_TRUE(D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image));
        ASSERT_EQ(image.width, 8u);
        ASSERT_EQ(image.height, 8u);
        for (const auto& [index, colour] : c.texels) {
            uint32_t texel = 0;
            // Rows are stepped by the image's pitch, which need not equal 8 x 4 bytes.
            std::memcpy(&texel, image.data.data() + (index / 8) * image.pitch + (index % 8) * 4, 4);
            EXPECT_EQ(texel, colour) << "texel " << index;
        }
    }
    charkit::Look look;
    // In turn: neither a number nor a pattern, one colour short, an unknown pattern, an empty
    // second colour and an empty first one.
    for (const char* bad : {"red", "stripes:0xFF102030", "dots:0xFF102030,0xFFE0C020",
                            "stripes:0xFF102030,", "checks:,0xFFE0C020"}) {
        EXPECT_FALSE(charkit::ParseLook(bad, &look)) << bad;
    }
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
        // The words follow a 12-byte header, lowest bit first: cell 40 is bit 8 of word 1, at byte
        // 16.
        std::memcpy(&w, bytes.data() + 12 + 4 * (i / 32), 4);
        grid[i] = ((w >> (i % 32)) & 1u) != 0;
    }
    struct Case {
        float x, z;
        bool walkable;
    } cases[] = {{0, 0, true},    {-49, 39, true}, {29, -19, true},
                 {-52, 0, false}, {0, 42, false},  {100, 100, false}};
    // The probes lie one unit inside the rectangle's edges or at least two outside, so the result
    // on the edge itself is left open.
    for (const Case& c : cases) {
        EXPECT_EQ(CRoomChar::IsWalkableOn(&grid, c.x, c.z), c.walkable) << c.x << ", " << c.z;
    }
    // Exactly four numbers are accepted; a trailing comma counts as an error.
    charkit::FloorRect r;
    EXPECT_TRUE(charkit::ParseFloorRect("1,2,3,4", &r));
    EXPECT_FALSE(charkit::ParseFloorRect("1,2,3", &r));
    EXPECT_FALSE(charkit::ParseFloorRect("1,2,3,4,", &r));
}

} // namespace
