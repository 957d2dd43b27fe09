// Uncompressed 32-bit DDS pictures (A8R8G8B8, one level) for the tools' textures:
//   "DDS ", a 124-byte header (size 124; flags caps, height, width, pitch, pixel format;
//   height, width, pitch = width x 4; the first two reserved words hold the picture's
//   width and height, as the client expects of our pictures), a 32-byte pixel format
//   (RGB with alpha, 32 bits, masks 0xFF0000, 0xFF00, 0xFF, 0xFF000000), caps 0x1000;
//   then the rows top first, each pixel 0xAARRGGBB stored little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace dds {

inline void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// pixels: width x height values 0xAARRGGBB, top row first. Empty for a picture without
// pixels or with fewer pixels than its size.
inline std::vector<uint8_t> BuildDds(uint32_t width, uint32_t height,
                                     const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> out;
    if (width == 0 || height == 0 || pixels.size() / width < height) {
        return out;
    }
    out.reserve(128 + static_cast<size_t>(width) * height * 4);
    PutU32(out, 0x20534444); // "DDS "
    PutU32(out, 124);
    PutU32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);
    PutU32(out, height);
    PutU32(out, width);
    PutU32(out, width * 4);
    PutU32(out, 0); // depth
    PutU32(out, 0); // levels
    PutU32(out, width);
    PutU32(out, height);
    for (int i = 2; i < 11; ++i) {
        PutU32(out, 0);
    }
    PutU32(out, 32);
    PutU32(out, 0x1 | 0x40);
    PutU32(out, 0); // no four-character code
    PutU32(out, 32);
    PutU32(out, 0xFF0000);
    PutU32(out, 0xFF00);
    PutU32(out, 0xFF);
    PutU32(out, 0xFF000000);
    PutU32(out, 0x1000);
    for (int i = 0; i < 4; ++i) {
        PutU32(out, 0); // caps 2-4, reserved
    }
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        PutU32(out, pixels[i]);
    }
    return out;
}

} // namespace dds
