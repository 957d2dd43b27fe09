/*
 * Draws simple patterns into 32-bit ARGB pixels and saves them as PNG, BMP or DDS, and writes
 * frame lists as plain text. The three picture commands share RunPicture, which checks the
 * arguments, has MakePicture compute the pixels and then picks the writer for the format.
 * DiscPixel supplies the round shapes for both the disc and the flare patterns.
 */
#include "tools/scenekit/TextureWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/d3dx/D3dxImage.h"
#include "tools/common/DdsWriter.h"
#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

// png, bmp and dds share their arguments.
int RunPicture(const std::vector<std::string>& args, D3DXIMAGE_FILEFORMAT format) {
    uint32_t w = 0, h = 0, a = 0, b = 0, size = 1;
    // The size test comes first, so the && chain does not index past the arguments. The zero tests
    // on width, height and, further down, size matter because MakePicture divides by size for a
    // checker and a picture needs at least one pixel.
    const bool shape = args.size() >= 5 && tools::ParseU32(args[1], w, 4096) &&
                       tools::ParseU32(args[2], h, 4096) && w > 0 && h > 0 &&
                       tools::ParseU32(args[4], a);
    const bool one = shape && (args[3] == "flat" || args[3] == "flare") && args.size() == 5;
    const bool two = shape && (args[3] == "checker" || args[3] == "panel" || args[3] == "disc") &&
                     args.size() == 7 && tools::ParseU32(args[5], b) &&
                     tools::ParseU32(args[6], size) && size > 0;
    if (!one && !two) {
        return Fail("png|bmp|dds <out> <w> <h> flat|flare <argb> | checker|panel|disc <argb> "
                    "<argb> <pixels>");
    }
    const std::vector<uint32_t> pixels = MakePicture(w, h, args[3], a, b, size);
    // DDS bytes come from the shared builder and go out through WriteBytes; the other formats are
    // encoded by D3DX.
    const bool written = format == D3DXIFF_DDS ? WriteBytes(args[0], dds::BuildDds(w, h, pixels))
                                               : WritePicture(args[0], w, h, pixels, format);
    if (!written) {
        return Fail("cannot write " + args[0]);
    }
    return 0;
}

// The frame textures scenes cycle: the shared writer's uncompressed DDS.
int RunDds(const std::vector<std::string>& args) {
    return RunPicture(args, D3DXIFF_DDS);
}

int RunPng(const std::vector<std::string>& args) {
    return RunPicture(args, D3DXIFF_PNG);
}

int RunBmp(const std::vector<std::string>& args) {
    return RunPicture(args, D3DXIFF_BMP);
}

// A round sprite of radius r centred at (cx, cy): colour a, fully opaque within the core
// radius, fading to b at the rim and transparent beyond.
uint32_t DiscPixel(float x, float y, float cx, float cy, float r, float core, uint32_t a,
                   uint32_t b) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    // Tested before the core, so a core radius as large as r gives a hard-edged disc with no fade.
    if (d >= r) {
        return 0;
    }
    if (d <= core) {
        return a;
    }
    // The floor of 1 keeps a band thinner than a pixel from being divided by a tiny number. With r
    // 32, core 16 and d 24, t is 0.5.
    const float t = (d - core) / std::max(r - core, 1.0f); // 0 at the core, 1 at the rim
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float from = static_cast<float>((a >> shift) & 0xFF);
        // Alpha fades to zero whatever alpha b has. At t 0.5 an alpha of 255 becomes 127, the
        // fraction being cut, and a channel going from 200 to 100 becomes 150. As t stays between
        // 0 and 1, no channel spills into the next.
        const float to = shift == 24 ? 0.0f : static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(from + (to - from) * t) << shift;
    }
    return out;
}

int RunAn(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return Fail("an <out.an> <frame>...");
    }
    if (!WriteBytes(args[0], BuildAn(std::vector<std::string>(args.begin() + 1, args.end())))) {
        return Fail("cannot write " + args[0]);
    }
    return 0;
}

} // namespace

SCENEKIT_VERB("png", "<out.png> <w> <h> flat|flare|checker|panel|disc <argb> [<argb> <pixels>]",
              RunPng);
SCENEKIT_VERB("bmp", "<out.bmp> <w> <h> flat|flare|checker|panel|disc <argb> [<argb> <pixels>]",
              RunBmp);
SCENEKIT_VERB("dds", "<out.dds> <w> <h> flat|flare|checker|panel|disc <argb> [<argb> <pixels>]",
              RunDds);
SCENEKIT_VERB("an", "<out.an> <frame>...", RunAn);

std::vector<uint32_t> MakePicture(uint32_t width, uint32_t height, const std::string& pattern,
                                  uint32_t a, uint32_t b, uint32_t size) {
    // The fill is the whole of the flat pattern, and a pattern name not matched below also stays
    // plain a. The product is taken in size_t so that it is not cut to 32 bits.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, a);
    const float half = static_cast<float>(std::min(width, height)) / 2.0f;
    // The flare atlas: 8 cells stacked, each the full width and an eighth of the height:
    // a wide glow, a ring, a disc, a soft disc, a small dot, then three empty cells. Colour
    // only (black outside), as the flare adds it.
    const uint32_t cell = std::max(height / 8, 1u);
    const float cellHalf = static_cast<float>(std::min(width, cell)) / 2.0f;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
            // Distances are measured from pixel centres, which keeps round shapes symmetric: at
            // width 64 the centre is 32, and columns 31 and 32 both lie 0.5 away.
            const float fx = static_cast<float>(x) + 0.5f;
            const float fy = static_cast<float>(y) + 0.5f;
            if (pattern == "checker") {
                // With size 8, pixel (8, 0) sums to 1 and takes b, while (8, 8) sums to 2 and
                // takes a.
                p = ((x / size) + (y / size)) % 2 == 1 ? b : a;
            } else if (pattern == "panel") {
                // With width 64 and size 4, columns 0 to 3 and 60 to 63 are border. A border of
                // half the width or height or more leaves no inside.
                p = x < size || y < size || x + size >= width || y + size >= height ? b : a;
            } else if (pattern == "disc") {
                p = DiscPixel(fx, fy, static_cast<float>(width) / 2, static_cast<float>(height) / 2,
                              half, static_cast<float>(size), a, b);
            } else if (pattern == "flare") {
                // A height of 256 gives cells of 32 rows, so row 70 falls in cell 2. A height that
                // is not a multiple of 8 can push k to 8 or more; the k < 5 test keeps such rows
                // out of the two tables and leaves them black.
                const uint32_t k = y / cell;
                const float cy = static_cast<float>(k * cell) + static_cast<float>(cell) / 2;
                const float cx = static_cast<float>(width) / 2;
                const float cores[5] = {0.15f, 0.0f, 0.6f, 0.3f, 0.25f};
                const float radii[5] = {1.0f, 1.0f, 0.9f, 1.0f, 0.4f};
                uint32_t v = 0;
                if (k < 5) {
                    // Both tables are fractions of cellHalf: with cellHalf 16, cell 2 has radius
                    // 14.4 and core 9.6.
                    v = DiscPixel(fx, fy, cx, cy, cellHalf * radii[k], cellHalf * cores[k], a, 0);
                    if (k == 1) { // a ring: the inner part cut away
                        const float d = std::hypot(fx - cx, fy - cy);
                        // With no core, cell 1 fades from its centre, so at the cut, 0.7 of the
                        // radius, the ring starts at about 30 percent strength and thins outward.
                        v = d < cellHalf * 0.7f ? 0 : v;
                    }
                }
                // Alpha is folded into the colour because the result is written opaque. The colour
                // has already faded towards black in DiscPixel, so brightness falls with the
                // square: for opaque white at t 0.5, a channel of 127 times 127 / 255 gives 63. An
                // argument with zero alpha therefore gives a black flare.
                const float alpha = static_cast<float>(v >> 24) / 255.0f;
                uint32_t rgb = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    rgb |= static_cast<uint32_t>(static_cast<float>((v >> shift) & 0xFF) * alpha)
                           << shift;
                }
                p = 0xFF000000u | rgb;
            }
        }
    }
    return pixels;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint32_t>& pixels) {
    return WritePicture(path, width, height, pixels, D3DXIFF_PNG);
}

bool WritePicture(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& pixels, D3DXIMAGE_FILEFORMAT format) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    // The row pitch is width * 4 bytes with no padding, so pixels must hold width * height
    // entries.
    return D3DXSaveImageToFile(path.c_str(), format,
                               reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, width,
                               height, D3DXImageFormat::A8R8G8B8);
}

std::vector<uint8_t> BuildAn(const std::vector<std::string>& frames) {
    std::vector<uint8_t> out;
    for (const std::string& f : frames) {
        out.insert(out.end(), f.begin(), f.end());
        // The last name gets a line end too, and an empty list gives an empty file.
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

} // namespace scenekit
