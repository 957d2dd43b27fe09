// The server messages of the team, couple and pet rooms, one builder each (ids in the
// comments), each breakable like the world's other builders.
#pragma once

#include <cstdint>

#include "tools/loopback/WorldWire.h"

namespace world {

CMsg TeamPlayerOut(uint8_t place, Break brk = {});                          // 4020
CMsg TeamNextRound(uint32_t serverMs, Break brk = {});                      // 4022
CMsg TurnTable(const uint8_t poses[6], uint32_t count, Break brk = {});     // 4026
CMsg TeamCheer(uint8_t place, uint8_t key, Break brk = {});                 // 4032
CMsg TeamWalk(uint8_t place, uint8_t direction, uint8_t kind, const float at[3],
              Break brk = {});                                              // 4034

} // namespace world
