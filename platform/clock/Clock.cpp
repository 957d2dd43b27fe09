/*
 * Answers the process's time queries and sleeps by forwarding each one to a single current source.
 * That is the source last given to SetClockSource, or a built-in monotonic clock while the stored
 * pointer is null.
 */
#include "platform/clock/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

namespace plat {
namespace {

uint64_t MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The real clock: one monotonic source for the counter and both millisecond clocks, so
// they never drift apart.
class CMonotonicClock final : public IClockSource {
public:
    uint64_t Counter() override { return MonotonicNanoseconds(); }
    uint64_t Frequency() override { return 1000000000ull; }
    uint32_t TickCount() override { return Milliseconds(); }
    uint32_t MilliTime() override { return Milliseconds(); }
    void Sleep(uint32_t ms) override {
        if (ms == 0) {
            sched_yield();
            return;
        }
        // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
        timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // A signal cuts the sleep short; nanosleep then leaves the remaining time in left, so the
        // loop resumes instead of starting over.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

private:
    static uint32_t Milliseconds() {
        // Divide before narrowing, so the result wraps at 2^32 ms, about 49.7 days.
        return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000ull);
    }
};

CMonotonicClock g_monotonicClock;
std::atomic<IClockSource*> g_clockSource{nullptr};

} // namespace

// The pointer is only borrowed: source must outlive its use here.
void SetClockSource(IClockSource* source) {
    g_clockSource.store(source);
}

IClockSource& ClockSource() {
    IClockSource* source = g_clockSource.load();
    return source ? *source : g_monotonicClock;
}

uint32_t timeGetTime() {
    return ClockSource().MilliTime();
}

uint32_t GetTickCount() {
    return ClockSource().TickCount();
}

bool QueryPerformanceCounter(int64_t* value) {
    if (!value)
        return false;
    *value = static_cast<int64_t>(ClockSource().Counter());
    return true;
}

bool QueryPerformanceFrequency(int64_t* value) {
    if (!value)
        return false;
    // A zero frequency is still stored in value, but the call returns false.
    const uint64_t frequency = ClockSource().Frequency();
    *value = static_cast<int64_t>(frequency);
    return frequency != 0;
}

void Sleep(uint32_t ms) {
    ClockSource().Sleep(ms);
}

} // namespace plat
