// Walk masks from ".msk" bytes: the words kept, bits beyond what the file holds, cells
// outside the floor grid, and files that leave the mask as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "character/WalkMask.h"
#include "tests/character/StageFixture.h"
#include "tools/charkit/CharKit.h"

namespace {

// A room mask as charkit writes it (nothing walkable), then damaged on purpose: the header
// counts replaced, the first words set, the file cut after wordsKept words.
std::vector<uint8_t> Mask(uint32_t bits, uint32_t words, const std::vector<uint32_t>& data) {
    std::vector<uint8_t> bytes = charkit::BuildMask({});
    // Stores a value low byte first at a byte offset. Nothing checks the offset, so the data must
    // fit in the mask that charkit built.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    put(0, bits);
    put(4, words);
    for (size_t i = 0; i < data.size(); ++i) {
        put(CWalkMask::kHeaderSize + 4 * i, data[i]);
    }
    // The length follows the data given and not the word count in the header, so a header can
    // promise more than the bytes hold: three words declared with two given leaves eight bytes
    // after the header.
    bytes.resize(CWalkMask::kHeaderSize + 4 * data.size());
    return bytes;
}

// The same mask whole, with bits set.
std::vector<uint8_t> Floor(const std::vector<uint32_t>& setBits) {
    std::vector<uint8_t> bytes = charkit::BuildMask({});
    for (uint32_t bit : setBits) {
        // Bit b lives in byte b / 8 at place b % 8, which agrees with words stored low byte first.
        // Bit 3743, cell (3, 5), is place 7 of byte 467. Or-ing keeps other bits of the same byte.
        bytes[CWalkMask::kHeaderSize + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    return bytes;
}

TEST(WalkMask, StartsWithOneClearBitInItsInlineWord) {
    CWalkMask mask;
    EXPECT_TRUE(mask.IsInline());
    EXPECT_EQ(mask.GetBitCount(), 1u);
    EXPECT_EQ(mask.GetWordCount(), 1u);
    EXPECT_FALSE(mask.IsSet(0));
    EXPECT_FALSE(mask.IsWalkable(0, 0));
}

TEST(WalkMask, BitsReadLowFirstAndOnlyWhatTheFileHolds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t words; // kept
        bool inlineWord;
        std::vector<std::pair<uint32_t, bool>> bits;
    };
    // Bit 34 is bit 2 of the second word, hence 0x4. With 33 bits declared, only bit 32 of a full
    // second word counts. With 96 declared but two words present, bit 64 is within the count and
    // still reads clear.
    const Case cases[] = {
        {"one word stays inline",
         Mask(32, 1, {0x80000001u}),
         1,
         true,
         {{0, true}, {1, false}, {31, true}, {32, false}}},
        {"two words",
         Mask(64, 2, {0, 0x00000004u}),
         2,
         false,
         {{34, true}, {33, false}, {2, false}}},
        {"bits beyond the bit count are clear",
         Mask(33, 2, {0, 0xFFFFFFFFu}),
         2,
         false,
         {{32, true}, {33, false}, {63, false}}},
        {"counts beyond the bytes keep the words present",
         Mask(96, 3, {0xFFFFFFFFu, 1}),
         2,
         false,
         {{31, true}, {32, true}, {33, false}, {64, false}, {95, false}}},
        {"a huge word count reads nothing beyond the file",
         Mask(0xFFFFFFFFu, 0xFFFFFFFFu, {2}),
         1,
         true,
         {{1, true}, {0x7FFFFFFFu, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWalkMask mask;
        // Counts that overstate the file are no failure: the load succeeds and keeps what is
        // there.
        ASSERT_TRUE(mask.LoadFromMemory(c.bytes.data(), c.bytes.size()));
        // This is the number of words kept, not the header's: 3 becomes 2, and 0xFFFFFFFF becomes
        // 1.
        EXPECT_EQ(mask.GetWordCount(), c.words);
        EXPECT_EQ(mask.IsInline(), c.inlineWord);
        for (const auto& [bit, set] : c.bits) {
            EXPECT_EQ(mask.IsSet(bit), set) << "bit " << bit;
        }
    }
}

TEST(WalkMask, CellsAreRowsOf748AndNothingOutsideTheGridIsWalkable) {
    // The corner cells show that rows are 748 wide.
    const auto bytes = Floor({5 * 748 + 3, 747, 524 * 748 + 747});
    CWalkMask mask;
    ASSERT_TRUE(mask.LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(mask.GetBitCount(), 748u * 525u);
    EXPECT_TRUE(mask.IsWalkable(3, 5));
    EXPECT_TRUE(mask.IsWalkable(747, 524));
    EXPECT_TRUE(mask.IsWalkable(747, 0));
    // Bit 747 ends row 0. If rows were 747 wide, the same bit would be cell (0, 1).
    EXPECT_FALSE(mask.IsWalkable(0, 1)) << "row 0's last cell is not row 1's first";
    EXPECT_FALSE(mask.IsWalkable(4, 5));
    const std::vector<bool> grid = mask.ToGrid();
    ASSERT_EQ(grid.size(), 748u * 525u);
    // The grid is flat and uses the same index as the bits, z * 748 + x.
    EXPECT_TRUE(grid[5 * 748 + 3]);
    EXPECT_TRUE(grid[747]);
    EXPECT_FALSE(grid[748]);
    // Each side of the grid is crossed on its own. An index alone can't reject them all: (748, 0)
    // would give 748, which is the valid cell (0, 1), and INT32_MIN times 748 does not fit in an
    // int.
    for (const auto& [x, z] : std::vector<std::pair<int, int>>{
             {-1, 5}, {748, 0}, {3, -1}, {0, 525}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}}) {
        EXPECT_FALSE(mask.IsWalkable(x, z)) << x << "," << z;
    }
}

TEST(WalkMask, AFileThatDoesNotOpenOrIsShorterThanItsHeaderLeavesTheMask) {
    test::ScopedTempDir dir;
    const auto good = Mask(32, 1, {0xF0u});
    test::WriteBytes("good.msk", good);
    // Eleven bytes are one short of the twelve-byte header.
    test::WriteBytes("short.msk", std::vector<uint8_t>(good.begin(), good.begin() + 11));
    CWalkMask mask;
    ASSERT_TRUE(mask.Load("good.msk"));
    EXPECT_FALSE(mask.Load("missing.msk"));
    EXPECT_FALSE(mask.Load("short.msk"));
    // 0xF0 sets bits 4 to 7. A mask reset by a failed load would have bit 4 clear and a count of
    // 1, so both checks show that the first load survived.
    EXPECT_TRUE(mask.IsSet(4));
    EXPECT_EQ(mask.GetBitCount(), 32u);
}

} // namespace
