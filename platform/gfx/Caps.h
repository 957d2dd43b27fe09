// The one place that says what our device can do; both backends report it.
#pragma once

#include <cstdint>

#include "platform/gfx/D3d9Defs.h"

namespace gfx {

// Non-power-of-two textures conditionally, stretching from textures, transform and
// lighting in "hardware", eight lights, two texture stages.
void FillCaps(D3DCAPS9* caps, uint32_t maxTextureSize);

} // namespace gfx
