// The messages of the road into a channel, one builder each, with the faults a hostile
// server could put in them (WorldWire.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/loopback/World.h"

namespace world {

// 1001: a refusal carries its code only.
CMsg LoginReply(int32_t result, uint16_t protocol, const Account& account, Break brk = {});
CMsg SceneByte(uint8_t value, Break brk = {});                                 // 2067
CMsg ServerNames(const std::vector<std::string>& names, Break brk = {});       // 1019 (50)
CMsg EnterReply(int32_t result, int32_t reason, Break brk = {});               // 1005
CMsg TeachingInfo(uint8_t progress, Break brk = {});                           // 1012
// 1003 in parts of partSize channels (0: one part); the last part has flag 0.
std::vector<CMsg> ChannelParts(const std::vector<Channel>& channels, uint32_t partSize);

} // namespace world
