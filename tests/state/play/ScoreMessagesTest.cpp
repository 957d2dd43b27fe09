// The score report's four forms byte for byte, and the running score read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state/play/ScoreFollow.h"
#include "state/play/ScoreReport.h"

namespace {

using namespace play;
using Bytes = std::vector<uint8_t>;

// Compares score reports with hand-built bodies, then checks the reader of the running score and
// the comparison of a reported group with the local step. Expected bodies are assembled from
// 32-bit values, lowest byte first, so a change in field order, width or byte order fails the
// comparison. The reader is tested on messages from PlaceScoreMsg, whole, cut short and with
// values it must refuse.
void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

TEST(ScoreReport, FourFormsByteForByte) {
    const StepCounts c{1, 2, 3, 4};
    Bytes counts;
    for (uint32_t v : {1u, 2u, 3u, 4u}) {
        U32(counts, v);
    }
    // The four counts sit between head and tail in each form. The head is taken by value, so the
    // same step bytes can be joined again with another tail.
    const auto join = [&](Bytes head, const Bytes& tail) {
        head.insert(head.end(), counts.begin(), counts.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };

    Bytes step;
    U32(step, 7);
    U32(step, 0x40400000); // 3.0f
    Bytes stepTail;
    U32(stepTail, 55);
    U32(stepTail, static_cast<uint32_t>(-20));
    CMsg m = StepReport(7, 3.0f, c, 55, -20);
    EXPECT_EQ(m.GetID(), 4014);
    EXPECT_EQ(m.Body(), join(step, stepTail));

    // Nine grades: three bytes, the first grade in the low bits.
    Bytes showTail;
    U32(showTail, 55);
    U32(showTail, 300);
    U32(showTail, 9);
    // Each grade takes two bits. The first four, 0, 1, 2, 3, give 0 + 4 + 32 + 192 = 0xE4; the
    // next four, 3, 2, 1, 0, give 3 + 8 + 16 = 0x1B; the ninth alone gives 0x02.
    showTail.insert(showTail.end(), {0xE4, 0x1B, 0x02});
    m = ShowTimeStepReport(7, 3.0f, c, 55, 300, {0, 1, 2, 3, 3, 2, 1, 0, 2});
    EXPECT_EQ(m.Body(), join(step, showTail));
    Bytes emptyTail;
    U32(emptyTail, 55);
    U32(emptyTail, 300);
    U32(emptyTail, 0);
    EXPECT_EQ(ShowTimeStepReport(7, 3.0f, c, 55, 300, {}).Body(), join(step, emptyTail));

    Bytes measure;
    U32(measure, 12);
    U32(measure, 1);
    Bytes measureTail;
    U32(measureTail, 8);
    U32(measureTail, 150);
    measureTail.push_back(5);
    EXPECT_EQ(MeasureReport(12, true, c, 8, 150, 5).Body(), join(measure, measureTail));

    Bytes death;
    U32(death, 40);
    U32(death, 0);
    Bytes deathTail;
    U32(deathTail, 55);
    U32(deathTail, static_cast<uint32_t>(-150));
    EXPECT_EQ(DeathReport(40, c, 55, false).Body(), join(death, deathTail));
    // This appends to the tail already built: with the flag set, the body is the same bytes plus
    // four zero bytes.
    U32(deathTail, 0);
    EXPECT_EQ(DeathReport(40, c, 55, true).Body(), join(death, deathTail));
}

TEST(ScoreFollow, ReadsEachLayoutAndDropsHostileOnes) {
    PlaceScore s;
    s.place = 3;
    s.group = 9;
    s.length = 2.5f;
    s.score = 12345;
    s.life = -40;
    s.counts[0] = 1;
    s.counts[1] = 2;
    s.counts[2] = 3;
    s.misses = 4;
    s.bonus = 77;
    s.grade = 5;
    const struct {
        bool showTime;
        uint8_t subMode;
        // The plain layout is 33 bytes. Show time adds a four-byte bonus, making 37, but sub-mode
        // 3 takes a one-byte grade instead, making 34 whether or not show time is on.
        size_t size;
    } layouts[] = {{false, 0, 33}, {true, 0, 37}, {true, 3, 34}, {false, 3, 34}};
    for (const auto& l : layouts) {
        CMsg msg = PlaceScoreMsg(s, l.showTime, l.subMode);
        ASSERT_EQ(msg.Body().size(), l.size);
        PlaceScore got;
        ASSERT_TRUE(ReadPlaceScore(msg, l.showTime, l.subMode, &got));
        EXPECT_EQ(got.score, 12345u);
        EXPECT_EQ(got.length, 2.5f);
        EXPECT_EQ(got.bonus, l.showTime && l.subMode != 3 ? 77u : 0u);
        EXPECT_EQ(got.grade, l.subMode == 3 ? 5 : 0);
        // Every cut is dropped and leaves the output alone.
        for (size_t cut = 0; cut < l.size; ++cut) {
            std::vector<uint8_t> body(msg.Body().begin(), msg.Body().begin() + cut);
            CMsg shortMsg;
            shortMsg.ID(4015).SetBody(body);
            PlaceScore untouched;
            // A score of 1 differs from the 12345 in the message, so a reader that stored fields
            // before finding the body too short would be caught.
            untouched.score = 1;
            EXPECT_FALSE(ReadPlaceScore(shortMsg, l.showTime, l.subMode, &untouched)) << cut;
            EXPECT_EQ(untouched.score, 1u);
        }
    }
    PlaceScore bad = s;
    bad.place = 6;
    CMsg msg = PlaceScoreMsg(bad, false, 0);
    EXPECT_FALSE(ReadPlaceScore(msg, false, 0, &bad));
    // The place is made valid again so that the length alone causes the next refusals.
    bad.place = 0;
    bad.length = std::numeric_limits<float>::quiet_NaN();
    msg = PlaceScoreMsg(bad, false, 0);
    EXPECT_FALSE(ReadPlaceScore(msg, false, 0, &bad));
    bad.length = std::numeric_limits<float>::infinity();
    msg = PlaceScoreMsg(bad, false, 0);
    EXPECT_FALSE(ReadPlaceScore(msg, false, 0, &bad));
}

TEST(ScoreFollow, SyncAgainstTheLocalStep) {
    const struct {
        uint32_t group, count, step;
        bool pet;
        Sync want;
    } cases[] = {
        {3, 10, 5, false, Sync::InStep}, {4, 10, 5, false, Sync::Ahead},
        {6, 10, 5, false, Sync::Ahead},  {2, 10, 5, false, Sync::Behind},
        {10, 10, 5, false, Sync::None},  {12, 10, 5, false, Sync::None},
        {9, 10, 2, true, Sync::InStep},  {3, 10, 2, true, Sync::Ahead},
        {0, 10, 5, true, Sync::Behind},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncOf(c.group, c.count, c.step, c.pet), c.want) << c.group << "/" << c.step;
    }
}

} // namespace
