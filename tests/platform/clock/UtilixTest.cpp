/*
 * Drives the network time synchroniser and the per-frame clock with a millisecond clock that the
 * tests set by hand. A normal timer offers a local time stamp to send, is told when it has gone
 * out, and turns the server's reply into an offset. The local time holds one value per frame and
 * moves on with Update. Times are unsigned 32-bit milliseconds that wrap, so many cases place the
 * clock just before or after zero.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"

namespace {

// Only the millisecond clock matters to the timing library.
class ManualClock : public plat::IClockSource {
public:
    // Widened before the multiplication, which would overflow 32 bits once now passes 4294967.
    // With a frequency of 1000000 the counter agrees with the millisecond readings.
    uint64_t Counter() override { return uint64_t{now} * 1000; }
    uint64_t Frequency() override { return 1000000; }
    uint32_t TickCount() override { return now; }
    uint32_t MilliTime() override { return now; }
    // Moves the clock on instead of waiting, so a sleep costs the test no real time.
    void Sleep(uint32_t ms) override { now += ms; }
    uint32_t now = 0;
};

// Installs the clock before each test body and removes it afterwards, while m_clock still exists.
// Each test gets a new fixture, so now starts at 0 again.
class UtilixTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClockSource(&m_clock); }
    void TearDown() override { plat::SetClockSource(nullptr); }
    ManualClock m_clock;
};

using NormalTimerTest = UtilixTest;
using LocalTimeTest = UtilixTest;

TEST_F(NormalTimerTest, PendingValueRightAfterStartThenEveryTenSeconds) {
    m_clock.now = 5000;
    std::unique_ptr<INormalTimer> timer(CreateNormalTimer());
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 0u) << "nothing before Start";

    timer->Start(0, 0);
    // Start asks for a sync at once, and the pending value is the local time of that request. Zero
    // means there is nothing to send.
    EXPECT_EQ(timer->GetPendingTime(), 5000u);
    timer->OnPendingTimeSent();
    EXPECT_EQ(timer->GetPendingTime(), 0u);

    // The period runs from the request at 5000: 9999 ms have passed here, and the full 10000 at
    // 15000.
    m_clock.now = 14999;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 0u);
    m_clock.now = 15000;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 15000u);
    // Not sent yet (a failed send): the value stays until the next period replaces it.
    m_clock.now = 20000;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 15000u);
    m_clock.now = 25000;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 25000u);
}

TEST_F(NormalTimerTest, PendingValueIsNeverZeroAndSurvivesTheWrap) {
    m_clock.now = 0;
    std::unique_ptr<INormalTimer> timer(CreateNormalTimer());
    timer->Start(0, 0);
    // The local time is 0, which would read as "nothing pending", so the request is stamped 1.
    EXPECT_EQ(timer->GetPendingTime(), 1u);
    timer->OnPendingTimeSent();

    m_clock.now = 0xFFFFFFFFu - 4000;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 0xFFFFFFFFu - 4000);
    timer->OnPendingTimeSent();
    // 0xFFFFFFFF - 4000 + 10000 is 5999 modulo 2^32, so at 5998 one millisecond of the period is
    // still left.
    m_clock.now = 5998; // 10 s later would be 5999, past the wrap
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 0u);
    m_clock.now = 5999;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 5999u);
}

TEST_F(NormalTimerTest, ServerReplySetsOffsetFromHalfTheRoundTrip) {
    struct Case {
        bool inPlay;
        uint32_t sentAt, receivedAt, serverTime;
    };
    const Case cases[] = {
        {false, 5000, 5200, 100000},
        {true, 5000, 5200, 100000},
        {false, 3000, 3000, 10},            // server behind the local clock
        {false, 0xFFFFFF00u, 0x100, 50000}, // round trip across the wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentAt);
        m_clock.now = c.sentAt;
        std::unique_ptr<INormalTimer> timer(CreateNormalTimer());
        timer->Start(0, 0);
        EXPECT_EQ(timer->GetTime(), c.sentAt) << "unsynchronised: the local time";

        m_clock.now = c.receivedAt;
        // The pending value goes to the server and comes back with the reply, which tells the
        // timer when that request was made.
        const uint32_t echoed = timer->GetPendingTime();
        if (c.inPlay)
            timer->SetServerTimeInPlay(echoed, c.serverTime);
        else
            timer->SetServerTime(echoed, c.serverTime);
        // The server's time is taken to be half a round trip old on arrival. For 5000 to 5200 that
        // is 100, so 100000 becomes 100100; across the wrap 0x100 - 0xFFFFFF00 is 512, so 50000
        // becomes 50256.
        const uint32_t halfTrip = (c.receivedAt - c.sentAt) / 2;
        EXPECT_EQ(timer->GetTime(), c.serverTime + halfTrip);
        // Once synchronised, the time advances with the local clock at the same offset, without
        // further replies.
        m_clock.now = c.receivedAt + 1000;
        EXPECT_EQ(timer->GetTime(), c.serverTime + halfTrip + 1000);
    }
}

TEST_F(NormalTimerTest, RepliesThatEchoNoRequestOfOursAreIgnored) {
    m_clock.now = 100000;
    std::unique_ptr<INormalTimer> timer(CreateNormalTimer());
    timer->Start(0, 0);
    timer->SetServerTime(0, 777);      // "none"
    timer->SetServerTime(100500, 777); // from the future
    timer->SetServerTime(20000, 777);  // a round trip of 80 s
    // Had any reply been accepted, the time would start from 777. It is still the unsynchronised
    // local clock.
    EXPECT_EQ(timer->GetTime(), 100000u);
}

TEST_F(NormalTimerTest, ChannelAndLobbyNotificationsAskForAFreshSync) {
    m_clock.now = 1000;
    std::unique_ptr<INormalTimer> timer(CreateNormalTimer());
    timer->OnChannelEntered();
    EXPECT_EQ(timer->GetPendingTime(), 0u) << "not started";
    timer->Start(0, 0);
    timer->OnPendingTimeSent();

    // Only two seconds after the previous request, so this value comes from the notification and
    // not from the ten-second period.
    m_clock.now = 3000;
    timer->OnChannelEntered();
    EXPECT_EQ(timer->GetPendingTime(), 3000u);
    timer->OnPendingTimeSent();
    m_clock.now = 4000;
    timer->OnLobbyItemList();
    EXPECT_EQ(timer->GetPendingTime(), 4000u);
    timer->OnPendingTimeSent();
    // The ten seconds count from the last request.
    m_clock.now = 13999;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 0u);
    m_clock.now = 14000;
    timer->Update();
    EXPECT_EQ(timer->GetPendingTime(), 14000u);
}

TEST_F(LocalTimeTest, TimeIsConstantWithinAFrameAndElapsedSpansFrames) {
    m_clock.now = 0xFFFFFFF0u;
    std::unique_ptr<ILocalTime> clock(CreateLocalTime());
    EXPECT_EQ(clock->GetTime(), 0xFFFFFFF0u);
    EXPECT_EQ(clock->GetElapsed(), 0u);

    // Adding 16 to 0xFFFFFFF0 wraps to exactly 0, yet the elapsed time must still come out as 16.
    m_clock.now += 16;
    EXPECT_EQ(clock->GetTime(), 0xFFFFFFF0u) << "only Update moves the frame time";
    clock->Update();
    EXPECT_EQ(clock->GetTime(), 0u);
    EXPECT_EQ(clock->GetElapsed(), 16u);

    m_clock.now += 33;
    clock->Update();
    EXPECT_EQ(clock->GetTime(), 33u);
    EXPECT_EQ(clock->GetElapsed(), 33u);
}

TEST_F(LocalTimeTest, AfterSetTimeUpdateIsBackOnTheMillisecondClock) {
    // Set ahead of the real clock (frames filmed faster than real time) and behind it: the
    // next Update reads the millisecond clock again, and the frame lasted the real time.
    for (uint32_t set : {9000u, 1050u}) {
        SCOPED_TRACE(set);
        m_clock.now = 5000;
        std::unique_ptr<ILocalTime> clock(CreateLocalTime());
        clock->SetTime(set);
        clock->SetElapsed(50);
        m_clock.now = 5016;
        EXPECT_EQ(clock->GetTime(), set);
        EXPECT_EQ(clock->GetElapsed(), 50u);
        clock->Update();
        EXPECT_EQ(clock->GetTime(), 5016u);
        // Measured from the real 5000, not from the time that was set: counting from 1050 would
        // give 3966.
        EXPECT_EQ(clock->GetElapsed(), 16u);
    }
}

TEST_F(LocalTimeTest, IsTimeUpComparesFrameTimeWithTheStamp) {
    struct Case {
        uint32_t now, stamp, period;
        int renew;
        bool up;
        uint32_t stampAfter;
    };
    // The time is up when now - stamp, taken unsigned, reaches the period: 0x100 - 0xFFFFFF00 is
    // 0x200, enough for 0x200 but not for 0x201. In the last case only 0xF0 has passed, while
    // comparing now with the wrapped sum 0x100 would say it is up. The stamp moves to now only if
    // renew is set and the time is up.
    const Case cases[] = {
        {1000, 500, 500, 0, true, 500},
        {1000, 500, 500, 1, true, 1000},
        {999, 500, 500, 1, false, 500},
        {1000, 1000, 0, 1, true, 1000},
        {0x100, 0xFFFFFF00u, 0x200, 1, true, 0x100}, // across the wrap
        {0x100, 0xFFFFFF00u, 0x201, 1, false, 0xFFFFFF00u},
        {0xFFFFFFF0u, 0xFFFFFF00u, 0x200, 1, false, 0xFFFFFF00u}, // stamp + period wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << " " << c.stamp << " " << c.period);
        std::unique_ptr<ILocalTime> clock(CreateLocalTime());
        clock->SetTime(c.now);
        uint32_t stamp = c.stamp;
        EXPECT_EQ(clock->IsTimeUp(&stamp, c.period, c.renew), c.up);
        EXPECT_EQ(stamp, c.stampAfter);
    }
    std::unique_ptr<ILocalTime> clock(CreateLocalTime());
    // A period of 0 is up at once with a valid stamp, so the false here is due to the null pointer
    // alone.
    EXPECT_FALSE(clock->IsTimeUp(nullptr, 0, 1));
}

} // namespace
