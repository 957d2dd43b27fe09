/*
 * Lays out a DDS file in one byte vector: a zeroed header whose words are set by offset, then the
 * pixel data appended behind it. BuildDds sends block kinds to PutBlocks, which compresses 4x4
 * tiles through stb_dxt, and the rest to PutPixels, which writes pixel by pixel. The header's
 * sizes and masks describe what those two append, so a change to either side needs the matching
 * change in the other.
 */
#include "tools/makelogo/DdsWriter.h"

#include <stb_dxt.h>

#include <algorithm>
#include <cstring>

namespace makelogo {
namespace {

// The 4-byte magic plus the 124-byte DDS header; pixel data starts right behind it.
constexpr uint32_t kHeaderBytes = 128;

// Overwrites four bytes in place, low byte first, so out must already reach at + 4.
void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The first letter lands in the low byte, so Put32 writes the code in reading order.
constexpr uint32_t FourCC(const char (&c)[5]) {
    return uint32_t{static_cast<uint8_t>(c[0])} | uint32_t{static_cast<uint8_t>(c[1])} << 8 |
           uint32_t{static_cast<uint8_t>(c[2])} << 16 | uint32_t{static_cast<uint8_t>(c[3])} << 24;
}

bool IsBlock(DdsKind kind) {
    return kind == DdsKind::Dxt1 || kind == DdsKind::Dxt3 || kind == DdsKind::Dxt5;
}

// The 4x4 block at (bx, by), edge pixels repeated where the picture ends.
void GatherBlock(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t bx,
                 uint32_t by, uint8_t out[64]) {
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // In a picture 5 pixels wide, block 1 covers columns 4 to 7 and all four read column
            // 4.
            const uint32_t sx = std::min(bx * 4 + x, width - 1);
            const uint32_t sy = std::min(by * 4 + y, height - 1);
            std::memcpy(out + (y * 4 + x) * 4, rgba.data() + (sy * width + sx) * 4, 4);
        }
    }
}

void PutPixels(DdsKind kind, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
               std::vector<uint8_t>& out) {
    for (uint32_t i = 0; i < width * height; ++i) {
        const uint8_t* p = rgba.data() + i * 4;
        if (kind == DdsKind::R5G6B5) {
            // Keeps the top 5, 6 and 5 bits: 255, 128, 0 becomes 31, 32, 0, packed as 0xFC00.
            const uint16_t v =
                static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        } else {
            // X8R8G8B8 leaves its spare byte 0, and its alpha mask in the header is 0 as well.
            const uint8_t alpha = kind == DdsKind::A8R8G8B8 ? p[3] : 0;
            out.insert(out.end(), {p[2], p[1], p[0], alpha}); // B, G, R, A in memory
        }
    }
}

void PutBlocks(DdsKind kind, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
               std::vector<uint8_t>& out) {
    // Rounds up so that a partial block at the edge still gets written: 5 pixels need 2 blocks.
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            uint8_t block[64];
            GatherBlock(rgba, width, height, bx, by, block);
            uint8_t packed[16] = {};
            if (kind == DdsKind::Dxt3) {
                // Explicit alpha: 4 bits a pixel, low nibble first, then the colour block.
                for (int i = 0; i < 16; i += 2) {
                    // Pixels i and i + 1 share a byte: alphas 0x80 and 0xFF give 0xF8.
                    packed[i / 2] = static_cast<uint8_t>((block[i * 4 + 3] >> 4) |
                                                         (block[(i + 1) * 4 + 3] & 0xF0));
                }
                stb_compress_dxt_block(packed + 8, block, 0, STB_DXT_NORMAL);
            } else {
                // With the alpha flag stb_dxt fills 16 bytes, alpha block first; without it 8
                // bytes of colour, all that Dxt1 appends.
                stb_compress_dxt_block(packed, block, kind == DdsKind::Dxt5 ? 1 : 0,
                                       STB_DXT_NORMAL);
            }
            out.insert(out.end(), packed, packed + (kind == DdsKind::Dxt1 ? 8 : 16));
        }
    }
}

} // namespace

// Names match exactly, in lower case; on an unknown one *kind keeps its value.
bool ParseDdsKind(const std::string& name, DdsKind* kind) {
    const struct {
        const char* name;
        DdsKind kind;
    } kinds[] = {{"argb", DdsKind::A8R8G8B8}, {"xrgb", DdsKind::X8R8G8B8},
                 {"rgb565", DdsKind::R5G6B5}, {"dxt1", DdsKind::Dxt1},
                 {"dxt3", DdsKind::Dxt3},     {"dxt5", DdsKind::Dxt5}};
    for (const auto& k : kinds) {
        if (name == k.name) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> BuildDds(DdsKind kind, const std::vector<uint8_t>& rgba, uint32_t width,
                              uint32_t height, uint32_t logicalWidth, uint32_t logicalHeight) {
    std::vector<uint8_t> out(kHeaderBytes, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);
    // The flag tells how to read the word at 20: total data size for blocks, bytes per row
    // otherwise.
    Put32(out, 8, 0x1007 | (IsBlock(kind) ? 0x80000u : 0x8u)); // caps, size, format, pitch
    Put32(out, 12, height);
    Put32(out, 16, width);
    Put32(out, 32, logicalWidth);
    Put32(out, 36, logicalHeight);
    Put32(out, 76, 32);
    switch (kind) {
    case DdsKind::Dxt1:
    case DdsKind::Dxt3:
    case DdsKind::Dxt5:
        // For 640 x 480 in Dxt1 this is 160 * 120 * 8 = 153600 bytes.
        Put32(out, 20, (width + 3) / 4 * ((height + 3) / 4) * (kind == DdsKind::Dxt1 ? 8 : 16));
        Put32(out, 80, 0x4); // four-character code
        Put32(out, 84, kind == DdsKind::Dxt1   ? FourCC("DXT1")
                       : kind == DdsKind::Dxt3 ? FourCC("DXT3")
                                               : FourCC("DXT5"));
        break;
    case DdsKind::R5G6B5:
        // PutPixels adds no row padding, so 3 pixels make a pitch of 6, not 8.
        Put32(out, 20, width * 2);
        Put32(out, 80, 0x40); // RGB
        Put32(out, 88, 16);
        Put32(out, 92, 0xF800);
        Put32(out, 96, 0x07E0);
        Put32(out, 100, 0x001F);
        break;
    case DdsKind::A8R8G8B8:
    case DdsKind::X8R8G8B8:
        Put32(out, 20, width * 4);
        Put32(out, 80, kind == DdsKind::A8R8G8B8 ? 0x41u : 0x40u); // RGB, with alpha
        Put32(out, 88, 32);
        Put32(out, 92, 0x00FF0000);
        Put32(out, 96, 0x0000FF00);
        Put32(out, 100, 0x000000FF);
        Put32(out, 104, kind == DdsKind::A8R8G8B8 ? 0xFF000000u : 0u);
        break;
    }
    Put32(out, 108, 0x1000); // a texture
    if (IsBlock(kind)) {
        PutBlocks(kind, rgba, width, height, out);
    } else {
        PutPixels(kind, rgba, width, height, out);
    }
    return out;
}

} // namespace makelogo
