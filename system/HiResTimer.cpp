#include "system/HiResTimer.h"

#include <cmath>

#include "platform/clock/Clock.h"

CHiResTimer* g_pHiResTimer = nullptr;

namespace {
// Counter and tick count may disagree by this much before the counter is distrusted.
constexpr double kAgreementMs = 20.0;
} // namespace

CHiResTimer::CHiResTimer() {
    g_pHiResTimer = this;
    Reset();
}

CHiResTimer::~CHiResTimer() {
    if (g_pHiResTimer == this)
        g_pHiResTimer = nullptr;
}

void CHiResTimer::Reset() {
    int64_t frequency = 0;
    if (!plat::QueryPerformanceFrequency(&frequency) || frequency == 0)
        return;
    m_frequency = frequency;
    m_secondsPerCount = 1.0 / static_cast<double>(frequency);
    plat::QueryPerformanceCounter(&m_counterStart);
    m_tickStart = plat::GetTickCount();
}

double CHiResTimer::GetTime() {
    int64_t now = 0;
    plat::QueryPerformanceCounter(&now);
    const double counterMs = static_cast<double>(now - m_counterStart) * 1000.0 * m_secondsPerCount;
    const uint32_t tickMs = plat::GetTickCount() - m_tickStart;

    if (std::fabs(counterMs - tickMs) <= kAgreementMs)
        return counterMs / 1000.0;

    // The counter jumped (power states, a core switch): trust the tick count and move the
    // counter's start so that both agree from now on.
    const double shiftCounts = (counterMs - tickMs) * static_cast<double>(m_frequency) / 1000.0;
    m_counterStart += std::llround(shiftCounts);
    return tickMs / 1000.0;
}
