// The tutorial's rules as tables: lesson files and voices, sign frames, the time unit with
// its zero guards, the verdict at four fifths, step lengths after a miss, the clock text.
#include "state/play/TeachingRules.h"

#include <gtest/gtest.h>

namespace {

using namespace teaching;

TEST(TeachingRules, LessonFilesVoicesAndSigns) {
    EXPECT_EQ(SongPath(2), "music\\vktm2.ogg");
    EXPECT_EQ(ChartPath(3), "Music\\vktm3.gn");
    EXPECT_EQ(RoutineName(0), "vktm0.dps");
    EXPECT_EQ(LessonName(1), "vktm1");
    EXPECT_EQ(IntroVoice(0), 100);
    EXPECT_EQ(PassVoice(1), 104);
    EXPECT_EQ(FailVoice(3), 111);
    const uint32_t frames[3][4] = {{0, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}};
    for (int l = 0; l < kLessons; ++l) {
        EXPECT_EQ(SignFrame(l, Sign::Intro), frames[0][l]);
        EXPECT_EQ(SignFrame(l, Sign::Passed), frames[1][l]);
        EXPECT_EQ(SignFrame(l, Sign::Failed), frames[2][l]);
    }
}

TEST(TeachingRules, TimeUnitTruncatesAndGuardsZero) {
    const struct {
        uint32_t length, header, last;
        int unit;
    } rows[] = {
        {20, 4, 10, 500},
        {20, 3, 10, 666}, // truncated
        {20, 0, 10, 0},   // no routine value: no division
        {20, 4, 0, 0},    // no measures
        {0, 4, 10, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(TimeUnit(r.length, r.header, r.last), r.unit) << r.length << " " << r.header
                                                                << " " << r.last;
    }
}

TEST(TeachingRules, PassNeedsMoreThanFourFifths) {
    const struct {
        uint32_t perfect, cool, bad, misses;
        bool passes;
    } rows[] = {
        {17, 0, 3, 0, true},  // 0.85
        {16, 0, 0, 4, false}, // exactly 0.8
        {8, 8, 2, 2, false},
        {10, 7, 0, 3, true},
        {0, 0, 0, 0, false}, // nothing judged
        {1, 0, 0, 0, true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Passes(r.perfect, r.cool, r.bad, r.misses), r.passes)
            << r.perfect << " " << r.cool << " " << r.bad << " " << r.misses;
    }
    EXPECT_EQ(StepAccuracy(0, 0, 0, 0), 1.0f);
    EXPECT_EQ(StepAccuracy(3, 1, 0, 0), 1.0f);
    EXPECT_LT(StepAccuracy(3, 0, 0, 1), 1.0f);
}

TEST(TeachingRules, AMissEarlyLeavesStepTwoItsLengthAndEmptiesTheRest) {
    // By the step that ended: after steps 0 and 1 always; later only after a clean change.
    EXPECT_EQ(StepLength(0, 0.5f, 4.0f), 4.0f);
    EXPECT_EQ(StepLength(1, 0.5f, 4.0f), 4.0f);
    EXPECT_EQ(StepLength(2, 1.0f, 4.0f), 4.0f);
    EXPECT_EQ(StepLength(3, 0.9f, 4.0f), 0.0f);
    EXPECT_EQ(StepLength(7, 0.99f, 4.0f), 0.0f);
}

TEST(TeachingRules, MusicTimeText) {
    EXPECT_EQ(MusicTimeText(83500, 185000), "1 : 23    3 : 05");
    EXPECT_EQ(MusicTimeText(-20, 9000), "0 : 00    0 : 09");
}

} // namespace
