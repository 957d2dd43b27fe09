// Image files held in memory, decoded into records that the device uploads as textures,
// and surfaces written back to image files (screenshots). No device is involved here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t D3DXMakeFourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// Pixel layouts of decoded images. The values are the device's format codes, so a
// static_cast turns one into the other. Multi-byte pixels are little-endian words:
// A8R8G8B8 is the u32 0xAARRGGBB, stored as the bytes B, G, R, A.
enum class D3DXImageFormat : uint32_t {
    Unknown = 0,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22, // the top byte is 0xFF after decoding
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    DXT1 = D3DXMakeFourCC('D', 'X', 'T', '1'), // 4x4 blocks of 8 bytes
    DXT3 = D3DXMakeFourCC('D', 'X', 'T', '3'), // 4x4 blocks of 16 bytes
    DXT5 = D3DXMakeFourCC('D', 'X', 'T', '5'), // 4x4 blocks of 16 bytes
};

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

// Images wider or taller than this are refused before anything is allocated.
constexpr uint32_t D3DX_MAX_IMAGE_SIDE = 8192;

struct D3DXIMAGE_INFO {
    uint32_t Width = 0, Height = 0;
    uint32_t Depth = 1;
    uint32_t MipLevels = 1; // levels in the file; only the first is decoded
    D3DXImageFormat Format = D3DXImageFormat::Unknown; // what decoding gives
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

struct D3DXImage {
    uint32_t width = 0, height = 0; // pixels held in data
    // The size the picture is drawn at: a DDS file's two size words at bytes 32 and 36
    // when they are not both 0; otherwise width and height.
    uint32_t logicalWidth = 0, logicalHeight = 0;
    // True when the logical size came from the DDS size words.
    bool logicalFromFile = false;
    D3DXImageFormat format = D3DXImageFormat::Unknown;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    uint32_t pitch = 0;        // bytes from one row to the next (one row of 4x4 blocks for DXT)
    std::vector<uint8_t> data; // rows top first, pitch x rows bytes
};

// Bytes per pixel, or 0 for the block formats and Unknown.
uint32_t D3DXImageBytesPerPixel(D3DXImageFormat format);
bool D3DXImageIsBlockFormat(D3DXImageFormat format);
// The smallest power of two at or above n (1 for 0; 2^31 for n above it).
uint32_t D3DXNextPowerOfTwo(uint32_t n);

// The kind, size and format of an image file without decoding its pixels.
bool D3DXGetImageInfoFromFileInMemory(const void* file, std::size_t size, D3DXIMAGE_INFO* info,
                                      std::string* error = nullptr);

// Decodes an image file held in memory, recognised by its content: PNG, JPEG, BMP and
// TGA become A8R8G8B8 (pictures with alpha) or X8R8G8B8; DDS keeps its format (DXT1/3/5
// stay compressed, 16-bit formats stay 16-bit, other uncompressed layouts become
// A8R8G8B8 or X8R8G8B8). Only the first mip level is read. On failure returns false,
// sets error and leaves out alone.
bool D3DXLoadImageFromFileInMemory(const void* file, std::size_t size, D3DXImage* out,
                                   std::string* error = nullptr);

// Copies image into the top-left corner of a zero-filled surface of the given size, which
// must hold it (DXT images are copied by whole 4x4 blocks). surface gets the surface size as width
// and height; its logical size stays the image's, except that a DDS image without size words takes
// the surface size, as the texture manager reports it.
bool D3DXPlaceImageOnSurface(const D3DXImage& image, uint32_t surfaceWidth, uint32_t surfaceHeight,
                             D3DXImage* surface, std::string* error = nullptr);
// The same on the smallest surface with power-of-two sides.
bool D3DXPlaceImageOnPow2Surface(const D3DXImage& image, D3DXImage* surface,
                                 std::string* error = nullptr);

// Any format (DXT decompressed) as A8R8G8B8; formats without alpha get 0xFF.
bool D3DXConvertImageToA8R8G8B8(const D3DXImage& image, D3DXImage* out,
                                std::string* error = nullptr);

// Encodes 32-bit pixels (A8R8G8B8 or X8R8G8B8) as an image file: BMP (24 bits, bottom-up),
// JPG, PNG or TGA. firstRow is the picture's top row and pitch the byte step to the next
// row down; a negative pitch reads a bottom-up buffer. X8R8G8B8 is written without alpha.
bool D3DXSaveImageToMemory(D3DXIMAGE_FILEFORMAT fileFormat, const uint8_t* firstRow,
                           std::ptrdiff_t pitch, uint32_t width, uint32_t height,
                           D3DXImageFormat format, std::vector<uint8_t>* out,
                           std::string* error = nullptr);
// Any image of D3DXImage, converted as needed.
bool D3DXSaveImageToMemory(D3DXIMAGE_FILEFORMAT fileFormat, const D3DXImage& image,
                           std::vector<uint8_t>* out, std::string* error = nullptr);
bool D3DXSaveImageToFile(const char* path, D3DXIMAGE_FILEFORMAT fileFormat, const uint8_t* firstRow,
                         std::ptrdiff_t pitch, uint32_t width, uint32_t height,
                         D3DXImageFormat format, std::string* error = nullptr);
bool D3DXSaveImageToFile(const char* path, D3DXIMAGE_FILEFORMAT fileFormat, const D3DXImage& image,
                         std::string* error = nullptr);
