// The scripted player of the whole-song tests: each lane's next note pressed through the
// input mapper as it comes due, and released the frame after. Called once a frame, before
// the frame's update.
#pragma once

#include <cstdint>

#include "note/NewNote.h"
#include "system/InputMapper.h"

namespace test {

class LanePresser {
public:
    static constexpr uint32_t kLaneKeys[4] = {KEY_LANE_LEFT, KEY_LANE_DOWN, KEY_LANE_UP,
                                              KEY_LANE_RIGHT};
    // How far ahead of the chart position a note is pressed, in ticks.
    static constexpr float kAheadTicks = 3.2f;

    explicit LanePresser(CInputMapper& mapper) : m_mapper(mapper) {}

    void Bind() {
        for (uint32_t key : kLaneKeys) {
            m_mapper.Bind(key, key);
        }
    }
    // A new road: nothing held, nothing pressed yet.
    void Reset() {
        for (int lane = 0; lane < 4; ++lane) {
            m_released[lane] = false;
            m_lastPressed[lane] = ~0u;
        }
    }
    // The note of the song in play, or null between songs.
    void Press(const CNewNote* note) {
        for (int lane = 0; lane < 4; ++lane) {
            if (m_released[lane]) {
                m_mapper.OnRawEvent({INPUT_KEY_UP, kLaneKeys[lane], 0});
                m_released[lane] = false;
            }
        }
        if (note == nullptr || note->GetState() != CNewNote::STATE_PLAYING) {
            return;
        }
        for (int lane = 0; lane < 4; ++lane) {
            const auto& pending = note->Pending(lane);
            if (!pending.empty() &&
                static_cast<float>(pending.front().AbsoluteTick()) - note->GetPosition() <=
                    kAheadTicks &&
                pending.front().AbsoluteTick() != m_lastPressed[lane]) {
                m_lastPressed[lane] = pending.front().AbsoluteTick();
                m_mapper.OnRawEvent({INPUT_KEY_DOWN, kLaneKeys[lane], 0});
                m_released[lane] = true;
            }
        }
    }

private:
    CInputMapper& m_mapper;
    bool m_released[4] = {};
    uint32_t m_lastPressed[4] = {~0u, ~0u, ~0u, ~0u};
};

} // namespace test
