// A state that loads nothing, runs and leaves. Temporary: each game state derives from it
// until its own screens and logic replace it.
#pragma once

#include "state/StateBase.h"

class CTemporaryState : public IState {
public:
    void Initialize() override {}
    void Leave() override {}
    void MainStep() override {}
    void Render() override {}
};
