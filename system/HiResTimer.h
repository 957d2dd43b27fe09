// The client's high-resolution clock: the performance counter, kept honest by the
// millisecond tick count (a counter that jumps is re-based onto the tick count).
#pragma once

#include <cstdint>

class IHiResTimer {
public:
    virtual ~IHiResTimer() = default;
    virtual void Reset() = 0;
};

class CHiResTimer : public IHiResTimer {
public:
    CHiResTimer();
    ~CHiResTimer() override;
    CHiResTimer(const CHiResTimer&) = delete;
    CHiResTimer& operator=(const CHiResTimer&) = delete;

    // Restarts the clock; does nothing when there is no performance counter.
    void Reset() override;
    // Seconds since the last reset.
    double GetTime();

private:
    int64_t m_counterStart = 0;
    int64_t m_frequency = 0;
    double m_secondsPerCount = 0.0;
    uint32_t m_tickStart = 0;
};

extern CHiResTimer* g_pHiResTimer;
