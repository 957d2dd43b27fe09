#include "tests/support/StandInState.h"

#include <gtest/gtest.h>

#include <utility>

#include "system/StateMgr.h"
#include "tests/support/IdleState.h"

namespace test {
namespace {

// The manager's factory is a plain function: the target waits here for it.
std::function<IState*()> g_nextTarget;

class Forwarder : public IdleState {
public:
    explicit Forwarder(std::function<IState*()> target) : m_target(std::move(target)) {
        SetPhase(STATE_RUNNING); // the test has entered the built state already
    }
    void OnEscape() override {
        if (IState* state = m_target ? m_target() : nullptr) {
            state->OnEscape();
        }
    }

private:
    std::function<IState*()> m_target;
};

IState* MakeForwarder(uint32_t) {
    return new Forwarder(std::exchange(g_nextTarget, nullptr));
}

} // namespace

StandInState::StandInState(uint32_t id, std::function<IState*()> target)
    : m_states(std::make_unique<CStateMgr>(&MakeForwarder)) {
    g_nextTarget = std::move(target);
    m_states->ChangeState(id);
    m_states->Update();
    EXPECT_EQ(m_states->GetCurrentStateId(), id) << "the manager refused the state";
}

StandInState::~StandInState() = default;

} // namespace test
