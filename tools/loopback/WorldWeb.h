// The channel entry of the web page state: on a match or stage server (type 5 and up) the
// answer to 1004 carries the match picture byte after its result, or the refusal's code.
#pragma once

#include <cstdint>

#include "tools/loopback/World.h"

namespace world {

// 1005 of the web form: {1, i32 reason} refused, else {result, u8 picture}.
CMsg WebEnterReply(int32_t result, int32_t reason, uint8_t picture, Break brk = {});
// The answer to 1004 for a match or stage server's channel; unknown channels refuse -2.
CMsg WebEnterAnswer(const std::vector<Channel>& channels, uint16_t server, uint16_t index);

} // namespace world
