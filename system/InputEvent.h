// One input record of a frame: mouse buttons, moves and wheel, keys down and up.
#pragma once

#include <cstdint>

enum InputEventType : uint32_t {
    INPUT_LBUTTON_DOWN = 1,
    INPUT_RBUTTON_DOWN = 2,
    INPUT_MBUTTON_DOWN = 3,
    INPUT_LBUTTON_UP = 4,
    INPUT_RBUTTON_UP = 5,
    INPUT_MBUTTON_UP = 6,
    INPUT_MOUSE_MOVE = 7, // also after every left-button release
    INPUT_LBUTTON_DBLCLK = 8,
    INPUT_RBUTTON_DBLCLK = 9,
    INPUT_MBUTTON_DBLCLK = 10,
    INPUT_WHEEL = 11,
    INPUT_KEY_DOWN = 12,
    INPUT_KEY_UP = 13,
};

// Modifier flags carried by every event.
enum : uint32_t {
    INPUT_MOD_LBUTTON = 0x01,
    INPUT_MOD_RBUTTON = 0x02,
    INPUT_MOD_CTRL = 0x08,
    INPUT_MOD_ALT = 0x10,
    INPUT_MOD_SHIFT = 0x20,
};

// Dance-mat buttons carry this bit in their key code.
constexpr uint32_t kDanceMatBit = 0x8000;

// Mouse events: a = modifier flags, b = x | y << 16 (wheel: the delta).
// Key events: a = key code, b = modifier flags.
struct InputEvent {
    uint32_t type = 0;
    uint32_t a = 0;
    uint32_t b = 0;
};
