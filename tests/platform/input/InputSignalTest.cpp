#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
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

// Whether the thread sleeps (blocked in the kernel), from its /proc record.
bool IsSleeping(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// A fatal error (a lost display, for one) calls exit() while the input thread still
// waits: the exit must not wait for that thread.
TEST(InputSignalDeathTest, ExitWhileAThreadWaitsEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CInputSignal never(true);
            static std::atomic<pid_t> waiter{0};
            std::thread([] {
                waiter = static_cast<pid_t>(syscall(SYS_gettid));
                CInputSignal* signals[] = {&never};
                WaitForSignals(signals, 1, -1);
            }).detach();
            while (waiter == 0 || !IsSleeping(waiter)) {
                std::this_thread::yield();
            }
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
