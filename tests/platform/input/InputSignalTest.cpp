#include <gtest/gtest.h>

#include <thread>

#include "platform/input/InputSignal.h"

namespace {

using plat::CInputSignal;
using plat::WaitForSignals;

TEST(InputSignal, AutomaticSignalsResetOnTheWaitManualOnesStay) {
    CInputSignal manual(true);
    CInputSignal automatic(false);
    CInputSignal* both[] = {&manual, &automatic};

    EXPECT_EQ(WaitForSignals(both, 2, 0), -1);
    automatic.Set();
    EXPECT_EQ(WaitForSignals(both, 2, 0), 1);
    EXPECT_FALSE(automatic.IsSet());
    EXPECT_EQ(WaitForSignals(both, 2, 0), -1);

    manual.Set();
    automatic.Set();
    // The first set signal in the given order wins, and a manual one keeps winning.
    EXPECT_EQ(WaitForSignals(both, 2, 0), 0);
    EXPECT_EQ(WaitForSignals(both, 2, 0), 0);
    manual.Reset();
    EXPECT_EQ(WaitForSignals(both, 2, 0), 1);
}

TEST(InputSignal, AWaitingThreadWakesWhenAnotherSetsTheSignal) {
    CInputSignal quit(true);
    CInputSignal data(false);
    int wakes = 0;
    std::thread waiter([&] {
        CInputSignal* signals[] = {&quit, &data};
        while (WaitForSignals(signals, 2, -1) != 0) {
            ++wakes;
        }
    });
    data.Set();
    while (data.IsSet()) {
        std::this_thread::yield();
    }
    quit.Set();
    waiter.join();
    EXPECT_GE(wakes, 1);
}

} // namespace
