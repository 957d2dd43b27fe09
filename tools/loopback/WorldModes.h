// The server messages of the team, couple and pet rooms, one builder each (ids in the
// comments), each breakable like the world's other builders.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

CMsg TeamPlayerOut(uint8_t place, Break brk = {});                          // 4020
CMsg TeamNextRound(uint32_t serverMs, Break brk = {});                      // 4022
CMsg TurnTable(const uint8_t poses[6], uint32_t count, Break brk = {});     // 4026
CMsg TeamCheer(uint8_t place, uint8_t key, Break brk = {});                 // 4032
CMsg TeamWalk(uint8_t place, uint8_t direction, uint8_t kind, const float at[3],
              Break brk = {});                                              // 4034

// The item-battle, ShowTime and mirror rooms (WorldPlayItems.cpp).
CMsg TickMap(const std::vector<uint8_t>& bytes, Break brk = {});            // 4024, 120 bytes
CMsg OtherShowTime(uint8_t place, uint8_t step, uint8_t steps, uint8_t level,
                   Break brk = {});                                         // 4047
CMsg ItemAttack(uint8_t sender, uint8_t target, uint8_t item, uint8_t reflected,
                Break brk = {});                                            // 4049
CMsg ItemEnd(uint8_t place, uint8_t item, Break brk = {});                  // 4051
CMsg ItemHit(uint8_t sender, uint8_t target, uint8_t item, uint8_t flag,
             Break brk = {});                                               // 4053
CMsg FullLifeCount(uint32_t count, Break brk = {});                         // 4071

// The mode rooms' messages of a song for the sample visit (the fuzzers' seeds): a tick map,
// a turntable, another ShowTime, items aimed, ended and hit, the full-life count, and a
// team round's out, next round, cheer and walk.
void AppendSampleModes(std::vector<CMsg>& out);

} // namespace world
