// The tutorial.
#pragma once

#include "state/TemporaryState.h"

// CreateGameState makes this state for id 9.
class CStateTeaching : public CTemporaryState {};
