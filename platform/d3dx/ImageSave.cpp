// Image files from 32-bit pixels: BMP written here, JPEG, PNG and TGA with
// stb_image_write.

#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/d3dx/ImageInternal.h"

using d3dximage::Fail;
using d3dximage::WriteLe32;

namespace {

constexpr int kJpegQuality = 90;

// Receives the encoded file from stb_image_write, which may call it many times for one picture, so
// each piece goes at the end.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// firstRow is the top row of the picture, not the lowest address: with a negative pitch the later
// rows lie before it in memory.
const uint8_t* Row(const uint8_t* firstRow, std::ptrdiff_t pitch, uint32_t y) {
    return firstRow + pitch * static_cast<std::ptrdiff_t>(y);
}

// 24-bit, bottom-up, rows padded to four bytes: what every viewer reads.
void WriteBmp(const uint8_t* firstRow, std::ptrdiff_t pitch, uint32_t width, uint32_t height,
              std::vector<uint8_t>* out) {
    // BMP rows end on a four-byte boundary: 5 pixels take 15 bytes and are stored in 16.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * height;
    // 14 bytes of file header and 40 of info header, then the pixels. Header fields not set below
    // and the padding of each row keep the zero given here.
    std::vector<uint8_t> file(54 + std::size_t{pixelBytes}, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    WriteLe32(h + 2, 54 + pixelBytes);
    WriteLe32(h + 10, 54); // pixel data offset
    WriteLe32(h + 14, 40); // info header size
    WriteLe32(h + 18, width);
    WriteLe32(h + 22, height); // positive: bottom row first
    h[26] = 1;                 // planes
    h[28] = 24;                // bits per pixel
    WriteLe32(h + 34, pixelBytes);
    WriteLe32(h + 38, 2835); // 72 dots per inch
    WriteLe32(h + 42, 2835);
    for (uint32_t y = 0; y < height; ++y) {
        // The last source row is written first, since the file runs bottom-up.
        const uint8_t* src = Row(firstRow, pitch, height - 1 - y);
        uint8_t* dst = h + 54 + std::size_t{y} * rowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            std::memcpy(dst + x * 3, src + x * 4, 3); // B, G, R
        }
    }
    *out = std::move(file);
}

// Tightly packed R, G, B (and A) rows, top first, as stb_image_write takes them.
std::vector<uint8_t> ToRgb(const uint8_t* firstRow, std::ptrdiff_t pitch, uint32_t width,
                           uint32_t height, int comp) {
    std::vector<uint8_t> rgb(std::size_t{width} * height * comp);
    uint8_t* dst = rgb.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = Row(firstRow, pitch, y);
        for (uint32_t x = 0; x < width; ++x, src += 4, dst += comp) {
            // A 32-bit pixel lies in memory as B, G, R, A, so red and blue change places.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (comp == 4) {
                dst[3] = src[3];
            }
        }
    }
    return rgb;
}

} // namespace

bool D3DXSaveImageToMemory(D3DXIMAGE_FILEFORMAT fileFormat, const uint8_t* firstRow,
                           std::ptrdiff_t pitch, uint32_t width, uint32_t height,
                           D3DXImageFormat format, std::vector<uint8_t>* out, std::string* error) {
    if (format != D3DXImageFormat::A8R8G8B8 && format != D3DXImageFormat::X8R8G8B8) {
        return Fail(error, "only 32-bit pixels can be saved directly");
    }
    if (!firstRow || width == 0 || height == 0 || width > D3DX_MAX_IMAGE_SIDE ||
        height > D3DX_MAX_IMAGE_SIDE) {
        return Fail(error, "image size out of range");
    }
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width) * 4;
    // Either sign is allowed as long as rows do not overlap: for 10 pixels, 40 and -40 pass, 36
    // and 0 do not. The length of the caller's buffer is not known here, so the caller must vouch
    // for it.
    if (pitch < rowBytes && -pitch < rowBytes) {
        return Fail(error, "row pitch smaller than a row");
    }
    if (fileFormat == D3DXIFF_BMP) {
        WriteBmp(firstRow, pitch, width, height, out);
        return true;
    }
    // Alpha is kept only for A8R8G8B8, and not in JPEG, which has no place for it.
    const int comp = (format == D3DXImageFormat::A8R8G8B8 && fileFormat != D3DXIFF_JPG) ? 4 : 3;
    const std::vector<uint8_t> rgb = ToRgb(firstRow, pitch, width, height, comp);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    std::vector<uint8_t> file;
    int ok = 0;
    switch (fileFormat) {
    case D3DXIFF_JPG:
        ok = stbi_write_jpg_to_func(AppendBytes, &file, w, h, comp, rgb.data(), kJpegQuality);
        break;
    case D3DXIFF_PNG:
        ok = stbi_write_png_to_func(AppendBytes, &file, w, h, comp, rgb.data(), w * comp);
        break;
    case D3DXIFF_TGA:
        ok = stbi_write_tga_to_func(AppendBytes, &file, w, h, comp, rgb.data());
        break;
    default:
        return Fail(error, "images of this type cannot be saved");
    }
    // The encoders return 0 on failure; the bytes gathered so far stay in the local vector, and
    // out keeps its old content.
    if (!ok) {
        return Fail(error, "image encoding failed");
    }
    *out = std::move(file);
    return true;
}

bool D3DXSaveImageToMemory(D3DXIMAGE_FILEFORMAT fileFormat, const D3DXImage& image,
                           std::vector<uint8_t>* out, std::string* error) {
    if (image.format == D3DXImageFormat::A8R8G8B8 || image.format == D3DXImageFormat::X8R8G8B8) {
        // Proves that the data covers every row before a bare pointer is handed on, since the
        // other overload sees no length.
        if (!d3dximage::CheckImage(image, error)) {
            return false;
        }
        return D3DXSaveImageToMemory(fileFormat, image.data.data(), image.pitch, image.width,
                                     image.height, image.format, out, error);
    }
    // 16-bit and DXT images become A8R8G8B8 first, so the second call takes the direct path above.
    // Their PNG and TGA files therefore have four channels, even from R5G6B5, where alpha is 255
    // throughout.
    D3DXImage converted;
    return D3DXConvertImageToA8R8G8B8(image, &converted, error) &&
           D3DXSaveImageToMemory(fileFormat, converted, out, error);
}

namespace {

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes, std::string* error) {
    if (!path || !*path) {
        return Fail(error, "no file name");
    }
    // Opening empties an existing file at once, so the picture has to be fully encoded before this
    // point.
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        return Fail(error, std::string("cannot create ") + path + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose may set errno anew, so the reason of a failed fwrite is kept first.
    const int savedErrno = errno;
    // fclose comes first in the test, so the file is closed even after a short write. It also
    // flushes the last buffered bytes, so a full disk may show only here.
    if (std::fclose(f) != 0 || !written) {
        // A half-written picture is worse than none.
        std::remove(path);
        return Fail(error, std::string("cannot write ") + path + ": " +
                               std::strerror(written ? errno : savedErrno));
    }
    return true;
}

} // namespace

// A picture that cannot be encoded never reaches WriteFile, so a file already at path survives
// that failure.
bool D3DXSaveImageToFile(const char* path, D3DXIMAGE_FILEFORMAT fileFormat, const uint8_t* firstRow,
                         std::ptrdiff_t pitch, uint32_t width, uint32_t height,
                         D3DXImageFormat format, std::string* error) {
    std::vector<uint8_t> bytes;
    return D3DXSaveImageToMemory(fileFormat, firstRow, pitch, width, height, format, &bytes,
                                 error) &&
           WriteFile(path, bytes, error);
}

bool D3DXSaveImageToFile(const char* path, D3DXIMAGE_FILEFORMAT fileFormat, const D3DXImage& image,
                         std::string* error) {
    std::vector<uint8_t> bytes;
    return D3DXSaveImageToMemory(fileFormat, image, &bytes, error) && WriteFile(path, bytes, error);
}
