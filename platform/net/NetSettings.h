// Process-wide settings of the network library, shared by the client handler and the
// server side: the expected server key, the clocks, the fault report hook.
#pragma once

#include <array>
#include <cstdint>

class INormalTimer;

namespace plat::net {

// The server key the client expects. An unusable setting refuses every server rather
// than accepting any.
struct ServerKeyPin {
    bool set = false;
    bool valid = true;
    std::array<uint8_t, 32> key{};
};
ServerKeyPin GetServerKeyPin();

INormalTimer* GetNormalTime();

// Monotonic milliseconds (the clock set with SetNetClock).
uint64_t NowMs();

// Formats a fault report and hands it to the hook. Never pass message bodies.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace plat::net
