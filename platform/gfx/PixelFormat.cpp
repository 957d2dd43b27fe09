/*
 * Works out how much memory a format's pixels take. DescribeFormat gives either bytes per pixel
 * or, for the DXT formats, bytes per 4x4 block; RowPitch and RowCount build on it, and their
 * product is the size of one image.
 */
#include "platform/gfx/PixelFormat.h"

namespace gfx {

bool DescribeFormat(D3DFORMAT format, PixelFormat* out) {
    PixelFormat f;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        f.bytesPerPixel = 4;
        break;
    case D3DFMT_R8G8B8:
        f.bytesPerPixel = 3;
        break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
        f.bytesPerPixel = 2;
        break;
    case D3DFMT_A8:
    case D3DFMT_L8:
        f.bytesPerPixel = 1;
        break;
    case D3DFMT_DXT1:
        f.blockBytes = 8;
        break;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        f.blockBytes = 16;
        break;
    default:
        // out is left untouched for an unknown format; RowPitch and RowCount then return 0.
        return false;
    }
    *out = f;
    return true;
}

uint32_t RowPitch(D3DFORMAT format, uint32_t width) {
    PixelFormat f;
    if (!DescribeFormat(format, &f)) {
        return 0;
    }
    if (f.blockBytes != 0) {
        // Partial blocks round up: a DXT1 width of 5 gives 2 blocks, 16 bytes.
        return ((width + 3) / 4) * f.blockBytes;
    }
    return width * f.bytesPerPixel;
}

uint32_t RowCount(D3DFORMAT format, uint32_t height) {
    PixelFormat f;
    if (!DescribeFormat(format, &f)) {
        return 0;
    }
    return f.blockBytes != 0 ? (height + 3) / 4 : height;
}

} // namespace gfx
