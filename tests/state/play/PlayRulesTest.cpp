// The rules of a played song, table by table.
#include <gtest/gtest.h>

#include <cmath>

#include "character/Dancer.h"
#include "data/PetExpTable.h"
#include "state/play/PlayRules.h"

namespace {

using namespace play;

TEST(PlayRules, LifeTableByDifficultyLeavesOtherValuesAlone) {
    int32_t t[4] = {9, 9, 9, 9};
    // A difficulty without a table returns false before anything is written, so the caller's array
    // still holds its 9s.
    EXPECT_FALSE(HpTableOf(3, t));
    EXPECT_EQ(t[0], 9);
    ASSERT_TRUE(HpTableOf(0, t));
    // One comparison covers two entries: t[0] = 6 and t[3] = -50 make 6000 - 50 = 5950.
    EXPECT_EQ(t[0] * 1000 + t[3], 6 * 1000 - 50);
    ASSERT_TRUE(HpTableOf(2, t));
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[2], -5);
}

// Level values outside the table read its nearest end: -5 gives the same row as 100, and 99999 the
// same as 1200. Sub-mode 3 ignores both the level value and the pet, so 50 stays 50 although pet
// 1000002 at level 0 carries a factor of 0.95.
TEST(PlayRules, GaugeThresholdsTruncateSinglePrecisionProducts) {
    const struct {
        int32_t pet, petLevel, levelValue;
        uint8_t subMode;
        GaugeThresholds want;
    } cases[] = {
        {0, 0, 100, 0, {60, 92, 160}},
        {1000002, 0, 100, 0, {57, 87, 152}},    // 60 x 0.95 gives 57
        {1000008, 40, 800, 0, {251, 386, 672}}, // 300 x 0.84 gives 251
        {1000002, 55, 800, 0, {300, 460, 800}}, // level 55: no factor
        {0, 0, 1200, 0, {420, 644, 1120}},
        {0, 0, 99999, 0, {420, 644, 1120}},
        {0, 0, -5, 0, {60, 92, 160}},
        {1000002, 0, 900, 3, {50, 150, 250}},
    };
    for (const auto& c : cases) {
        // The products are cut, not rounded. In single precision 300 x 0.84 lands just under 252
        // and becomes 251, while 800 x 0.84 comes out as a full 672. Doing the sum in double
        // precision or adding a rounding step can shift such thresholds by one.
        const GaugeThresholds g =
            GaugeThresholdsOf(c.levelValue, PetGaugeFactor(c.pet, c.petLevel), c.subMode);
        EXPECT_EQ(g.level1, c.want.level1) << c.pet << " " << c.levelValue;
        EXPECT_EQ(g.level2, c.want.level2) << c.pet << " " << c.levelValue;
        EXPECT_EQ(g.max, c.want.max) << c.pet << " " << c.levelValue;
    }
}

// The chance goes up in steps of pet level: 5 at level 4, 7 at level 5, 25 at level 54. From level
// 55 on, and for other pets or none, the answer is -1, which means no blocking and is distinct
// from a chance of 0.
TEST(PlayRules, OnlyTwoPetsBlockItemsAndOnlyUpToLevelFiftyFour) {
    const struct {
        int32_t pet;
        uint32_t level;
        int32_t chance;
    } cases[] = {
        {1000004, 0, 5},   {1000005, 4, 5},   {1000004, 5, 7},  {1000005, 54, 25},
        {1000004, 55, -1}, {1000005, 255, -1}, {1000002, 10, -1}, {0, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockChance(c.pet, c.level), c.chance) << c.pet << " level " << c.level;
    }
}

TEST(PlayRules, MeasureLengthAndVoiceTimesNeverDivideByZeroOrHang) {
    EXPECT_EQ(MeasureMs(20, 4, 10), 500u);
    EXPECT_EQ(MeasureMs(20, 0, 10), 0u);
    EXPECT_EQ(MeasureMs(20, 4, 0), 0u);
    uint32_t seq = 0;
    // The running value travels through the void pointer, so the lambda captures nothing and can
    // pass as a plain function. Each call adds 917504, which makes the draws repeatable, and seq
    // carries on from one call to the next.
    auto next = [](void* p) { return (*static_cast<uint32_t*>(p) += 7u << 17); };
    // The drawn second must lie strictly between the two limits. Between 20 and 21 there is none,
    // so the result is 0 instead of an endless search; a length of 0 ends the same way.
    EXPECT_EQ(DrawVoiceSecond(21, 20, next, &seq), 0u);
    EXPECT_EQ(DrawVoiceSecond(0, 20, next, &seq), 0u);
    // Between 20 and 22 only 21 is left, so the result is the same whatever the generator yields.
    const uint32_t drawn = DrawVoiceSecond(22, 20, next, &seq);
    EXPECT_EQ(drawn, 21u);
    EXPECT_GT(DrawVoiceSecond(120, 40, next, &seq), 40u);
}

TEST(PlayRules, StepValuesAndMeasureHits) {
    const struct {
        uint32_t p, c, b, m;
        float value; // of a 4-second group
        bool measureHit;
    } cases[] = {
        {10, 0, 0, 0, 4.0f, true},       {0, 0, 0, 0, 4.0f, true},
        {9, 0, 0, 1, 4.0f * 0.9f, true}, {8, 0, 0, 2, 0.0f, false},
        {4, 0, 1, 0, 0.0f, false},       {5, 0, 0, 0, 4.0f, true},
        {3, 1, 1, 0, 0.0f, false},       {18, 0, 1, 1, 4.0f * 0.9f, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepValue(StepRate(c.p, c.c, c.b, c.m), 4.0f), c.value) << c.p << "/" << c.m;
        EXPECT_EQ(MeasureHit(c.p, c.c, c.b, c.m), c.measureHit) << c.p << "/" << c.b;
    }
}

// The argument is one below the combo reached: 799 gives milestone 8, whose clip is Combo800.
// Codes grow by one per hundred from 99 and stop at 4, so 599 and 999 share a code. Values off
// these marks give kNoCode.
TEST(PlayRules, ComboCodesAndMilestones) {
    const struct {
        uint32_t lastCombo;
        uint16_t code, milestone;
    } cases[] = {{99, 0, kNoCode},     {199, 1, kNoCode}, {599, 4, kNoCode},
                 {999, 4, kNoCode},    {49, kNoCode, 4},  {50, kNoCode, kNoCode},
                 {149, kNoCode, 5},    {799, 4, 8},       {100, kNoCode, kNoCode},
                 {0, kNoCode, kNoCode}};
    for (const auto& c : cases) {
        EXPECT_EQ(ComboCode(c.lastCombo), c.code) << c.lastCombo;
        EXPECT_EQ(ComboMilestone(c.lastCombo), c.milestone) << c.lastCombo;
    }
    EXPECT_STREQ(MilestoneAnimation(8), "PlayingExp\\Combo800.an");
    EXPECT_EQ(MilestoneAnimation(9), nullptr);
}

// The number of players picks between lists within a scene: scene 3 has list 10 for one player and
// 11 for four, scene 0 has 6 and 1. Scene 26 with seven players falls to list 0.
TEST(PlayRules, CameraListsByScene) {
    const struct {
        uint32_t scene, players, list;
    } cases[] = {{3, 1, 10},  {3, 4, 11},  {10, 6, 25}, {12, 2, 26}, {13, 5, 27}, {11, 2, 1},
                 {14, 3, 28}, {25, 6, 51}, {0, 1, 6},   {0, 3, 1},   {26, 7, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CameraListOf(c.scene, c.players), c.list) << c.scene << "/" << c.players;
    }
}

TEST(PlayRules, StagePointsAndTeamSlots) {
    // Both start at 7, a value no point below uses, so a call that returned true without writing
    // would show.
    float x = 7, z = 7;
    ASSERT_TRUE(PlacementPoint(0, 6, 5, &x, &z));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 50.0f);
    ASSERT_TRUE(PlacementPoint(9, 2, 1, &x, &z)); // an unknown option word reads table 0
    EXPECT_EQ(x, -50.0f);
    ASSERT_TRUE(PlacementPoint(2, 6, 5, &x, &z));
    EXPECT_EQ(x, 45.0f);
    EXPECT_EQ(z, -25.0f);
    // The place must be below the number of players: place 3 of 3 is refused, and so is place 0 of
    // none.
    EXPECT_FALSE(PlacementPoint(1, 3, 3, &x, &z));
    EXPECT_FALSE(PlacementPoint(1, 0, 0, &x, &z));
    ASSERT_TRUE(TeamSlotPoint(2, 1, 2, &x, &z));
    EXPECT_EQ(x, 90.0f);
    EXPECT_FALSE(TeamSlotPoint(2, 2, 0, &x, &z));
    EXPECT_FALSE(TeamSlotPoint(3, 0, 2, &x, &z));
    EXPECT_EQ(TeamSlotCount(2), 2u);
}

// ComputeBoard gives each player a row, with row 0 at the top, and leaves places beyond the player
// count at kNoIndex. The same input is changed step by step below, so each part builds on the
// scores and teams set before it.
TEST(PlayRules, ScoreboardRanksRowsAndTeams) {
    BoardInput in;
    in.players = 3;
    in.scores[0] = 500;
    in.scores[1] = 900;
    in.scores[2] = 500;
    BoardRows r = ComputeBoard(in);
    EXPECT_EQ(r.rows[0], 1); // ties rank by display index
    EXPECT_EQ(r.rows[1], 0);
    EXPECT_EQ(r.rows[2], 2);
    EXPECT_EQ(r.rows[3], kNoIndex);

    // Two teams of two: the better leader takes row 0, its mate row 1.
    in.players = 4;
    in.teamRoom = 1;
    uint8_t teams[6] = {1, 2, 1, 2};
    std::copy(teams, teams + 6, in.teams);
    in.scores[3] = 100;
    in.spots[0] = 0;
    in.spots[1] = 1;
    r = ComputeBoard(in);
    // Player 1 leads with 900, so team 2 takes rows 0 and 1 and its mate with 100 stands above
    // both 500s. The teams' sums are equal at 1000, so the sums alone could not give this order.
    // Standings count from 0 by spot.
    EXPECT_EQ(r.rows[1], 0);
    EXPECT_EQ(r.rows[3], 1);
    EXPECT_EQ(r.rows[0], 2);
    EXPECT_EQ(r.rows[2], 3);
    EXPECT_EQ(r.standing[0], 1);
    EXPECT_EQ(r.standing[1], 0);

    // Layout 3 with a spot empty falls back to layout 1.
    in.teamRoom = 3;
    in.spots[2] = kNoIndex;
    r = ComputeBoard(in);
    EXPECT_EQ(r.teamRoom, 1);
    EXPECT_EQ(r.rows[1], 0);

    // Three teams of two.
    in.players = 6;
    uint8_t three[6] = {1, 2, 3, 1, 2, 3};
    std::copy(three, three + 6, in.teams);
    uint32_t scores[6] = {10, 30, 20, 1, 2, 3};
    std::copy(scores, scores + 6, in.scores);
    in.spots[0] = 0;
    in.spots[1] = 1;
    in.spots[2] = 2;
    r = ComputeBoard(in);
    EXPECT_EQ(r.teamRoom, 3);
    // The leaders' 30, 20 and 10 order the teams 2, 3, 1. Players 1 and 4 take rows 0 and 1,
    // players 2 and 5 rows 2 and 3, players 0 and 3 rows 4 and 5.
    const uint8_t want[6] = {4, 0, 2, 5, 1, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.rows[i], want[i]) << i;
    }
}

// The input is carried from check to check, so each change is judged together with the fields set
// earlier. Level 3 turns on a combo of 50, level 79 on a rate of exactly 100 at speed 7.
TEST(PlayRules, LevelMissions) {
    MissionInput in;
    in.songLevel = 3;
    in.maxCombo = 49;
    in.level = 3;
    EXPECT_FALSE(LevelMissionDone(in));
    in.maxCombo = 50;
    EXPECT_TRUE(LevelMissionDone(in));
    in.level = 2;
    in.maxCombo = 0;
    EXPECT_TRUE(LevelMissionDone(in));
    in.level = 79;
    in.songLevel = 9;
    in.speed = 7;
    in.rate = 99.9f;
    EXPECT_FALSE(LevelMissionDone(in));
    in.rate = 100.0f;
    EXPECT_TRUE(LevelMissionDone(in));
    in.level = 9;
    in.bagCount = 3;
    EXPECT_FALSE(LevelMissionDone(in));
    in.level = 99;
    EXPECT_TRUE(LevelMissionDone(in));
}

// Pictures run from 0 for a full rate to 20 for none. Without couples the upper half wins, so rank
// 2 of 4 wins and rank 3 does not; with couples the number of couples is halved instead, and of
// two only the first wins.
TEST(PlayRules, ResultGradesAndWins) {
    EXPECT_EQ(GradePicture(100.0f), 0);
    EXPECT_EQ(GradePicture(95.4545f), 1);
    EXPECT_EQ(GradePicture(0.0f), 20);
    EXPECT_EQ(GradePicture(10.0f), 19);
    EXPECT_TRUE(RowWon(1, 1, 0, false));
    EXPECT_TRUE(RowWon(2, 4, 0, false));
    EXPECT_FALSE(RowWon(3, 4, 0, false));
    EXPECT_FALSE(RowWon(255, 1, 0, false));
    EXPECT_TRUE(RowWon(1, 4, 2, true));
    EXPECT_FALSE(RowWon(2, 4, 2, true));
    EXPECT_TRUE(RowWon(1, 2, 1, true)); // one couple alone, as one player alone
}

// A milestone is told only on the call that passes its mark: going from 9 to 10 tells the first,
// going on to 11 tells nothing. With hp at -150 the mark at 20 stays untold, but the misses are
// still counted.
TEST(PlayRules, DancerMissMilestonesRatesAndLevels) {
    CDancer d(1, nullptr);
    d.hp = 1000;
    d.missCount = 9;
    EXPECT_EQ(d.AddMisses(1), 0);
    EXPECT_EQ(d.AddMisses(1), CDancer::kNoMilestone);
    d.missCount = 5;
    EXPECT_EQ(d.AddMisses(20), 0); // both marks passed: the first is told
    d.missCount = 99;
    EXPECT_EQ(d.AddMisses(1), 3);
    EXPECT_EQ(d.AddMisses(1), CDancer::kNoMilestone);
    d.hp = -150;
    d.missCount = 19;
    EXPECT_EQ(d.AddMisses(1), CDancer::kNoMilestone);
    EXPECT_EQ(d.missCount, 20u);

    d.perfectCount = 2100;
    d.coolCount = 0;
    d.badCount = 50;
    d.missCount = 50;
    // 2100 of 2200 steps are perfect or cool, which is 95.4545 percent. With the same steps all
    // cool, the perfect rate alone is 0.
    EXPECT_NEAR(d.GetPerfectCoolRate(), 95.4545f, 0.001f);
    d.coolCount = 2100;
    d.perfectCount = 0;
    EXPECT_EQ(d.GetPerfectRate(), 0.0f);

    d.gaugeLevel1 = 1;
    d.gaugeLevel2 = 2;
    d.gaugeMax = 3;
    EXPECT_EQ(d.GetLevelValue(2), 3);
    EXPECT_EQ(d.GetLevelValue(3), 0);
    EXPECT_EQ(d.GetLevelValue(-1), 0);
}

// Experience is shown as a share of the table's value for the level, in whole percent. Levels 0,
// 50 and -1 have no share and give 0 without reading outside the table.
TEST(PlayRules, PetExperiencePercent) {
    EXPECT_EQ(PetExpTable[49], 2220);
    EXPECT_EQ(PetExpPercent(15, 1), 50);
    EXPECT_EQ(PetExpPercent(100, 0), 0);
    EXPECT_EQ(PetExpPercent(100, 50), 0);
    EXPECT_EQ(PetExpPercent(100, -1), 0);
}

} // namespace

namespace {

// The tilt view's dial: 53, 76 and 51 degrees over the three ranges, 0 past the top; the
// sixteen pictures by fifths of each range; ranges of no width never divide by zero.
TEST(PlayRules, LeanDialAngleAndPicture) {
    const struct {
        int32_t v, t1, t2, t3, angle, picture;
    } cases[] = {
        {0, 100, 200, 300, 0, 0},      {50, 100, 200, 300, 26, 3},
        {100, 100, 200, 300, 53, 6},   {150, 100, 200, 300, 91, 8},
        {200, 100, 200, 300, 129, 11}, {250, 100, 200, 300, 154, 13},
        {300, 100, 200, 300, 180, 15}, {301, 100, 200, 300, 0, 15},
        {0, 0, 0, 0, 129, 0},          {5, 0, 0, 0, 0, 15},
        {150, 100, 100, 300, 141, 12},
    };
    // For 150 with marks 100, 200 and 300 the angle is 53 + 76 x 50 / 100 = 91, and two whole
    // fifths past picture 6 make 8. In the last row the middle range has no width, so 150 falls in
    // the third: 129 + 51 x 50 / 200, cut to 141.
    for (const auto& c : cases) {
        const play::LeanDial d = play::LeanDialAt(c.v, c.t1, c.t2, c.t3);
        EXPECT_EQ(d.angle, c.angle) << c.v << " " << c.t1 << " " << c.t2 << " " << c.t3;
        EXPECT_EQ(d.picture, c.picture) << c.v << " " << c.t1 << " " << c.t2 << " " << c.t3;
    }
}

} // namespace
