// Polling for something another thread or the sound device brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test {

// The tests' one deadline for an event: only a bound for a hang, since loading a state
// under the sanitizers on a loaded machine takes seconds.
inline constexpr std::chrono::seconds kDeadline{60};

// Polls until done() or the deadline; true when done() came true.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace test
