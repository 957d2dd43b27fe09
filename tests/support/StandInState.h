// A state manager for tests that build a state by hand and drive its steps themselves: its
// current state, under the game's id for the built one, stands in for it and passes on the
// Esc the UI manager hands a current state. A key pressed as a player does then reaches the
// built state the way the game's does, and a key the UI manager drops reaches nothing.
// Made before the built state makes its screens (a change of state releases the screens),
// ended after that state has left (a state's end clears the control registry).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CStateMgr;
class IState;

namespace test {

class StandInState {
public:
    // target: the built state now (it may be replaced), or null.
    StandInState(uint32_t id, std::function<IState*()> target);
    ~StandInState();
    StandInState(const StandInState&) = delete;
    StandInState& operator=(const StandInState&) = delete;

private:
    std::unique_ptr<CStateMgr> m_states;
};

} // namespace test
