// How opaque a loaded picture draws, read from the texture on the device: the highest alpha
// of the part a control or a quad shows of it (its top-left w x h), and the columns it
// covers.
#pragma once

#include <cstdint>
#include <vector>

class IDirect3DTexture9;

namespace test {

// 0 for no texture or one that cannot be read as 32-bit ARGB.
uint32_t MostOpaque(IDirect3DTexture9* texture, int32_t w, int32_t h);
// The same through the texture manager's handle.
uint32_t MostOpaque(uint32_t picture, int32_t w, int32_t h);

// The first and the last column holding a pixel of at least that alpha; -1, -1 for none.
struct Columns {
    int32_t first = -1;
    int32_t last = -1;
};
Columns OpaqueColumns(uint32_t picture, uint32_t atLeast);

// Every alpha of the picture's surface, a row after another; empty (and 0 x 0) when it
// cannot be read.
std::vector<uint8_t> SurfaceAlphas(uint32_t picture, uint32_t* width, uint32_t* height);

} // namespace test
