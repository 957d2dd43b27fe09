/*
 * Runs CHiResTimer on a hand-moved clock, so each expected time is exact. The fixture installs the
 * fake before a test body builds its timer and uninstalls it afterwards. Tests then move the
 * counter and the tick count by chosen amounts and check which of the two GetTime follows, in
 * seconds.
 */
#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "system/HiResTimer.h"

namespace {

// Counter at 1 MHz and tick count, both moved by hand.
class FakeClock : public plat::IClockSource {
public:
    uint64_t Counter() override {
        ++counterReads;
        return counter;
    }
    uint64_t Frequency() override { return frequency; }
    uint32_t TickCount() override {
        ++tickReads;
        return tick;
    }
    uint32_t MilliTime() override { return tick; }
    void Sleep(uint32_t) override {}

    void Advance(double counterMs, uint32_t tickMs) {
        // The factor 1000 fits the default 1 MHz frequency: 1000.5 ms adds 1000500 counts, with no
        // fraction lost.
        counter += static_cast<uint64_t>(counterMs * 1000.0);
        tick += tickMs;
    }

    uint64_t counter = 5000000;
    uint64_t frequency = 1000000;
    uint32_t tick = 70000;
    int counterReads = 0;
    int tickReads = 0;
};

class HiResTimerTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClockSource(&m_clock); }
    // The fake dies with the fixture, so the global source must not keep pointing at it.
    void TearDown() override { plat::SetClockSource(nullptr); }
    FakeClock m_clock;
};

TEST_F(HiResTimerTest, SingletonPointerFollowsTheObject) {
    {
        CHiResTimer timer;
        EXPECT_EQ(g_pHiResTimer, &timer);
    }
    EXPECT_EQ(g_pHiResTimer, nullptr);
}

TEST_F(HiResTimerTest, AgreeingClocksGiveCounterTime) {
    struct Case {
        double counterMs;
        uint32_t tickMs;
    };
    // Within 20 ms either way the counter is trusted.
    const Case cases[] = {{250.0, 250}, {250.0, 270}, {250.0, 230}, {1000.5, 1015}};
    for (const Case& c : cases) {
        // The clock is not rewound between cases; a new timer takes its base from wherever the
        // clock stands.
        CHiResTimer timer;
        m_clock.Advance(c.counterMs, c.tickMs);
        EXPECT_DOUBLE_EQ(timer.GetTime(), c.counterMs / 1000.0) << c.counterMs << " " << c.tickMs;
    }
}

TEST_F(HiResTimerTest, JumpingCounterFallsBackToTickTimeAndStaysConsistent) {
    struct Case {
        double counterMs;
        uint32_t tickMs;
    };
    // Counter 100 ms ahead, 21 ms ahead (just past the limit), and 100 ms behind.
    const Case cases[] = {{350.0, 250}, {250.0, 229}, {250.0, 350}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counterMs);
        CHiResTimer timer;
        m_clock.Advance(c.counterMs, c.tickMs);
        EXPECT_DOUBLE_EQ(timer.GetTime(), c.tickMs / 1000.0);
        // Re-based: the counter now agrees with the tick count and is trusted again.
        m_clock.Advance(100.5, 100);
        // The half millisecond tells the clocks apart: after the first case the counter gives
        // 350.5 ms, ticks alone 350.
        EXPECT_DOUBLE_EQ(timer.GetTime(), (c.tickMs + 100.5) / 1000.0);
        m_clock.Advance(40.0, 40);
        EXPECT_DOUBLE_EQ(timer.GetTime(), (c.tickMs + 140.5) / 1000.0);
    }
}

TEST_F(HiResTimerTest, TickCountWrapIsAnUnsignedDifference) {
    m_clock.tick = 0xFFFFFF00u;
    CHiResTimer timer;
    // The tick count wraps to 0x100, yet 0x100 - 0xFFFFFF00 is 0x200 in 32 bits, the same 512 ms
    // as the counter.
    m_clock.Advance(512.0, 0x200);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.512);
}

TEST_F(HiResTimerTest, ResetRestartsFromNow) {
    CHiResTimer timer;
    m_clock.Advance(5000.0, 5000);
    timer.Reset();
    m_clock.Advance(10.0, 10);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.010);
}

TEST_F(HiResTimerTest, WithoutCounterResetDoesNothing) {
    // Must be set before the timer is built, since the constructor is what is being checked.
    m_clock.frequency = 0;
    int64_t frequency = -1;
    EXPECT_FALSE(plat::QueryPerformanceFrequency(&frequency));
    CHiResTimer timer;
    EXPECT_EQ(m_clock.counterReads, 0);
    EXPECT_EQ(m_clock.tickReads, 0);
}

} // namespace
