#include "platform/input/InputSignal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {
namespace {

// Few signals and one waiter: one lock and one condition for all of them is enough.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
};

// Never destroyed: exit() may run while the input thread still waits on the condition,
// and destroying a condition with a waiter blocks the exiting thread for good.
Shared& Signals() {
    static Shared* const shared = new Shared;
    return *shared;
}

} // namespace

CInputSignal::CInputSignal(bool manualReset) : m_manualReset(manualReset) {}

void CInputSignal::Set() {
    auto& s = Signals();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        m_set = true;
    }
    s.changed.notify_all();
}

void CInputSignal::Reset() {
    std::lock_guard<std::mutex> guard(Signals().lock);
    m_set = false;
}

bool CInputSignal::IsSet() const {
    std::lock_guard<std::mutex> guard(Signals().lock);
    return m_set;
}

int WaitForSignals(CInputSignal* const* signals, int count, int timeoutMs) {
    auto& s = Signals();
    int found = -1;
    const auto ready = [&] {
        for (int i = 0; i < count; ++i) {
            if (signals[i] != nullptr && signals[i]->m_set) {
                found = i;
                return true;
            }
        }
        return false;
    };
    std::unique_lock<std::mutex> guard(s.lock);
    if (timeoutMs < 0) {
        s.changed.wait(guard, ready);
    } else if (!s.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) {
        return -1;
    }
    if (!signals[found]->m_manualReset) {
        signals[found]->m_set = false;
    }
    return found;
}

} // namespace plat
