// Helpers shared by the image decoders, the surface code and the writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx/D3dxImage.h"

namespace d3dximage {

// Sets error (when given) and returns false, so failures read `return Fail(error, ...)`.
bool Fail(std::string* error, const std::string& message);

inline uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Bytes per 4x4 block of the DXT formats, 0 for the others.
uint32_t BlockBytes(D3DXImageFormat format);
// Rows of data: pixel rows, or rows of 4x4 blocks.
uint32_t DataRows(D3DXImageFormat format, uint32_t height);
// Bytes of one row of data.
uint32_t DataPitch(D3DXImageFormat format, uint32_t width);

// Whether a record's size, format, pitch and data agree, so that it can be read safely.
bool CheckImage(const D3DXImage& image, std::string* error);

// False (with error) for a BMP, TGA or PNG file that ends before its data does.
bool FileComplete(D3DXIMAGE_FILEFORMAT kind, const uint8_t* file, std::size_t size,
                  std::string* error);
// False (with error) for a JPEG file with a Huffman table of more than 256 codes, which
// stb_image 2.27 would write past its tables for, even when only reading the header.
bool JpegTablesSafe(const uint8_t* file, std::size_t size, std::string* error);

bool IsDds(const uint8_t* file, std::size_t size);
bool DdsInfo(const uint8_t* file, std::size_t size, D3DXIMAGE_INFO* info, std::string* error);
bool DdsDecode(const uint8_t* file, std::size_t size, D3DXImage* out, std::string* error);

// Decodes one 4x4 block into 16 A8R8G8B8 pixels, row by row.
void DecodeDxtBlock(D3DXImageFormat format, const uint8_t* block, uint32_t pixels[16]);

} // namespace d3dximage
