// Small image files made in the tests: encoded with stb_image_write, or DDS bytes built
// field by field.
#pragma once

#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3dx/D3dxImage.h"

namespace d3dxtest {

// A w x h picture with a distinct colour per pixel: R = 40x, G = 60y, B = 200,
// A = 255 - 20 (x + y).
inline std::vector<uint8_t> PatternRgba(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y),
                                     200, static_cast<uint8_t>(255 - 20 * (x + y))});
        }
    }
    return rgba;
}

// Drops or keeps the alpha byte of RGBA pixels.
inline std::vector<uint8_t> Channels(const std::vector<uint8_t>& rgba, int comp) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        out.insert(out.end(), rgba.begin() + i, rgba.begin() + i + comp);
    }
    return out;
}

inline void AppendTo(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The picture as a file of the given kind, with comp (3 or 4) channels.
inline std::vector<uint8_t> Encode(D3DXIMAGE_FILEFORMAT kind, int w, int h, int comp) {
    const std::vector<uint8_t> pixels = Channels(PatternRgba(w, h), comp);
    std::vector<uint8_t> file;
    switch (kind) {
    case D3DXIFF_PNG:
        stbi_write_png_to_func(AppendTo, &file, w, h, comp, pixels.data(), w * comp);
        break;
    case D3DXIFF_BMP:
        stbi_write_bmp_to_func(AppendTo, &file, w, h, comp, pixels.data());
        break;
    case D3DXIFF_TGA:
        stbi_write_tga_to_func(AppendTo, &file, w, h, comp, pixels.data());
        break;
    case D3DXIFF_JPG:
        stbi_write_jpg_to_func(AppendTo, &file, w, h, comp, pixels.data(), 100);
        break;
    default:
        break;
    }
    return file;
}

inline void PutLe32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline uint32_t GetLe32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The fields of a DDS header that the tests vary.
struct DdsLayout {
    uint32_t width = 4, height = 4;
    uint32_t pfFlags = 0x41; // RGB with alpha
    uint32_t fourCC = 0;
    uint32_t bits = 32;
    uint32_t r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0xFF000000;
    uint32_t logicalWidth = 0, logicalHeight = 0; // the reserved words at 32 and 36
    uint32_t mipCount = 0;
    uint32_t caps2 = 0;
};

inline std::vector<uint8_t> BuildDds(const DdsLayout& s, const std::vector<uint8_t>& data) {
    // Header and data in one allocation of the final size.
    std::vector<uint8_t> f(128 + data.size(), 0);
    std::memcpy(f.data(), "DDS ", 4);
    PutLe32(f, 4, 124);
    PutLe32(f, 8, 0x1007 | (s.mipCount ? 0x20000 : 0)); // caps, height, width, format
    PutLe32(f, 12, s.height);
    PutLe32(f, 16, s.width);
    PutLe32(f, 28, s.mipCount);
    PutLe32(f, 32, s.logicalWidth);
    PutLe32(f, 36, s.logicalHeight);
    PutLe32(f, 76, 32);
    PutLe32(f, 80, s.pfFlags);
    PutLe32(f, 84, s.fourCC);
    PutLe32(f, 88, s.bits);
    PutLe32(f, 92, s.r);
    PutLe32(f, 96, s.g);
    PutLe32(f, 100, s.b);
    PutLe32(f, 104, s.a);
    PutLe32(f, 108, 0x1000);
    PutLe32(f, 112, s.caps2);
    if (!data.empty()) {
        std::memcpy(f.data() + 128, data.data(), data.size());
    }
    return f;
}

inline DdsLayout DxtSpec(D3DXImageFormat format, uint32_t w, uint32_t h) {
    DdsLayout s;
    s.width = w;
    s.height = h;
    s.pfFlags = 0x4;
    s.fourCC = static_cast<uint32_t>(format);
    s.bits = s.r = s.g = s.b = s.a = 0;
    return s;
}

} // namespace d3dxtest
