// The game's random generator for game rules (cosmetic choices use rand()).
#pragma once

#include <cstdint>

#include <boost/random/mersenne_twister.hpp>

// A generator in the game's start state: the 351 words 4357 * 69069^(k+1) mod 2^32
// (the state the older Boost default seed 4357 produced); the first draw twists.
boost::random::mt11213b NewGameRandom();

// The one shared generator, created in the start state on first use. Not locked.
boost::random::mt11213b& GameRandom();

// Discards (value mod 1024) outputs of the shared generator.
void WarmUpRandom(uint32_t value);
