// Checks made before stb_image decodes a file. It reads past the end of a truncated BMP
// or TGA file as zeros and reports success; it allocates a PNG chunk's declared length
// before finding that the file is shorter; and its JPEG reader (2.27) writes past its
// Huffman tables when a table declares more than 256 codes.

#include <cstdlib>
#include <cstring>

#include "platform/d3dx/ImageInternal.h"

namespace d3dximage {

namespace {

int32_t ReadLe32Signed(const uint8_t* p) {
    return static_cast<int32_t>(ReadLe32(p));
}

bool BmpComplete(const uint8_t* f, std::size_t size, std::string* error) {
    if (size < 26) {
        return Fail(error, "BMP: truncated header");
    }
    const uint32_t offset = ReadLe32(f + 10);
    const uint32_t infoSize = ReadLe32(f + 14);
    uint64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    if (infoSize == 12) { // the old OS/2 header
        width = ReadLe16(f + 18);
        height = ReadLe16(f + 20);
        bits = ReadLe16(f + 24);
    } else {
        if (size < 34) {
            return Fail(error, "BMP: truncated header");
        }
        width = static_cast<uint64_t>(std::llabs(ReadLe32Signed(f + 18)));
        height = static_cast<uint64_t>(std::llabs(ReadLe32Signed(f + 22)));
        bits = ReadLe16(f + 28);
        compression = ReadLe32(f + 30);
    }
    // Run-length compressed bitmaps have no fixed size (and stb_image refuses them).
    if (compression != 0 && compression != 3 && compression != 6) {
        return true;
    }
    const uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (offset > size || (size - offset) / (rowBytes ? rowBytes : 1) < height) {
        return Fail(error, "BMP: truncated pixel data");
    }
    return true;
}

bool TgaComplete(const uint8_t* f, std::size_t size, std::string* error) {
    const uint32_t mapEntryBytes = (f[7] + 7u) / 8u;
    const uint32_t pixelBytes = (f[16] + 7u) / 8u;
    std::size_t pos = 18 + std::size_t{f[0]};
    if (f[1] == 1) {
        pos += std::size_t{ReadLe16(f + 5)} * mapEntryBytes;
    }
    const uint64_t pixels = uint64_t{ReadLe16(f + 12)} * ReadLe16(f + 14);
    if (pos > size) {
        return Fail(error, "TGA: truncated header");
    }
    if (f[2] < 9) {
        if ((size - pos) / pixelBytes < pixels) {
            return Fail(error, "TGA: truncated pixel data");
        }
        return true;
    }
    // Run-length packets: a count byte, then one pixel repeated or count pixels.
    for (uint64_t done = 0; done < pixels;) {
        if (pos >= size) {
            return Fail(error, "TGA: truncated pixel data");
        }
        const uint8_t head = f[pos++];
        const uint32_t count = (head & 0x7Fu) + 1;
        const std::size_t bytes = (head & 0x80) ? pixelBytes : std::size_t{count} * pixelBytes;
        if (size - pos < bytes) {
            return Fail(error, "TGA: truncated pixel data");
        }
        pos += bytes;
        done += count;
    }
    return true;
}

bool PngComplete(const uint8_t* f, std::size_t size, std::string* error) {
    // Chunks: a big-endian length, a type, the data and a CRC, up to IEND.
    for (std::size_t pos = 8; size - pos >= 8;) {
        const uint32_t length = uint32_t{f[pos]} << 24 | uint32_t{f[pos + 1]} << 16 |
                                uint32_t{f[pos + 2]} << 8 | f[pos + 3];
        if (length > size - pos - 8 || size - pos - 8 - length < 4) {
            return Fail(error, "PNG: truncated chunk");
        }
        if (std::memcmp(f + pos + 4, "IEND", 4) == 0) {
            return true;
        }
        pos += std::size_t{12} + length;
    }
    return Fail(error, "PNG: no end chunk");
}

uint8_t ByteAt(const uint8_t* f, std::size_t size, std::size_t pos) {
    return pos < size ? f[pos] : 0; // stb_image reads zeros past the end as well
}

} // namespace

// Tables can follow any scan (progressive files), so the whole file is walked, segment by
// segment and through the entropy-coded data, the way stb_image reads it.
bool JpegTablesSafe(const uint8_t* f, std::size_t size, std::string* error) {
    std::size_t pos = 2;
    while (pos + 1 < size) {
        const uint8_t marker = f[pos + 1];
        if (f[pos] != 0xFF || marker == 0xFF) {
            ++pos; // entropy-coded data or fill bytes
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2; // no length field
            continue;
        }
        if (marker == 0xD9) {
            return true;
        }
        const std::size_t length =
            std::size_t{ByteAt(f, size, pos + 2)} << 8 | ByteAt(f, size, pos + 3);
        if (marker != 0xC4) {
            pos += 2 + length;
            continue;
        }
        // Each table: class and id, 16 code counts, then as many values as codes.
        long remaining = static_cast<long>(length) - 2;
        std::size_t p = pos + 4;
        while (remaining > 0) {
            uint32_t codes = 0;
            for (std::size_t i = 1; i <= 16; ++i) {
                codes += ByteAt(f, size, p + i);
            }
            if (codes > 256) {
                return Fail(error, "JPEG: bad Huffman table");
            }
            p += 17 + codes;
            remaining -= 17 + static_cast<long>(codes);
        }
        if (remaining != 0) {
            return true; // stb_image refuses the file at this segment
        }
        pos = p;
    }
    return true;
}

bool FileComplete(D3DXIMAGE_FILEFORMAT kind, const uint8_t* f, std::size_t size,
                  std::string* error) {
    switch (kind) {
    case D3DXIFF_BMP:
        return BmpComplete(f, size, error);
    case D3DXIFF_TGA:
        return TgaComplete(f, size, error);
    case D3DXIFF_PNG:
        return PngComplete(f, size, error);
    default:
        return true; // stb_image refuses truncated JPEG files itself
    }
}

} // namespace d3dximage
