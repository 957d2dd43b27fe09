/*
 * Works out how many bytes an image's data takes, per pixel or per 4x4 block, and from that its
 * pitch and row count. A format has a pixel size or a block size, not both; an unknown one has
 * neither, so its pitch comes out as 0.
 */
#include "platform/d3dx/ImageInternal.h"

namespace d3dximage {

bool Fail(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    }
    return false;
}

uint32_t BlockBytes(D3DXImageFormat format) {
    switch (format) {
    case D3DXImageFormat::DXT1:
        return 8;
    case D3DXImageFormat::DXT3:
    case D3DXImageFormat::DXT5:
        return 16;
    default:
        return 0;
    }
}

uint32_t DataRows(D3DXImageFormat format, uint32_t height) {
    return BlockBytes(format) ? (height + 3) / 4 : height;
}

uint32_t DataPitch(D3DXImageFormat format, uint32_t width) {
    if (const uint32_t block = BlockBytes(format)) {
        // A part block counts whole: DXT1 at width 10 has 3 blocks, 24 bytes.
        return (width + 3) / 4 * block;
    }
    return width * D3DXImageBytesPerPixel(format);
}

} // namespace d3dximage

uint32_t D3DXImageBytesPerPixel(D3DXImageFormat format) {
    switch (format) {
    case D3DXImageFormat::A8R8G8B8:
    case D3DXImageFormat::X8R8G8B8:
        return 4;
    case D3DXImageFormat::R5G6B5:
    case D3DXImageFormat::X1R5G5B5:
    case D3DXImageFormat::A1R5G5B5:
    case D3DXImageFormat::A4R4G4B4:
        return 2;
    default:
        return 0;
    }
}

bool D3DXImageIsBlockFormat(D3DXImageFormat format) {
    return d3dximage::BlockBytes(format) != 0;
}

uint32_t D3DXNextPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    // 300 gives 512, and 0 gives 1. Without the second test a shift past the top bit would make p
    // 0 and the loop endless.
    while (p < n && p < 0x80000000u) {
        p <<= 1;
    }
    return p;
}
