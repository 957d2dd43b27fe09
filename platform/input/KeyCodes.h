// SDL scancodes to the keyboard codes the client binds and reads (set-1 scan codes, with
// 0x80 added for the extended keys: keypad Enter 0x9C, right Ctrl 0x9D, the arrows ...).
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

namespace plat {

// 0 for keys the client has no code for.
uint8_t KeyCodeFromScancode(SDL_Scancode scancode);

} // namespace plat
