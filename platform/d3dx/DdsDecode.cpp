// DDS files: 128 bytes of header, then the levels. Only the first level is read.

#include <bit>
#include <cstring>
#include <utility>

#include "platform/d3dx/ImageInternal.h"

namespace d3dximage {

namespace {

constexpr std::size_t kHeaderBytes = 128; // "DDS " plus the 124-byte header
// The mip count and depth fields are read only when their flag is set in the header.
constexpr uint32_t kMipCountFlag = 0x20000;
constexpr uint32_t kDepthFlag = 0x800000;
// Bits of the capability word at offset 112; ReadHeader refuses a file with either one set.
constexpr uint32_t kCubeMap = 0x200;
constexpr uint32_t kVolume = 0x200000;

// Pixel-format flags.
constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kAlphaOnly = 0x2;
constexpr uint32_t kFourCC = 0x4;
constexpr uint32_t kRgb = 0x40;
constexpr uint32_t kLuminance = 0x20000;

// One colour channel inside a packed pixel. A mask of 0 means the channel is absent and leaves max
// at 0, which Expand and ConvertPixel test.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0; // the channel's largest value after shifting
};

// For the mask 0x7E0 the shift is 5 and max is 63. A zero mask is skipped because countr_zero
// would return 32, and shifting a 32-bit value that far is undefined.
Channel MakeChannel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask) {
        c.shift = std::countr_zero(mask);
        c.max = mask >> c.shift;
    }
    return c;
}

// Scales a channel to 0..255, rounding to nearest by adding half the divisor. For a 5-bit channel
// holding 16: (16 * 255 + 15) / 31 = 132. The 64-bit arithmetic keeps the product from overflowing
// with very wide masks.
uint32_t Expand(const Channel& c, uint32_t pixel) {
    if (!c.max) {
        return 0;
    }
    const uint64_t v = (pixel & c.mask) >> c.shift;
    return static_cast<uint32_t>((v * 255 + c.max / 2) / c.max);
}

// How the first level's pixels are turned into the decoded image.
struct Layout {
    D3DXImageFormat format = D3DXImageFormat::Unknown; // of the decoded image
    uint32_t fileBytesPerPixel = 0;                    // 0 for the block formats
    bool copy = false;                                 // stored as the format already
    bool luminance = false;                            // one grey channel in the red mask
    Channel r, g, b, a;
};

// Result of ReadHeader, shared by DdsInfo and DdsDecode. The logical sizes stay 0 when the file
// does not state them.
struct Header {
    uint32_t width = 0, height = 0, levels = 1;
    uint32_t logicalWidth = 0, logicalHeight = 0;
    Layout layout;
};

// ReadLayout needs all five numbers to match before it treats the pixels as directly copyable.
struct KnownMasks {
    uint32_t bits, r, g, b, a;
    D3DXImageFormat format;
};

// Layouts the device takes as they are.
constexpr KnownMasks kKnown[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DXImageFormat::A8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DXImageFormat::X8R8G8B8},
    {16, 0xF800, 0x7E0, 0x1F, 0, D3DXImageFormat::R5G6B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DXImageFormat::A1R5G5B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0, D3DXImageFormat::X1R5G5B5},
    {16, 0xF00, 0xF0, 0xF, 0xF000, D3DXImageFormat::A4R4G4B4},
};

// Turns a code into text for error messages, lowest byte first: 0x31545844 gives "DXT1".
// Unprintable bytes become '?', so the message stays readable whatever the file holds.
std::string FourCCText(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char ch = static_cast<char>(code >> (8 * i));
        text += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    }
    return text;
}

// pf points at the 32-byte pixel-format block. Block formats are settled by their code alone; the
// others are either matched against kKnown or described by masks for ConvertPixel.
bool ReadLayout(const uint8_t* pf, Layout* layout, std::string* error) {
    const uint32_t flags = ReadLe32(pf + 4);
    if (flags & kFourCC) {
        const uint32_t code = ReadLe32(pf + 8);
        for (D3DXImageFormat f :
             {D3DXImageFormat::DXT1, D3DXImageFormat::DXT3, D3DXImageFormat::DXT5}) {
            // The enum values of these formats must equal the codes stored in files, as this
            // comparison is the only link between them.
            if (code == static_cast<uint32_t>(f)) {
                layout->format = f;
                return true;
            }
        }
        return Fail(error, "DDS: unsupported compressed format \"" + FourCCText(code) + "\"");
    }
    if (!(flags & (kRgb | kLuminance | kAlphaOnly))) {
        return Fail(error, "DDS: unsupported pixel format");
    }
    const uint32_t bits = ReadLe32(pf + 12);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return Fail(error, "DDS: unsupported bit count " + std::to_string(bits));
    }
    const bool hasAlpha = (flags & (kAlphaPixels | kAlphaOnly)) != 0;
    // Masks whose flag is missing count as 0, so leftover values in unused fields neither fail the
    // range check below nor add a channel. Grey files use the red mask alone.
    const uint32_t r = (flags & (kRgb | kLuminance)) ? ReadLe32(pf + 16) : 0;
    const uint32_t g = (flags & kRgb) ? ReadLe32(pf + 20) : 0;
    const uint32_t b = (flags & kRgb) ? ReadLe32(pf + 24) : 0;
    const uint32_t a = hasAlpha ? ReadLe32(pf + 28) : 0;
    // For 16-bit pixels this is 0xFFFF, so a mask with bit 16 or higher set is refused.
    const uint64_t usable = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    if ((r | g | b | a) & ~usable) {
        return Fail(error, "DDS: channel masks exceed the pixel size");
    }
    layout->fileBytesPerPixel = bits / 8;
    if (flags & kRgb) {
        for (const KnownMasks& k : kKnown) {
            if (k.bits == bits && k.r == r && k.g == g && k.b == b && k.a == a) {
                layout->format = k.format;
                layout->copy = true;
                return true;
            }
        }
    }
    // Whatever the device cannot take directly is widened to 32 bits, with alpha only if the file
    // has an alpha mask. Grey and alpha-only files come here too, since kKnown is searched for RGB
    // files alone.
    layout->format = a ? D3DXImageFormat::A8R8G8B8 : D3DXImageFormat::X8R8G8B8;
    layout->luminance = (flags & kLuminance) != 0;
    layout->r = MakeChannel(r);
    layout->g = MakeChannel(g);
    layout->b = MakeChannel(b);
    layout->a = MakeChannel(a);
    return true;
}

// Nothing beyond the four magic bytes is read until the full header is known to be present. On
// failure h may be partly filled, so callers must drop it.
bool ReadHeader(const uint8_t* file, std::size_t size, Header* h, std::string* error) {
    if (!IsDds(file, size)) {
        return Fail(error, "DDS: not a DDS file");
    }
    if (size < kHeaderBytes) {
        return Fail(error, "DDS: truncated header");
    }
    // The format fixes both structure sizes: 124 for the header, 32 for the pixel format inside
    // it.
    if (ReadLe32(file + 4) != 124 || ReadLe32(file + 76) != 32) {
        return Fail(error, "DDS: bad header size");
    }
    const uint32_t flags = ReadLe32(file + 8);
    h->height = ReadLe32(file + 12);
    h->width = ReadLe32(file + 16);
    if (h->width == 0 || h->height == 0) {
        return Fail(error, "DDS: empty image");
    }
    // The sides are bounded before pitches and buffer sizes are computed from them.
    if (h->width > D3DX_MAX_IMAGE_SIDE || h->height > D3DX_MAX_IMAGE_SIDE) {
        return Fail(error, "DDS: image too large (" + std::to_string(h->width) + " x " +
                               std::to_string(h->height) + ")");
    }
    const uint32_t caps2 = ReadLe32(file + 112);
    // A depth of 0 or 1 is still a flat image and passes, even with the depth flag set.
    if ((caps2 & (kCubeMap | kVolume)) || ((flags & kDepthFlag) && ReadLe32(file + 24) > 1)) {
        return Fail(error, "DDS: cube maps and volume textures are not supported");
    }
    const uint32_t levels = (flags & kMipCountFlag) ? ReadLe32(file + 28) : 1;
    // A stored count of 0 is taken as one level.
    h->levels = levels ? levels : 1;
    // The picture tools keep the picture's own size in the first two reserved words.
    h->logicalWidth = ReadLe32(file + 32);
    h->logicalHeight = ReadLe32(file + 36);
    if (!ReadLayout(file + 76, &h->layout, error)) {
        return false;
    }
    return true;
}

// Bytes of one row of the first level as stored in the file.
std::size_t FilePitch(const Header& h) {
    // Uncompressed rows are taken as tightly packed and the header's own pitch field is not
    // consulted: 5 pixels of 24 bits occupy 15 bytes.
    if (BlockBytes(h.layout.format)) {
        return DataPitch(h.layout.format, h.width);
    }
    return std::size_t{h.width} * h.layout.fileBytesPerPixel;
}

// Assembles 1 to 4 bytes, lowest first: 0x11 0x22 0x33 gives 0x332211. This matches the bit order
// of the channel masks.
uint32_t ReadPixel(const uint8_t* p, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
    return v;
}

// A missing alpha channel becomes opaque, while a missing colour channel becomes 0, so an
// alpha-only file decodes to black with varying alpha.
uint32_t ConvertPixel(const Layout& l, uint32_t pixel) {
    const uint32_t r = Expand(l.r, pixel);
    const uint32_t g = l.luminance ? r : Expand(l.g, pixel);
    const uint32_t b = l.luminance ? r : Expand(l.b, pixel);
    const uint32_t a = l.a.max ? Expand(l.a, pixel) : 0xFF;
    return a << 24 | r << 16 | g << 8 | b;
}

} // namespace

bool IsDds(const uint8_t* file, std::size_t size) {
    return size >= 4 && std::memcmp(file, "DDS ", 4) == 0;
}

// Reads the header only, so it can succeed on a file whose pixel data is cut short. info is
// written only on success.
bool DdsInfo(const uint8_t* file, std::size_t size, D3DXIMAGE_INFO* info, std::string* error) {
    Header h;
    if (!ReadHeader(file, size, &h, error)) {
        return false;
    }
    D3DXIMAGE_INFO result;
    result.Width = h.width;
    result.Height = h.height;
    result.MipLevels = h.levels;
    result.Format = h.layout.format;
    result.ImageFileFormat = D3DXIFF_DDS;
    *info = result;
    return true;
}

// Builds the image in a local and moves it to out at the end, so a failure leaves out as it was.
bool DdsDecode(const uint8_t* file, std::size_t size, D3DXImage* out, std::string* error) {
    Header h;
    if (!ReadHeader(file, size, &h, error)) {
        return false;
    }
    const Layout& l = h.layout;
    const std::size_t filePitch = FilePitch(h);
    const uint32_t rows = DataRows(l.format, h.height);
    // Dividing avoids a product that could overflow. Ten rows of 30 bytes need 300: with 299 left,
    // 299 / 30 = 9 and the file is refused. The subtraction cannot wrap because ReadHeader refused
    // files under 128 bytes, and the pitch is never 0 because the width is not.
    if ((size - kHeaderBytes) / filePitch < rows) {
        return Fail(error, "DDS: truncated pixel data");
    }
    D3DXImage image;
    image.width = h.width;
    image.height = h.height;
    image.format = l.format;
    image.fileFormat = D3DXIFF_DDS;
    image.pitch = DataPitch(l.format, h.width);
    image.data.resize(std::size_t{image.pitch} * rows);
    // One non-zero word is enough for both to be taken from the file.
    if (h.logicalWidth || h.logicalHeight) {
        image.logicalWidth = h.logicalWidth;
        image.logicalHeight = h.logicalHeight;
        image.logicalFromFile = true;
    } else {
        image.logicalWidth = h.width;
        image.logicalHeight = h.height;
    }
    const uint8_t* src = file + kHeaderBytes;
    uint8_t* dst = image.data.data();
    if (BlockBytes(l.format) || l.copy) {
        // The copy length comes from DataPitch but the check above used FilePitch, so the two must
        // agree for every format copied here.
        std::memcpy(dst, src, image.data.size());
        if (l.format == D3DXImageFormat::X8R8G8B8) {
            // The fourth byte of each pixel is unused in this format and may hold anything; it is
            // set to 0xFF so that it reads as opaque alpha.
            for (std::size_t i = 3; i < image.data.size(); i += 4) {
                dst[i] = 0xFF;
            }
        }
    } else {
        // Source and destination rows advance by different pitches, because 1 to 4 file bytes
        // become 4 bytes per pixel.
        for (uint32_t y = 0; y < h.height; ++y) {
            const uint8_t* row = src + y * filePitch;
            uint8_t* outRow = dst + std::size_t{y} * image.pitch;
            for (uint32_t x = 0; x < h.width; ++x) {
                const uint32_t pixel =
                    ReadPixel(row + std::size_t{x} * l.fileBytesPerPixel, l.fileBytesPerPixel);
                WriteLe32(outRow + std::size_t{x} * 4, ConvertPixel(l, pixel));
            }
        }
    }
    *out = std::move(image);
    return true;
}

} // namespace d3dximage
