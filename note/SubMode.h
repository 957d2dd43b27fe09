// The room's play sub-modes that change how notes are laid out and judged.
#pragma once

#include <cstdint>

inline constexpr uint8_t kSubModeDown = 1;
inline constexpr uint8_t kSubModeMirror = 2;
inline constexpr uint8_t kSubModeMoveUp = 3;
inline constexpr uint8_t kSubModeDrum = 4;
