// Creates a game state by its id (1 to 22); ids 5 and 18 and unknown ids create none.
#pragma once

#include <cstdint>

class IState;

IState* CreateGameState(uint32_t id);
