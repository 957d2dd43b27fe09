// Process clocks: the monotonic counter, the millisecond tick and the sleep that the
// main loop and the timers use. Tests swap in their own source to make time exact.
#pragma once

#include <cstdint>

namespace plat {

class IClockSource {
public:
    virtual ~IClockSource() = default;
    virtual uint64_t Counter() = 0;   // high-resolution counter
    virtual uint64_t Frequency() = 0; // counts per second; 0 = no counter
    virtual uint32_t TickCount() = 0; // milliseconds, wraps at 2^32
    virtual uint32_t MilliTime() = 0; // timeGetTime: milliseconds, wraps at 2^32
    virtual void Sleep(uint32_t ms) = 0;
};

// nullptr restores the real monotonic clock. Not thread-safe: set it before threads run.
void SetClockSource(IClockSource* source);
IClockSource& ClockSource();

uint32_t timeGetTime();
uint32_t GetTickCount();
bool QueryPerformanceCounter(int64_t* value);
bool QueryPerformanceFrequency(int64_t* value);
void Sleep(uint32_t ms);

} // namespace plat
