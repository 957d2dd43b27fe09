// The sample's loopback worlds as tests read them: sample/world.txt and the files read after
// it, through the world's own parser, with the chart headers of the sample build; and the
// world's messages handed to the client's models and states as the game hands them on.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/loopback/World.h"

class CMsg;
struct BagItemRecord;
class IState;

namespace test {

// world.txt followed by each file of more (in sample/, e.g. "world-modes.txt") as one source.
::testing::AssertionResult LoadSampleWorld(world::World& w,
                                           const std::vector<std::string>& more = {});

// Through the client's models as the game-state manager routes a message, then to state
// (when given) when the models pass it on; false when they keep it.
bool Deliver(CMsg msg, IState* state = nullptr);

// The pets' storage as the client reads it (11015).
std::vector<BagItemRecord> PetStorage(const world::World& w);

// The own player as the lobby holds it when it goes into a room: its bag (7001), its record
// (2001) and its pets' storage worn by its carried pet (11015).
void TakeOwnPlayer(const world::World& w);

} // namespace test
