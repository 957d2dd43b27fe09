// The playing state of each screen that lays out a song: 0 the play screen's, 1 the match
// screen's, 2 the stage screen's.
#pragma once

#include <memory>

#include "state/StateBase.h"
#include "state/match/StateGameplayMatch.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/play/StateGameplay.h"

namespace roomtest {

inline std::unique_ptr<IState> PlayScreenState(int screen) {
    if (screen == 0) {
        return std::make_unique<CStateGameplay>();
    }
    if (screen == 1) {
        return std::make_unique<CStateGameplayMatch>();
    }
    return std::make_unique<CStateGameplayMatch_Stage>();
}

} // namespace roomtest
