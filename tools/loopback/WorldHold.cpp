/*
 * Keeps a clock that stops during a hold and then goes on from the same value, with one mutex
 * guarding all state. A hold begins only when Reach meets a step queued by At.
 */
#include "tools/loopback/WorldHold.h"

#include <algorithm>

namespace world {

uint64_t Hold::Now() const {
    std::lock_guard lock(m_mutex);
    return m_held ? m_heldAt : m_source() - m_lost;
}

void Hold::At(Step step) {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back(step);
}

bool Hold::Reach(Step step) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_waiting.begin(), m_waiting.end(), step);
    if (it == m_waiting.end()) {
        return false;
    }
    m_waiting.erase(it);
    if (!m_held) {
        m_heldAt = m_source() - m_lost;
        m_held = true;
    }
    return true;
}

bool Hold::Held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

void Hold::Release() {
    std::lock_guard lock(m_mutex);
    EndHold();
}

void Hold::ReleaseAll() {
    std::lock_guard lock(m_mutex);
    m_waiting.clear();
    EndHold();
}

void Hold::EndHold() {
    if (m_held) {
        // Held at 1000 and released at source time 1500, m_lost is 500 and Now goes on from 1000.
        // Earlier holds are already included.
        m_lost = m_source() - m_heldAt;
        m_held = false;
    }
}

} // namespace world
