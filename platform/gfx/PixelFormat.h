// Sizes of the pixel formats textures and surfaces may have.
#pragma once

#include <cstdint>

#include "platform/gfx/D3dTypes.h"

namespace gfx {

struct PixelFormat {
    uint32_t bytesPerPixel = 0; // 0 for block formats
    uint32_t blockBytes = 0;    // bytes per 4x4 block, 0 for plain formats
};

// False for formats the layer does not know.
bool DescribeFormat(D3DFORMAT format, PixelFormat* out);
// Bytes of one row of pixels (one row of blocks for block formats).
uint32_t RowPitch(D3DFORMAT format, uint32_t width);
// Rows of the pitch above that hold a surface of this height.
uint32_t RowCount(D3DFORMAT format, uint32_t height);

} // namespace gfx
