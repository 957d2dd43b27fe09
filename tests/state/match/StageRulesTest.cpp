// The stage run's arithmetic: score, the opponent's progress, the tug-of-war bar, the
// stage's places and out spots, and the winners.
#include <gtest/gtest.h>

#include "state/match/StageRules.h"

namespace {

TEST(StageRules, ScoreAndOpponentProgress) {
    EXPECT_EQ(stage::StageScore(10, 10, 0, 0, 0), 680);
    EXPECT_EQ(stage::StageScore(0, 0, 0, 0, 10), 0); // not -100
    EXPECT_EQ(stage::StageScore(3, 1, 2, 1, 1), 54 + 50 + 80 + 20 - 10);
    EXPECT_EQ(stage::StageScore(UINT32_MAX, UINT32_MAX, 0, 0, 0), INT32_MAX);

    EXPECT_EQ(stage::OpponentProgress(10000, 250, 500), 5000);
    EXPECT_EQ(stage::OpponentProgress(10000, 1, 3), 3333); // truncated
    EXPECT_EQ(stage::OpponentProgress(10000, 250, 0), 0);  // a chart without notes
    EXPECT_EQ(stage::OpponentProgress(10000, 900, 500), 10000); // never past the target
    EXPECT_EQ(stage::OpponentProgress(-50, 5, 10), -25);
}

TEST(StageRules, TugOfWar) {
    struct Case {
        int32_t target, score, progress;
        uint32_t notes;
        bool dead;
        bool opponentBar;
        int32_t rangeMax, position, percent;
    };
    // 500 notes: g = 68 x 500 - 10000 = 24000.
    const Case cases[] = {
        {10000, 5000, 5000, 500, false, false, 96000, 48000, 50}, // level: the middle
        {10000, 5000, 5000, 500, true, true, 1, 0, 0},            // own HP at -150
        {10000, 3000, 5000, 500, false, true, 20000, 8000, 40},   // behind the opponent
        {10000, 1000, 0, 1000, false, false, 4 * 58000, 117000, 50},
        {10000, 999999, 0, 1000, false, false, 4 * 58000, 4 * 58000, 100}, // far ahead
        {0, 0, 0, 500, false, false, 4 * 34000, 68000, 0},        // T + S = 0
        {40000, 10, 5, 500, false, false, 1, 0, 50},              // 4g <= 0: no range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.score << " " << c.progress);
        const stage::TugOfWar tug = stage::StageTug(c.target, c.score, c.progress, c.notes, c.dead);
        EXPECT_EQ(tug.opponentBar, c.opponentBar);
        EXPECT_EQ(tug.rangeMax, c.rangeMax);
        EXPECT_EQ(tug.position, c.position);
        EXPECT_EQ(tug.percent, c.percent);
    }
    EXPECT_EQ(stage::MarkerX(100, 200, 10, 50), 195);
    EXPECT_EQ(stage::MarkerX(100, 200, 10, 0), 95);
}

TEST(StageRules, PlacesOutSpotsAndWinners) {
    float p[3] = {};
    ASSERT_TRUE(stage::StagePosition(5, 0, p));
    EXPECT_EQ(p[0], 0.0f);
    ASSERT_TRUE(stage::StagePosition(6, 5, p));
    EXPECT_EQ(p[2], 50.0f);
    EXPECT_FALSE(stage::StagePosition(3, 3, p));
    EXPECT_FALSE(stage::StagePosition(7, 0, p));
    EXPECT_FALSE(stage::StagePosition(0, 0, p));
    ASSERT_TRUE(stage::OutSpotPosition(4, p));
    EXPECT_EQ(p[0], 160.0f);
    EXPECT_FALSE(stage::OutSpotPosition(5, p));

    // Taken from the back: spot 0 first, then 1.
    EXPECT_EQ(stage::FreeOutSpots(4), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_TRUE(stage::FreeOutSpots(1).empty()); // not 2^32 entries
    EXPECT_TRUE(stage::FreeOutSpots(0).empty());

    EXPECT_EQ(stage::StageWinners({999, 100, 50}, 80), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(stage::StageWinners({0, 10, 50}, 80), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(stage::StageWinners({}, 80).empty());
}

} // namespace
