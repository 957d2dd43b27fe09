// Polling for something another thread, another process or the sound device brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test {

// The tests' one deadline for an event: only a bound for a hang, since loading a state
// under the sanitizers on a loaded machine takes seconds.
inline constexpr std::chrono::seconds kDeadline{60};

// Runs step until done() or the deadline, pausing after each step so that the threads it
// waits for (a loader, a server, the X server) get the processor; true when done() came
// true. Frame loops wait with it: the deadline, not a count of frames, bounds them.
inline bool StepUntil(const std::function<bool()>& done, const std::function<void()>& step,
                      std::chrono::microseconds pause = std::chrono::milliseconds(1),
                      std::chrono::milliseconds deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        step();
        std::this_thread::sleep_for(pause);
    }
    return true;
}

// Polls until done() or the deadline; true when done() came true.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = kDeadline) {
    return StepUntil(done, [] {}, std::chrono::milliseconds(2), deadline);
}

} // namespace test
