// The frame clock as the game reads it, through the kernel. Without a kernel or a clock
// (start-up, tests that set none) the time is 0 and no period is up.
#pragma once

#include <cstdint>

#include "platform/clock/Utilix.h"
#include "system/Kernel.h"

inline ILocalTime* FrameClock() {
    return g_pKernel != nullptr ? g_pKernel->GetLocalTime() : nullptr;
}

// Frame-clock time (ms).
inline uint32_t FrameTime() {
    ILocalTime* clock = FrameClock();
    return clock != nullptr ? clock->GetTime() : 0;
}

// The last frame's length (ms).
inline uint32_t FrameElapsed() {
    ILocalTime* clock = FrameClock();
    return clock != nullptr ? clock->GetElapsed() : 0;
}

// True when period ms have passed since *stamp, which is then renewed.
inline bool FrameTimeUp(uint32_t* stamp, uint32_t period) {
    ILocalTime* clock = FrameClock();
    return clock != nullptr && clock->IsTimeUp(stamp, period, 1);
}
