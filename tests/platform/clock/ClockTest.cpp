/*
 * Checks the clock functions against the real clock and against injected sources. SetClockSource
 * replaces the source behind all the functions at once, and null brings the real clock back. The
 * injected sources live on the test's stack, so each test that installs one has to remove it
 * before it returns.
 */
#include <gtest/gtest.h>

#include "platform/clock/Clock.h"

namespace {

// Each reading has its own value, so a function wired to the wrong one shows up. The counter needs
// more than 32 bits and the tick count more than 31, which exposes narrowing or signed handling.
// Sleep adds up the request and does not wait.
class FixedClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 123456789012ull; }
    uint64_t Frequency() override { return 3579545; }
    uint32_t TickCount() override { return 4000000000u; }
    uint32_t MilliTime() override { return 77; }
    void Sleep(uint32_t ms) override { slept += ms; }
    uint32_t slept = 0;
};

TEST(ClockTest, RealClockIsAMonotonicNanosecondCounter) {
    plat::SetClockSource(nullptr);
    int64_t frequency = 0;
    ASSERT_TRUE(plat::QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 1000000000);

    int64_t first = 0, second = 0;
    ASSERT_TRUE(plat::QueryPerformanceCounter(&first));
    const uint32_t tick = plat::GetTickCount();
    const uint32_t milli = plat::timeGetTime();
    ASSERT_TRUE(plat::QueryPerformanceCounter(&second));
    EXPECT_LE(first, second);
    // Both millisecond clocks are the counter in ms, truncated to 32 bits.
    const uint32_t firstMs = static_cast<uint32_t>(first / 1000000);
    const uint32_t secondMs = static_cast<uint32_t>(second / 1000000);
    // Unsigned differences from a common start keep the order across the 32-bit wrap: with firstMs
    // 0xFFFFFFFF, tick 0 and secondMs 1 this compares 1 with 2. A tick earlier than firstMs would
    // give a huge difference and fail.
    EXPECT_LE(tick - firstMs, secondMs - firstMs);
    EXPECT_LE(milli - tick, secondMs - firstMs);
}

TEST(ClockTest, InjectedSourceServesEveryFunctionUntilRemoved) {
    FixedClock fixed;
    plat::SetClockSource(&fixed);
    EXPECT_EQ(&plat::ClockSource(), &fixed);
    int64_t value = 0;
    EXPECT_TRUE(plat::QueryPerformanceCounter(&value));
    EXPECT_EQ(value, 123456789012);
    EXPECT_TRUE(plat::QueryPerformanceFrequency(&value));
    EXPECT_EQ(value, 3579545);
    EXPECT_EQ(plat::GetTickCount(), 4000000000u);
    EXPECT_EQ(plat::timeGetTime(), 77u);
    plat::Sleep(15);
    EXPECT_EQ(fixed.slept, 15u);

    plat::SetClockSource(nullptr);
    EXPECT_NE(&plat::ClockSource(), &fixed);
    EXPECT_TRUE(plat::QueryPerformanceFrequency(&value));
    EXPECT_EQ(value, 1000000000);
}

TEST(ClockTest, NullOutputAndMissingCounterReportFailure) {
    struct NoCounter : FixedClock {
        uint64_t Frequency() override { return 0; }
    } noCounter;
    plat::SetClockSource(&noCounter);
    // Starts at -1 so that the 0 expected below proves the failing call wrote to its output.
    int64_t value = -1;
    EXPECT_FALSE(plat::QueryPerformanceFrequency(&value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(plat::QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(plat::QueryPerformanceFrequency(nullptr));
    plat::SetClockSource(nullptr);
}

} // namespace
