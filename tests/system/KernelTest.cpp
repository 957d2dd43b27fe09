/*
 * Checks that a kernel built on fake services sends a non-zero pending timer value as one network
 * message, and clears the value when the send succeeds. One parameterised body runs the table of
 * cases. Constructing a kernel also sets g_pKernel, and destroying it puts the pointer back to
 * null.
 */
#include <gtest/gtest.h>

#include "system/Kernel.h"
#include "tests/support/FakeServices.h"

namespace {

struct SendCase {
    const char* name;
    uint32_t pending;
    bool sendSucceeds;
    size_t expectedSends;
    int expectedNotices;
    uint32_t pendingAfter;
};

class SendNormalTime : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendNormalTime, ReportsThePendingValueOnce) {
    const SendCase& c = GetParam();
    // The raw pointers are kept so the fakes can be read back after the send, while the kernel is
    // still in scope.
    auto* timer = new test::FakeNormalTimer;
    auto* net = new test::FakeNetHandler;
    timer->pending = c.pending;
    net->sendResult = c.sendSucceeds;
    CKernel kernel(timer, new test::FakeLocalTime, net);
    EXPECT_EQ(g_pKernel, &kernel);

    kernel.SendNormalTime();

    // Fatal on a mismatch, because the checks below index sent[0].
    ASSERT_EQ(net->sent.size(), c.expectedSends);
    EXPECT_EQ(timer->sentNotices, c.expectedNotices);
    EXPECT_EQ(timer->pending, c.pendingAfter);
    if (c.expectedSends) {
        CMsg& msg = net->sent[0];
        EXPECT_EQ(msg.GetID(), 2029);
        EXPECT_EQ(net->flags[0], 0);
        // The value travels low byte first: 0x12345678 becomes 78 56 34 12.
        EXPECT_EQ(msg.Body(), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SendNormalTime,
                         ::testing::Values(SendCase{"no_pending_value", 0, true, 0, 0, 0},
                                           SendCase{"sent", 0x12345678, true, 1, 1, 0},
                                           // A failed send leaves the value for the next call.
                                           SendCase{"send_fails", 0x12345678, false, 1, 0,
                                                    0x12345678}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kernel, DestructorClearsTheGlobalPointer) {
    {
        CKernel kernel(new test::FakeNormalTimer, new test::FakeLocalTime,
                       new test::FakeNetHandler);
        EXPECT_EQ(g_pKernel, &kernel);
    }
    EXPECT_EQ(g_pKernel, nullptr);
}

} // namespace
