// An exact clock behind the high-resolution timer and the tick count: counts that divide
// evenly into ticks at 90, 120 and 150 beats per minute; Sleep only moves it on.
#pragma once

#include <cstdint>

#include "platform/clock/Clock.h"

namespace test {

class ExactClock : public plat::IClockSource {
public:
    static constexpr uint64_t kCountsPerSecond = 1440000;

    uint64_t Counter() override { return counter; }
    uint64_t Frequency() override { return kCountsPerSecond; }
    uint32_t TickCount() override {
        return static_cast<uint32_t>(counter * 1000 / kCountsPerSecond);
    }
    uint32_t MilliTime() override { return TickCount(); }
    void Sleep(uint32_t ms) override { counter += uint64_t{ms} * kCountsPerSecond / 1000; }

    uint64_t counter = 5 * kCountsPerSecond;
};

} // namespace test
