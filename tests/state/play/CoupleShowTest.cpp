// The lover test's show spot in a room of six: the couples shown one after the other.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "state/play/StateGameplay.h"
#include "tests/support/PlayHarness.h"

namespace {

using test::PlayHarness;

struct Stand {
    D3DXVECTOR3 at;
    float facing;
};

// Three couples, each team holding a couple item (3037) whose pose moves nobody: each
// couple in turn, the back-row ones after a turn out of sight too, stands on the one spot
// in the middle of the stage (x 20 for the man, -20 for the woman, y and z 0, facing 0)
// while the other four wait out of sight.
TEST(CoupleShow, EachCoupleInTurnStandsOnTheShowSpot) {
    PlayHarness h(6);
    h.room.mode = 2;
    const uint8_t teams[6] = {3, 3, 1, 1, 2, 2};
    const uint8_t sexes[6] = {1, 0, 0, 1, 1, 0};
    for (int p = 0; p < 6; ++p) {
        h.players[p].team = teams[p];
        h.players[p].sex = sexes[p];
        h.room.placeBytesA[p] = teams[p];
    }
    CMsg items;
    items.ID(3037) << uint32_t{7} << uint32_t{7} << uint32_t{7};
    h.net->incoming.push_back(items);

    std::map<uint8_t, std::vector<Stand>> shown; // by couple, the six slots as it stood
    ASSERT_TRUE(h.RunUntil(
        [&] {
            h.normalTimer->now = h.localTime->time;
            const CStateGameplay* play = h.Play();
            if (play == nullptr) {
                return false;
            }
            if (play->testStep == 3 && shown.count(play->testCouple) == 0) {
                std::vector<Stand>& slots = shown[play->testCouple];
                for (const CDancer* d : play->dancers) {
                    slots.push_back(d != nullptr ? Stand{d->stagePosition, d->GetFacing()}
                                                 : Stand{{9, 9, 9}, 9});
                }
            }
            return play->resultsDialog != nullptr;
        },
        8000));
    const CStateGameplay* play = h.Play();
    EXPECT_EQ(h.room.roomValues3037[2], 7u);
    ASSERT_EQ(int(play->coupleCount), 3);
    for (uint8_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(testing::Message() << "couple " << int(c));
        ASSERT_EQ(shown.count(c), 1u);
        for (int j = 0; j < 6; ++j) {
            const bool inCouple = play->couples[c][0] == j || play->couples[c][1] == j;
            const D3DXVECTOR3 want = !inCouple          ? D3DXVECTOR3{0, -500, -1500}
                                     : sexes[j] != 0 ? D3DXVECTOR3{20, 0, 0}
                                                       : D3DXVECTOR3{-20, 0, 0};
            const Stand& s = shown[c][j];
            EXPECT_FLOAT_EQ(s.at.x, want.x) << "slot " << j;
            EXPECT_FLOAT_EQ(s.at.y, want.y) << "slot " << j;
            EXPECT_FLOAT_EQ(s.at.z, want.z) << "slot " << j;
            if (inCouple) {
                EXPECT_FLOAT_EQ(s.facing, 0) << "slot " << j;
            }
        }
    }
}

} // namespace
