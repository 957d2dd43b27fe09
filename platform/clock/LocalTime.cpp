#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"

namespace {

class CLocalTime final : public ILocalTime {
public:
    CLocalTime() : m_time(plat::timeGetTime()), m_realMark(m_time) {}

    uint32_t GetTime() override { return m_time; }
    uint32_t GetElapsed() override { return m_elapsed; }

    bool IsTimeUp(uint32_t* stamp, uint32_t period, int renew) override {
        if (!stamp)
            return false;
        // Unsigned difference: correct across the 2^32 wrap of the millisecond clock.
        if (m_time - *stamp < period)
            return false;
        if (renew != 0)
            *stamp = m_time;
        return true;
    }

    // The frame clock is the millisecond clock, read once a frame: the two share one base
    // (after filming, the first Update puts it back on it). The elapsed time is the real
    // time since the last Update or SetTime, so a frame after filming is not read as a
    // jump of the whole difference.
    void Update() override {
        const uint32_t now = plat::timeGetTime();
        m_elapsed = now - m_realMark;
        m_realMark = now;
        m_time = now;
    }

    void SetTime(uint32_t time) override {
        m_time = time;
        m_realMark = plat::timeGetTime();
    }
    void SetElapsed(uint32_t elapsed) override { m_elapsed = elapsed; }

private:
    uint32_t m_time;
    uint32_t m_realMark; // the real time of the last Update or SetTime
    uint32_t m_elapsed = 0;
};

} // namespace

ILocalTime* CreateLocalTime() {
    return new CLocalTime();
}
