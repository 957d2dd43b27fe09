// The match's play-time displays: an attack applied 2000 ms after it was announced and
// reported 8000 ms later with its hit rate, a self item's 20000 ms, the end of the own
// ShowTime, and the others' ShowTime dances by step.
#include <gtest/gtest.h>

#include "character/Dancer.h"
#include "state/match/StateGameplayMatch.h"
#include "tests/state/match/MatchFixture.h"

namespace {

using test::MatchWorld;
using test::Seated;

// Time moves only when the test adds to w.local().time, so each deadline is probed twice: one
// millisecond early, when nothing may be sent, and exactly on it, when one message must be.
TEST(MatchDisplays, AttackAndSelfItemTimers) {
    struct Case {
        uint32_t notes, hits;
        uint8_t percent;
    };
    // The percentage is hits * 100 / notes, so 7 of 10 gives 70. The first case covers an attack
    // during which no note came: it must report 0 rather than divide by zero.
    for (const Case& c : {Case{0, 0, 0}, Case{10, 7, 70}, Case{3, 3, 100}}) {
        MatchWorld w(3, 1, 5, 0, 0);
        CStateGameplayMatch& s = Seated(w, 3, 1);
        s.m_pendingItem = 4;
        s.m_pendingAttacker = 2;
        s.m_pendingReflected = 1;
        s.m_pendingTime = w.local().time;
        w.local().time += 1999;
        s.StepItemTimers();
        EXPECT_TRUE(w.Sent(4052).empty());
        w.local().time += 1;
        s.StepItemTimers();
        // The repeated call at the same time must send nothing more, so applying the attack has to
        // use up the pending one.
        s.StepItemTimers();
        ASSERT_EQ(w.Sent(4052).size(), 1u);
        EXPECT_EQ(w.Sent(4052)[0].Body(), (std::vector<uint8_t>{2, 1, 4, 1}));
        EXPECT_EQ(s.m_attackItemOf[1], 4);
        s.m_attackNotes = c.notes;
        s.m_attackHits = c.hits;
        // The 8000 ms count from the moment the attack was applied, not from its announcement, so
        // the report comes 10000 ms after m_pendingTime.
        w.local().time += 7999;
        s.StepItemTimers();
        EXPECT_TRUE(w.Sent(4050).empty());
        w.local().time += 1;
        s.StepItemTimers();
        ASSERT_EQ(w.Sent(4050).size(), 1u);
        EXPECT_EQ(w.Sent(4050)[0].Body(), (std::vector<uint8_t>{1, 4, c.percent}));
        EXPECT_EQ(s.m_attackItemOf[1], 0);
    }
    MatchWorld w(2, 0, 5, 0, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    s.m_selfItemOf[0] = 13;
    s.m_selfItemStart = w.local().time;
    w.local().time += 19999;
    s.StepItemTimers();
    EXPECT_TRUE(w.Sent(4050).empty());
    w.local().time += 1;
    s.StepItemTimers();
    ASSERT_EQ(w.Sent(4050).size(), 1u);
    // A self item ends with the same message as an attack, but with 0 in the byte that carries the
    // hit rate there.
    EXPECT_EQ(w.Sent(4050)[0].Body(), (std::vector<uint8_t>{0, 13, 0}));
    EXPECT_EQ(s.m_selfItemOf[0], 0);
    EXPECT_EQ(s.m_selfItemStart, 0u);
}

TEST(MatchDisplays, OwnShowTimeRunsDownAndEnds) {
    MatchWorld w(2, 0, 0, 1, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    CDancer& me = *s.m_pMyDancer;
    me.gaugeLevel1 = 60;
    me.gaugeLevel2 = 92;
    me.gaugeMax = 160;
    me.gauge = 100;
    s.m_showTimeActive = 1;
    s.m_showTimeStart = w.local().time;
    s.m_showTimeLength = 8000;
    s.m_gaugeLevel = 0;
    // The gauge is drawn as this remainder plus the unspent share of the level's value. With half
    // of the 8000 ms gone, half the value is still shown: a value of 60 would give 40 + 30 = 70.
    s.m_gaugeAfterPay = 100 - me.GetLevelValue(0);
    w.local().time += 4000;
    s.StepGaugeDisplay();
    EXPECT_EQ(me.gauge, s.m_gaugeAfterPay + me.GetLevelValue(0) / 2);
    EXPECT_EQ(s.m_endingCueDone, 0);
    w.local().time += 1000; // 3000 left
    s.StepGaugeDisplay();
    EXPECT_EQ(s.m_endingCueDone, 1);
    EXPECT_EQ(s.m_finalCueDone, 0);
    w.local().time += 2300; // 700 left
    s.StepGaugeDisplay();
    EXPECT_EQ(s.m_finalCueDone, 1);
    // Copied before the last step, because ending the ShowTime resets m_gaugeAfterPay to 0 while
    // the gauge itself must stay at the remainder.
    const int32_t after = s.m_gaugeAfterPay;
    w.local().time += 700;
    s.StepGaugeDisplay();
    EXPECT_EQ(s.m_showTimeActive, 0u);
    EXPECT_EQ(s.m_gaugeLevel, 255);
    EXPECT_EQ(s.m_gaugeAfterPay, 0);
    EXPECT_EQ(me.gauge, after);
}

TEST(MatchDisplays, OthersShowTimeDancesByStep) {
    MatchWorld w(3, 0, 0, 1, 0);
    CStateGameplayMatch& s = Seated(w, 3, 0);
    s.m_remoteShowTimeLevel[2] = 1;
    s.m_remoteShowTimeFirst[2] = 3;
    s.m_remoteShowTimeEnd[2] = 5;
    s.m_remoteShowTimeLength[2] = 12000;
    struct Step {
        int32_t step;
        uint32_t dancing;
    };
    // The steps run in ascending order on one state. The end step is exclusive: first 3 and end 5
    // dance on 3 and 4 only, and afterwards the level is back at 255, meaning none.
    for (const Step& st : {Step{2, 0}, Step{3, 1}, Step{4, 1}, Step{5, 0}, Step{6, 0}}) {
        s.m_stepIndex = st.step;
        s.StepRemoteShowTimes();
        EXPECT_EQ(s.m_remoteShowTimeDancing[2], st.dancing) << st.step;
    }
    EXPECT_EQ(s.m_remoteShowTimeLevel[2], 255);
    EXPECT_EQ(s.m_remoteShowTimeDancing[1], 0u);
}

// The last dancer takes the index of one who left (3007): the ShowTime the server announced
// for it (4047) starts and ends with it, whether it left before the dance or during it.
TEST(MatchDisplays, ARenumberedDancerKeepsItsShowTime) {
    for (int n : {3, 6}) {
        for (int32_t leaveAt : {0, 3}) {
            SCOPED_TRACE(testing::Message() << n << " dancers, leaving at step " << leaveAt);
            MatchWorld w(n, 0, 0, 1, 0);
            CStateGameplayMatch& s = Seated(w, n, 0);
            s.m_roundPhase = 5;
            const auto last = static_cast<uint8_t>(n - 1);
            // The pointer identifies the dancer throughout, since its index changes from n - 1 to
            // 1 when dancer 1 leaves.
            CDancer* moved = s.m_dancers[last];
            CMsg showTime;
            showTime.ID(4047) << int32_t{0} << last << uint8_t{2} << uint8_t{3} << uint8_t{1};
            s.OnNetMessage(showTime);
            for (int32_t step = 0; step < 7; ++step) {
                // The departure is handled before the step is evaluated. Leaving at 0 moves a
                // ShowTime still waiting to start; leaving at 3 moves one already running, which
                // must neither break off nor outlast step 4.
                if (step == leaveAt) {
                    CMsg left;
                    left.ID(3007) << uint8_t{1};
                    s.OnNetMessage(left);
                    ASSERT_EQ(s.m_dancers[1], moved);
                }
                s.m_stepIndex = step;
                s.StepRemoteShowTimes();
                EXPECT_EQ(moved->IsStarRunning(), step >= 2 && step < 5) << "step " << step;
            }
        }
    }
}

} // namespace
