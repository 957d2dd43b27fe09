// Placing decoded images on texture surfaces, and turning any format into A8R8G8B8.

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/d3dx/ImageInternal.h"

using d3dximage::BlockBytes;
using d3dximage::DataPitch;
using d3dximage::DataRows;
using d3dximage::Fail;
using d3dximage::ReadLe16;
using d3dximage::ReadLe32;
using d3dximage::WriteLe32;

namespace {

// Widens 5 bits to 8 by repeating the top bits below, so that full stays full: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132. A plain shift would leave white at 248.
uint32_t Replicate5(uint32_t v) {
    return v << 3 | v >> 2;
}
uint32_t Replicate6(uint32_t v) {
    return v << 2 | v >> 4;
}

uint32_t Rgb565(uint16_t p) {
    return Replicate5(p >> 11) << 16 | Replicate6((p >> 5) & 0x3F) << 8 | Replicate5(p & 0x1F);
}

// Turns one stored pixel into 0xAARRGGBB; formats without alpha come out opaque. The conversion
// below calls this after CheckImage and only for formats without blocks, so it does not reach the
// default case.
uint32_t ToArgb(D3DXImageFormat format, const uint8_t* p) {
    switch (format) {
    case D3DXImageFormat::A8R8G8B8:
        return ReadLe32(p);
    case D3DXImageFormat::X8R8G8B8:
        return ReadLe32(p) | 0xFF000000u;
    case D3DXImageFormat::R5G6B5:
        return 0xFF000000u | Rgb565(ReadLe16(p));
    case D3DXImageFormat::X1R5G5B5:
    case D3DXImageFormat::A1R5G5B5: {
        const uint16_t v = ReadLe16(p);
        const bool opaque = format == D3DXImageFormat::X1R5G5B5 || (v & 0x8000);
        return (opaque ? 0xFF000000u : 0) | Replicate5((v >> 10) & 0x1F) << 16 |
               Replicate5((v >> 5) & 0x1F) << 8 | Replicate5(v & 0x1F);
    }
    case D3DXImageFormat::A4R4G4B4: {
        const uint16_t v = ReadLe16(p);
        // Times 0x11 repeats the four bits, so 0xA becomes 0xAA and 0xF becomes 0xFF.
        return ((v >> 12) & 0xF) * 0x11u << 24 | ((v >> 8) & 0xF) * 0x11u << 16 |
               ((v >> 4) & 0xF) * 0x11u << 8 | (v & 0xF) * 0x11u;
    }
    default:
        return 0;
    }
}

// The four colours of a DXT colour block. DXT1 blocks whose first colour is not above the
// second have three colours and transparent black; DXT3 and DXT5 blocks always have four.
void ColourPalette(const uint8_t* block, bool alwaysFour, uint32_t out[4]) {
    const uint16_t c0 = ReadLe16(block), c1 = ReadLe16(block + 2);
    const uint32_t a = Rgb565(c0), b = Rgb565(c1);
    // Weighted mean taken channel by channel, so that none carries into its neighbour. With red
    // 255 and 0, mix(2, 1, 3) gives 170 and mix(1, 2, 3) gives 85.
    auto mix = [&](uint32_t wa, uint32_t wb, uint32_t div) {
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            result |= ((ca * wa + cb * wb) / div) << shift;
        }
        return result;
    };
    out[0] = a | 0xFF000000u;
    out[1] = b | 0xFF000000u;
    // The raw 16-bit values are compared, not the widened colours: their order tells the two kinds
    // of block apart.
    if (alwaysFour || c0 > c1) {
        out[2] = mix(2, 1, 3);
        out[3] = mix(1, 2, 3);
    } else {
        out[2] = mix(1, 1, 2);
        out[3] = 0;
    }
}

void ColourBlock(const uint8_t* block, bool alwaysFour, uint32_t pixels[16]) {
    uint32_t palette[4];
    ColourPalette(block, alwaysFour, palette);
    // Two bits a pixel, the first pixel lowest: pixel 5 takes bits 10 and 11.
    const uint32_t indexes = ReadLe32(block + 4);
    for (int i = 0; i < 16; ++i) {
        pixels[i] = palette[(indexes >> (2 * i)) & 3];
    }
}

void SetAlpha(uint32_t& pixel, uint32_t alpha) {
    pixel = (pixel & 0x00FFFFFFu) | alpha << 24;
}

} // namespace

namespace d3dximage {

// The record is only trusted as far as its own fields agree with its data.
bool CheckImage(const D3DXImage& image, std::string* error) {
    if (image.width == 0 || image.height == 0 || image.width > D3DX_MAX_IMAGE_SIDE ||
        image.height > D3DX_MAX_IMAGE_SIDE) {
        return Fail(error, "image size out of range");
    }
    const uint32_t rowBytes = DataPitch(image.format, image.width);
    // A row of 0 bytes is how an unknown format shows. Ruling it out also keeps the division below
    // from dividing by zero, because pitch must then be at least 1.
    if (rowBytes == 0) {
        return Fail(error, "unknown image format");
    }
    // Dividing the data size avoids a product that could overflow. The last row must be a full
    // pitch long too: with pitch 64 and 3 rows, 191 bytes give 2 and fail.
    if (image.pitch < rowBytes ||
        image.data.size() / image.pitch < DataRows(image.format, image.height)) {
        return Fail(error, "image data smaller than its size");
    }
    return true;
}

void DecodeDxtBlock(D3DXImageFormat format, const uint8_t* block, uint32_t pixels[16]) {
    if (format == D3DXImageFormat::DXT1) {
        ColourBlock(block, false, pixels);
        return;
    }
    // DXT3 and DXT5: 8 bytes of alpha, then a colour block that always has four colours.
    ColourBlock(block + 8, true, pixels);
    if (format == D3DXImageFormat::DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Two pixels share a byte, the earlier one in the low half: pixel 5 is the high half
            // of byte 2.
            const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
            SetAlpha(pixels[i], nibble * 0x11);
        }
        return;
    }
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    // The order of the two end values picks the table. From 255 and 0 come six steps between them,
    // the first 6 * 255 / 7 = 218; otherwise there are four steps, then fixed 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) {
            alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (uint32_t i = 1; i < 5; ++i) {
            alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 48 index bits are gathered in one number because a 3-bit index can cross a byte: pixel 5
    // takes bits 15 to 17.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= uint64_t{block[2 + i]} << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        SetAlpha(pixels[i], alpha[(bits >> (3 * i)) & 7]);
    }
}

} // namespace d3dximage

// Copies the image, unscaled, to the top left corner of a surface at least as large. The result is
// built apart, so surface stays untouched on failure and may be the same object as image.
bool D3DXPlaceImageOnSurface(const D3DXImage& image, uint32_t surfaceWidth, uint32_t surfaceHeight,
                             D3DXImage* surface, std::string* error) {
    if (!d3dximage::CheckImage(image, error)) {
        return false;
    }
    if (surfaceWidth < image.width || surfaceHeight < image.height ||
        surfaceWidth > D3DX_MAX_IMAGE_SIDE || surfaceHeight > D3DX_MAX_IMAGE_SIDE) {
        return Fail(error, "surface size out of range");
    }
    D3DXImage result;
    result.width = surfaceWidth;
    result.height = surfaceHeight;
    result.format = image.format;
    result.fileFormat = image.fileFormat;
    result.logicalFromFile = image.logicalFromFile;
    // A DDS record without logicalFromFile takes the surface's size as its logical size; the
    // others carry the image's over.
    if (image.fileFormat == D3DXIFF_DDS && !image.logicalFromFile) {
        result.logicalWidth = surfaceWidth;
        result.logicalHeight = surfaceHeight;
    } else {
        result.logicalWidth = image.logicalWidth;
        result.logicalHeight = image.logicalHeight;
    }
    result.pitch = DataPitch(image.format, surfaceWidth);
    // What the image does not cover stays zero. In A8R8G8B8 that is transparent black, but a zero
    // DXT1 block decodes to opaque black, since index 0 picks the first colour.
    result.data.assign(std::size_t{result.pitch} * DataRows(image.format, surfaceHeight), 0);
    const uint32_t rowBytes = DataPitch(image.format, image.width);
    const uint32_t rows = DataRows(image.format, image.height);
    // The two pitches may differ, so rows go one at a time. In DXT formats a row is one of blocks,
    // copied whole even when the image ends inside the last block.
    for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(result.data.data() + std::size_t{y} * result.pitch,
                    image.data.data() + std::size_t{y} * image.pitch, rowBytes);
    }
    *surface = std::move(result);
    return true;
}

// A 300 by 200 image gets a 512 by 256 surface. The call fails when a power exceeds
// D3DX_MAX_IMAGE_SIDE.
bool D3DXPlaceImageOnPow2Surface(const D3DXImage& image, D3DXImage* surface, std::string* error) {
    return D3DXPlaceImageOnSurface(image, D3DXNextPowerOfTwo(image.width),
                                   D3DXNextPowerOfTwo(image.height), surface, error);
}

bool D3DXConvertImageToA8R8G8B8(const D3DXImage& image, D3DXImage* out, std::string* error) {
    if (!d3dximage::CheckImage(image, error)) {
        return false;
    }
    D3DXImage result;
    result.width = image.width;
    result.height = image.height;
    result.logicalWidth = image.logicalWidth;
    result.logicalHeight = image.logicalHeight;
    result.logicalFromFile = image.logicalFromFile;
    result.fileFormat = image.fileFormat;
    result.format = D3DXImageFormat::A8R8G8B8;
    result.pitch = image.width * 4;
    result.data.resize(std::size_t{result.pitch} * image.height);
    if (const uint32_t blockBytes = BlockBytes(image.format)) {
        for (uint32_t by = 0; by < DataRows(image.format, image.height); ++by) {
            for (uint32_t bx = 0; bx < (image.width + 3) / 4; ++bx) {
                uint32_t pixels[16];
                d3dximage::DecodeDxtBlock(image.format,
                                          image.data.data() + std::size_t{by} * image.pitch +
                                              std::size_t{bx} * blockBytes,
                                          pixels);
                // A block decodes to 16 pixels, but those past the right or bottom edge have no
                // place in the result: at width 10 the third block gives 10 - 8 = 2 columns.
                const uint32_t rows = std::min(4u, image.height - by * 4);
                const uint32_t cols = std::min(4u, image.width - bx * 4);
                for (uint32_t y = 0; y < rows; ++y) {
                    for (uint32_t x = 0; x < cols; ++x) {
                        WriteLe32(result.data.data() + std::size_t{by * 4 + y} * result.pitch +
                                      std::size_t{bx * 4 + x} * 4,
                                  pixels[y * 4 + x]);
                    }
                }
            }
        }
    } else {
        const uint32_t bpp = D3DXImageBytesPerPixel(image.format);
        for (uint32_t y = 0; y < image.height; ++y) {
            const uint8_t* src = image.data.data() + std::size_t{y} * image.pitch;
            uint8_t* dst = result.data.data() + std::size_t{y} * result.pitch;
            for (uint32_t x = 0; x < image.width; ++x) {
                WriteLe32(dst + std::size_t{x} * 4, ToArgb(image.format, src + x * bpp));
            }
        }
    }
    *out = std::move(result);
    return true;
}
