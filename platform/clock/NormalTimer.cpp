#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"

namespace {

constexpr uint32_t kSyncPeriodMs = 10000;
// A reply whose echoed value is older than this (or lies in the future, which wraps to a
// huge round trip) did not answer one of our requests: it is ignored.
constexpr uint32_t kMaxRoundTripMs = 60000;

class CNormalTimer final : public INormalTimer {
public:
    void Start(uint32_t, uint32_t) override {
        m_started = true;
        MakePending(plat::timeGetTime());
    }

    void Update() override {
        if (!m_started)
            return;
        const uint32_t now = plat::timeGetTime();
        if (now - m_lastPendingAt >= kSyncPeriodMs)
            MakePending(now);
    }

    void SetServerTime(uint32_t echoed, uint32_t serverTime) override {
        ApplyServerTime(echoed, serverTime);
    }
    void SetServerTimeInPlay(uint32_t echoed, uint32_t serverTime) override {
        ApplyServerTime(echoed, serverTime);
    }

    uint32_t GetPendingTime() override { return m_pending; }
    void OnPendingTimeSent() override { m_pending = 0; }

    // A new channel or a fresh lobby may sit behind another server: synchronise at once.
    void OnLobbyItemList() override { Resync(); }
    void OnChannelEntered() override { Resync(); }

    uint32_t GetTime() override { return plat::timeGetTime() + m_offset; }

private:
    void MakePending(uint32_t now) {
        m_lastPendingAt = now;
        m_pending = now != 0 ? now : 1; // 0 means "nothing pending"
    }

    void Resync() {
        if (m_started)
            MakePending(plat::timeGetTime());
    }

    void ApplyServerTime(uint32_t echoed, uint32_t serverTime) {
        const uint32_t now = plat::timeGetTime();
        const uint32_t roundTrip = now - echoed;
        if (echoed == 0 || roundTrip > kMaxRoundTripMs)
            return;
        m_offset = serverTime + roundTrip / 2 - now;
    }

    bool m_started = false;
    uint32_t m_pending = 0;
    uint32_t m_lastPendingAt = 0;
    uint32_t m_offset = 0; // server time - local time, modulo 2^32
};

} // namespace

INormalTimer* CreateNormalTimer() {
    return new CNormalTimer();
}
