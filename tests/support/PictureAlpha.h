// How opaque a loaded picture draws: the highest alpha of the part a control or a quad
// shows of it (its top-left w x h), read from the texture on the device.
#pragma once

#include <cstdint>

class IDirect3DTexture9;

namespace test {

// 0 for no texture or one that cannot be read as 32-bit ARGB.
uint32_t MostOpaque(IDirect3DTexture9* texture, int32_t w, int32_t h);
// The same through the texture manager's handle.
uint32_t MostOpaque(uint32_t picture, int32_t w, int32_t h);

} // namespace test
