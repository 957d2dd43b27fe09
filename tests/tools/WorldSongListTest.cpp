// The loopback world's own song list: its source lines, its messages and its edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/Netvio.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldSongList.h"

namespace {

// Parses a player's own songs from source lines, then checks the message that lists them, the
// edits that add and remove ids, and the message that carries an edit's result.
TEST(WorldSongList, SourceMessagesAndEdits) {
    world::World w;
    std::string error;
    const char* source = "player name=me\nownsong id=0x1000000\nownsong id=0x1000004\n";
    ASSERT_TRUE(w.Parse(source, error)) << error;
    EXPECT_EQ(w.ownSongs, (std::vector<uint32_t>{0x1000000, 0x1000004}));

    CMsg list = world::OwnSongList(w.ownSongs);
    EXPECT_EQ(list.GetID(), 3020);
    uint32_t count = 0, first = 0, second = 0;
    list >> count >> first >> second;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(second, 0x1000004u);

    // The rows work on one list, so their order matters. 3015 appends an id and gives 0; repeated,
    // it finds the id there and gives 1 with the list unchanged. 3017 removes an id, and gives 1
    // once it is gone.
    const struct {
        uint16_t request;
        uint32_t id;
        int32_t result;
        std::vector<uint32_t> after;
    } edits[] = {
        {3015, 0x1000007, 0, {0x1000000, 0x1000004, 0x1000007}},
        {3015, 0x1000007, 1, {0x1000000, 0x1000004, 0x1000007}},
        {3017, 0x1000000, 0, {0x1000004, 0x1000007}},
        {3017, 0x1000000, 1, {0x1000004, 0x1000007}},
    };
    for (const auto& e : edits) {
        EXPECT_EQ(world::EditOwnSongs(w.ownSongs, e.request, e.id), e.result) << e.request;
        EXPECT_EQ(w.ownSongs, e.after) << e.request;
    }
    CMsg answer = world::SongListResult(3018, 1);
    int32_t result = 0;
    answer >> result;
    EXPECT_EQ(answer.GetID(), 3018);
    EXPECT_EQ(result, 1);
}

} // namespace
