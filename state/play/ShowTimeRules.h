// ShowTime rules shared by the playing states of single songs and of matches: how long a
// ShowTime dance lasts in dance steps, and another player's start as the server relays it.
//   4047: i32 result (non-zero: nothing follows that matters), u8 place, u8 first step,
//   u8 number of steps, u8 level (0-2).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/net/Netvio.h"

namespace play {

// Step lengths (ms) from firstStep on, added until the sum reaches target; a step of length
// 0 ends the count early. lastStep is the step at which the count stopped.
struct ShowTimeSpan {
    uint32_t ms = 0;
    uint32_t lastStep = 0;
};
ShowTimeSpan ShowTimeSpanFrom(uint32_t firstStep, uint32_t target,
                              const std::function<uint32_t(uint32_t)>& stepMs);

struct ShowTimeStartAck {
    int32_t result = 0;
    uint8_t place = 0;
    uint8_t first = 0;
    uint8_t steps = 0;
    uint8_t level = 0;
};
// False (out untouched, one warning by who) when cut short or, with result 0, naming a
// place of 6 or more or a level above 2.
bool ReadShowTimeStartAck(CMsg& msg, const char* who, ShowTimeStartAck* out);

} // namespace play
