// Where a test holds the loopback world: at a step of its script the world stops until the
// test releases it. Held, it pushes nothing on its own and its clock stands still, while
// requests are still answered: a check that must come before the world's next timed push
// runs however slow the machine, and the script goes on afterwards as if no time had passed.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace world {

enum class Step : uint8_t {
    UserStatus, // a timed user push's status (2028)
    Proposal,   // a timed proposal (6501)
    LeaveLock,  // the match lobby's leave lock (2508)
    ChatAnswer, // the chat user's answer to a whisper (2019)
};

// Safe from any thread.
class Hold {
public:
    using Clock = std::function<uint64_t()>; // ms

    explicit Hold(Clock source) : m_source(std::move(source)) {}

    // The source's time less the time spent held.
    uint64_t Now() const;
    // The world holds the next time it takes step (once per call).
    void At(Step step);
    // The world takes step, before its messages go: true when it holds there.
    bool Reach(Step step);
    bool Held() const;
    // Ends the hold; holds at steps not yet taken stay.
    void Release();
    // Ends the hold and forgets the holds at steps not yet taken.
    void ReleaseAll();

private:
    void EndHold(); // with m_mutex locked

    Clock m_source;
    mutable std::mutex m_mutex;
    std::vector<Step> m_waiting;
    bool m_held = false;
    uint64_t m_heldAt = 0;
    uint64_t m_lost = 0; // ms spent held
};

} // namespace world
