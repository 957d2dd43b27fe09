// Recognises an image file by its content and decodes it: DDS here, the others with
// stb_image.

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/d3dx/ImageInternal.h"

using d3dximage::Fail;

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The TGA header has no magic number: accept only plausible field values, so that files
// of the other kinds stb_image knows (GIF, PSD, HDR, ...) are refused.
bool LooksLikeTga(const uint8_t* f, std::size_t size) {
    // The fixed TGA header is 18 bytes, and the field reads below rely on this check.
    if (size < 18) {
        return false;
    }
    const uint8_t mapType = f[1], type = f[2], bits = f[16];
    // Types 1 to 3 are uncompressed and 9 to 11 are their run-length forms: colour-mapped,
    // true-colour and grey.
    const bool typeOk =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool bitsOk = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    const bool sizeOk = d3dximage::ReadLe16(f + 12) != 0 && d3dximage::ReadLe16(f + 14) != 0;
    return mapType <= 1 && typeOk && bitsOk && sizeOk;
}

// The order matters: TGA is tried last because it is only guessed from plausible values, while the
// others have a signature. kind is set only when the result is true.
bool Recognise(const uint8_t* f, std::size_t size, D3DXIMAGE_FILEFORMAT* kind) {
    if (d3dximage::IsDds(f, size)) {
        *kind = D3DXIFF_DDS;
    } else if (size >= 8 && std::memcmp(f, kPngSignature, 8) == 0) {
        *kind = D3DXIFF_PNG;
    } else if (size >= 3 && f[0] == 0xFF && f[1] == 0xD8 && f[2] == 0xFF) {
        *kind = D3DXIFF_JPG;
    } else if (size >= 2 && f[0] == 'B' && f[1] == 'M') {
        *kind = D3DXIFF_BMP;
    } else if (LooksLikeTga(f, size)) {
        *kind = D3DXIFF_TGA;
    } else {
        return false;
    }
    return true;
}

// A PNG has alpha when its colour type carries it or a tRNS chunk comes before the
// pixel data (stb_image then fills the alpha channel from it).
bool PngHasAlpha(const uint8_t* f, std::size_t size) {
    // Byte 25 is the colour type: 8 signature bytes, 8 of chunk length and type, then width,
    // height and bit depth take 9 more. Bit 4 is set for grey with alpha (4) and RGB with alpha
    // (6).
    if (size > 25 && (f[25] & 4)) {
        return true;
    }
    std::size_t pos = 8;
    // The subtraction relies on pos never passing size. Recognise guarantees the first 8 bytes,
    // and the checks in the loop keep it true after each chunk.
    while (size - pos >= 8) {
        const uint32_t length = (uint32_t{f[pos]} << 24) | (uint32_t{f[pos + 1]} << 16) |
                                (uint32_t{f[pos + 2]} << 8) | f[pos + 3];
        const uint8_t* type = f + pos + 4;
        if (std::memcmp(type, "tRNS", 4) == 0) {
            return true;
        }
        // A tRNS chunk only counts before the pixel data, so the search ends at the first IDAT.
        // The length is compared with what remains, which avoids adding an arbitrary 32-bit number
        // to pos first.
        if (std::memcmp(type, "IDAT", 4) == 0 || length > size - pos - 8) {
            return false;
        }
        pos += std::size_t{8} + length;
        if (size - pos < 4) {
            return false;
        }
        pos += 4; // CRC
    }
    return false;
}

const char* KindName(D3DXIMAGE_FILEFORMAT kind) {
    switch (kind) {
    case D3DXIFF_PNG:
        return "PNG";
    case D3DXIFF_JPG:
        return "JPEG";
    case D3DXIFF_BMP:
        return "BMP";
    case D3DXIFF_TGA:
        return "TGA";
    default:
        return "DDS";
    }
}

// Must be called right after the failing stb_image call, since the library keeps only its latest
// reason.
std::string StbFailure(D3DXIMAGE_FILEFORMAT kind) {
    const char* reason = stbi_failure_reason();
    return std::string(KindName(kind)) + ": " + (reason ? reason : "cannot decode");
}

// Size and format of a file that stb_image decodes, checked against the size limit.
bool StbInfo(const uint8_t* f, std::size_t size, D3DXIMAGE_FILEFORMAT kind, D3DXIMAGE_INFO* info,
             std::string* error) {
    // stb_image takes the length as an int, so a larger size would not survive the casts here and
    // in StbDecode.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        return Fail(error, std::string(KindName(kind)) + ": file too large");
    }
    // This must precede the first stb_image call: even the info query parses Huffman tables that
    // come before the frame header.
    if (kind == D3DXIFF_JPG && !d3dximage::JpegTablesSafe(f, size, error)) {
        return false;
    }
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(f, static_cast<int>(size), &w, &h, &comp)) {
        return Fail(error, StbFailure(kind));
    }
    if (w <= 0 || h <= 0) {
        return Fail(error, std::string(KindName(kind)) + ": empty image");
    }
    if (static_cast<uint32_t>(w) > D3DX_MAX_IMAGE_SIDE ||
        static_cast<uint32_t>(h) > D3DX_MAX_IMAGE_SIDE) {
        return Fail(error, std::string(KindName(kind)) + ": image too large (" + std::to_string(w) +
                               " x " + std::to_string(h) + ")");
    }
    // For the other kinds, two components mean grey with alpha and four mean RGB with alpha. PNG
    // files are judged by their own chunks, so that transparency given by tRNS counts.
    const bool alpha = kind == D3DXIFF_PNG ? PngHasAlpha(f, size) : (comp == 2 || comp == 4);
    D3DXIMAGE_INFO result;
    result.Width = static_cast<uint32_t>(w);
    result.Height = static_cast<uint32_t>(h);
    result.Format = alpha ? D3DXImageFormat::A8R8G8B8 : D3DXImageFormat::X8R8G8B8;
    result.ImageFileFormat = kind;
    *info = result;
    return true;
}

// Queries the size first, then checks completeness, then decodes, so oversized or truncated files
// are refused before any pixels are allocated.
bool StbDecode(const uint8_t* f, std::size_t size, D3DXIMAGE_FILEFORMAT kind, D3DXImage* out,
               std::string* error) {
    D3DXIMAGE_INFO info;
    if (!StbInfo(f, size, kind, &info, error) || !d3dximage::FileComplete(kind, f, size, error)) {
        return false;
    }
    int w = 0, h = 0, comp = 0;
    // Asking for 4 components gives RGBA whatever the file stores; comp still receives the file's
    // own count. The smart pointer frees the pixels on the early returns as well.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(f, static_cast<int>(size), &w, &h, &comp, 4), stbi_image_free);
    if (!pixels) {
        return Fail(error, StbFailure(kind));
    }
    // The copy below is sized from info while the buffer was allocated for w by h, so a mismatch
    // could read outside it.
    if (static_cast<uint32_t>(w) != info.Width || static_cast<uint32_t>(h) != info.Height) {
        return Fail(error, std::string(KindName(kind)) + ": inconsistent image size");
    }
    D3DXImage image;
    image.width = image.logicalWidth = info.Width;
    image.height = image.logicalHeight = info.Height;
    image.format = info.Format;
    image.fileFormat = kind;
    image.pitch = info.Width * 4;
    // One bulk copy, then RGBA bytes to the B, G, R, A of A8R8G8B8 in place: in unoptimised
    // builds a byte-wise loop over both buffers was the larger cost.
    image.data.assign(pixels.get(), pixels.get() + std::size_t{image.pitch} * info.Height);
    const bool opaque = info.Format == D3DXImageFormat::X8R8G8B8;
    uint8_t* p = image.data.data();
    const std::size_t bytes = image.data.size();
    // Swaps red and blue in each pixel: bytes 10 20 30 40 become 30 20 10 40, or 30 20 10 255 when
    // the format has no alpha.
    for (std::size_t i = 0; i < bytes; i += 4) {
        const uint8_t red = p[i];
        p[i] = p[i + 2];
        p[i + 2] = red;
        if (opaque) {
            p[i + 3] = 0xFF;
        }
    }
    *out = std::move(image);
    return true;
}

} // namespace

// Does not run FileComplete, so a truncated file may yield its info here and still fail to load. A
// null pointer is reported as an unrecognised file.
bool D3DXGetImageInfoFromFileInMemory(const void* file, std::size_t size, D3DXIMAGE_INFO* info,
                                      std::string* error) {
    const auto* f = static_cast<const uint8_t*>(file);
    D3DXIMAGE_FILEFORMAT kind;
    if (!f || !Recognise(f, size, &kind)) {
        return Fail(error, "unrecognised image file");
    }
    if (kind == D3DXIFF_DDS) {
        return d3dximage::DdsInfo(f, size, info, error);
    }
    return StbInfo(f, size, kind, info, error);
}

// Uses the same recognition as the info query, so both agree on the kind of file. On failure out
// is left unchanged.
bool D3DXLoadImageFromFileInMemory(const void* file, std::size_t size, D3DXImage* out,
                                   std::string* error) {
    const auto* f = static_cast<const uint8_t*>(file);
    D3DXIMAGE_FILEFORMAT kind;
    if (!f || !Recognise(f, size, &kind)) {
        return Fail(error, "unrecognised image file");
    }
    if (kind == D3DXIFF_DDS) {
        return d3dximage::DdsDecode(f, size, out, error);
    }
    return StbDecode(f, size, kind, out, error);
}
