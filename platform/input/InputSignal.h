// Signals an input device raises when it has new records, and a wait on several of them:
// the input thread sleeps here until the main thread's event pump brings something.
#pragma once

#include <cstdint>

namespace plat {

class CInputSignal {
public:
    // A manual signal stays set until Reset; an automatic one is reset by the wait that
    // it ends.
    explicit CInputSignal(bool manualReset);
    CInputSignal(const CInputSignal&) = delete;
    CInputSignal& operator=(const CInputSignal&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

private:
    friend int WaitForSignals(CInputSignal* const* signals, int count, int timeoutMs);
    const bool m_manualReset;
    bool m_set = false; // guarded by the signals' shared lock
};

// Waits until one of the signals is set and returns its index (the first set one in the
// given order); -1 when timeoutMs (negative: no limit) runs out first.
int WaitForSignals(CInputSignal* const* signals, int count, int timeoutMs);

} // namespace plat
