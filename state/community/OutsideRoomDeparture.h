// Leaving the square or the house: a 1000 ms fade-out under a box without buttons, then,
// every frame once the fade runs and is done, the background of the next state and the
// switch. (The shop switches also without a running fade and keeps its own.)
#pragma once

#include <cstdint>

class COutsideRoomDeparture {
public:
    // The fade, the box, the next state.
    void Start(int32_t next);
    // The next state, for a caller that made its own fade and box.
    void Request(int32_t next);
    // Once a frame.
    void Step() const;

    int32_t NextState() const { return m_nextState; }
    bool Requested() const { return m_requested; }

private:
    int32_t m_nextState = -1;
    bool m_requested = false;
};
