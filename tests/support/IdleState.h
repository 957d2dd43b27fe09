// A game state that loads nothing and does nothing each frame: for tests in which only a
// state's presence, its id or its loading matters.
#pragma once

#include "state/StateBase.h"

namespace test {

class IdleState : public IState {
public:
    void Initialize() override {}
    void Leave() override {}
    void MainStep() override {}
    void Render() override {}
};

} // namespace test
