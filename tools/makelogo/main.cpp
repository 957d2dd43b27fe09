// makelogo OUT [--size W H] [--format png|tga|bmp|jpg|dds] [--dds KIND] [--logical W H]:
// draws the start-up logo (a night-sky gradient, a stage floor, two spotlights and a ring
// of dots) and writes it, by default as a 640 x 480 PNG. --size scales the picture, which
// then gets an alpha ramp (transparent at the top); --dds picks the DDS layout (argb,
// xrgb, rgb565, dxt1, dxt3, dxt5; argb by default) and --logical the drawn size that a
// DDS file carries.
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/makelogo/DdsWriter.h"

namespace {

// Everything is drawn at this one size; other sizes are sampled from the finished picture.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Channels run from 0 to 1 and are clamped when Scaled or Bytes turns them into bytes.
struct Rgb {
    float r, g, b;
};

// Linear from a (t = 0) to b (t = 1); t is not clamped here, so Blend caps it first.
Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The picture as float colours, rows top first, so overlapping blends do not pile up byte
// rounding.
class Canvas {
public:
    Canvas() : m_pixels(kWidth * kHeight) {}

    // Clipping here lets Disc and Spotlight walk boxes that reach past the picture, and pass an
    // alpha below 0 or above 1.
    void Blend(int x, int y, Rgb c, float alpha) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0) {
            return;
        }
        Rgb& p = m_pixels[y * kWidth + x];
        p = Mix(p, c, std::fmin(alpha, 1.0f));
    }
    // Replaces the pixel without a bounds check: x and y must lie inside the picture.
    void Set(int x, int y, Rgb c) { m_pixels[y * kWidth + x] = c; }

    // width x height pixels, 4 bytes each (R, G, B, A), the nearest pixel of the picture
    // for each; alpha rises from 0 at the top row to 255 at the bottom one.
    std::vector<uint8_t> Scaled(int width, int height) const {
        std::vector<uint8_t> out;
        out.reserve(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The division rounds down, so the source stays inside the picture: at width 320,
                // x = 319 reads column 638.
                const Rgb& p = m_pixels[(y * kHeight / height) * kWidth + x * kWidth / width];
                for (float v : {p.r, p.g, p.b}) {
                    // Clamped before rounding so the value fits a byte; 0.5 becomes 128.
                    out.push_back(
                        static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0), 1) * 255)));
                }
                // Three rows get alpha 0, 127 and 255. A single row is opaque, which also avoids
                // dividing by zero.
                out.push_back(static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 255));
            }
        }
        return out;
    }

    // Own size, three bytes a pixel and no alpha, matching the channel count and row stride main
    // gives the PNG writer.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        out.reserve(m_pixels.size() * 3);
        for (const Rgb& p : m_pixels) {
            for (float v : {p.r, p.g, p.b}) {
                out.push_back(
                    static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0), 1) * 255)));
            }
        }
        return out;
    }

private:
    std::vector<Rgb> m_pixels;
};

// Distances are taken from pixel centres, and the box is a pixel wider than the disc to hold its
// soft edge.
void Disc(Canvas& canvas, float cx, float cy, float radius, Rgb colour) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y) {
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1;
             ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // At radius 11 a distance of 10.5 is solid, 11 is half blended and 11.5 adds nothing.
            canvas.Blend(x, y, colour, radius + 0.5f - d); // one pixel of soft edge
        }
    }
}

// A cone of light from (x0, 0) widening down to the floor line.
void Spotlight(Canvas& canvas, float x0, float x1, Rgb colour) {
    // main derives its own floorY from the same 0.72; change both together, or the light no longer
    // ends where the floor begins.
    const float floorY = kHeight * 0.72f;
    for (int y = 0; y < static_cast<int>(floorY); ++y) {
        const float t = y / floorY;
        const float centre = x0 + (x1 - x0) * t;
        // The half width grows from 6 at the top to almost 96 at the floor, so the division below
        // never meets zero.
        const float halfWidth = 6 + 90 * t;
        for (int x = static_cast<int>(centre - halfWidth);
             x <= static_cast<int>(centre + halfWidth); ++x) {
            // 1 on the axis, 0 at the rim. Truncating the left bound can take in a pixel just
            // outside, whose negative value Blend drops.
            const float edge = 1 - std::fabs(x - centre) / halfWidth;
            // The light also weakens on its way down, to about half strength at the floor.
            canvas.Blend(x, y, colour, 0.35f * edge * (1 - 0.5f * t));
        }
    }
}

int Usage() {
    std::fprintf(stderr, "usage: makelogo OUT [--size W H] [--format png|tga|bmp|jpg|dds] "
                         "[--dds argb|xrgb|rgb565|dxt1|dxt3|dxt5] [--logical W H]\n");
    return 2;
}

// The whole text must be a number from 1 to 8192, so "640x" fails; *out is set only on success.
bool ParseSide(const char* text, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 8192) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

bool WriteBytes(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and a failed final
    // flush counts as an error.
    return std::fclose(file) == 0 && ok;
}

} // namespace

// Reads the options, paints from back to front, then encodes once. Returns 2 for bad usage and 1
// when the file cannot be written.
int main(int argc, char** argv) {
    const char* out = nullptr;
    int width = 0, height = 0; // 0: the logo's own size, without alpha
    int logicalWidth = 0, logicalHeight = 0;
    std::string format = "png";
    makelogo::DdsKind ddsKind = makelogo::DdsKind::A8R8G8B8;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" || arg == "--logical") {
            int* w = arg == "--size" ? &width : &logicalWidth;
            int* h = arg == "--size" ? &height : &logicalHeight;
            // Both numbers must follow the option; one alone is a usage error.
            if (i + 2 >= argc || !ParseSide(argv[i + 1], w) || !ParseSide(argv[i + 2], h)) {
                return Usage();
            }
            i += 2;
        } else if (arg == "--format" && i + 1 < argc) {
            format = argv[++i];
        } else if (arg == "--dds" && i + 1 < argc) {
            // Implies the DDS format, though a later --format still replaces it, as options apply
            // in order.
            format = "dds";
            if (!makelogo::ParseDdsKind(argv[++i], &ddsKind)) {
                return Usage();
            }
        } else if (arg[0] != '-' && out == nullptr) {
            // Only the first plain argument is the output; a second one ends in the usage message.
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (out == nullptr) {
        return Usage();
    }
    Canvas canvas;
    const Rgb top{0.05f, 0.02f, 0.18f}, horizon{0.55f, 0.15f, 0.45f};
    const Rgb floorNear{0.10f, 0.08f, 0.12f}, floorFar{0.30f, 0.22f, 0.35f};
    const int floorY = static_cast<int>(kHeight * 0.72f);
    // The background goes first because Set overwrites, while the lights and dots blend over what
    // is there.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (y < floorY) {
                canvas.Set(x, y, Mix(top, horizon, static_cast<float>(y) / floorY));
            } else {
                const float t = static_cast<float>(y - floorY) / (kHeight - floorY);
                // A checker floor that fades toward the viewer.
                const bool dark = ((x / 40) + ((y - floorY) / 16)) % 2 == 0;
                Rgb c = Mix(floorFar, floorNear, t);
                if (dark) {
                    // Tiles are 40 x 16 pixels. On the floor's first row x = 10 sums to 0 and is
                    // darkened, x = 45 sums to 1 and stays light.
                    c = Mix(c, {0, 0, 0}, 0.35f);
                }
                canvas.Set(x, y, c);
            }
        }
    }
    // The lamps start at 120 and 520 and lean inwards to 260 and 380, mirrored about the centre
    // column 320.
    Spotlight(canvas, 120, 260, {1.0f, 0.9f, 0.5f});
    Spotlight(canvas, 520, 380, {0.5f, 0.8f, 1.0f});
    for (int i = 0; i < 12; ++i) {
        // Dots sit 30 degrees apart on an ellipse; y grows downwards, so dot 3 lies below the
        // centre at (320, 260).
        const float a = static_cast<float>(i) * 6.2831853f / 12;
        // Dividing by 11 rather than 12 gives the last dot the full second colour.
        const Rgb c = Mix({1.0f, 0.4f, 0.7f}, {0.4f, 0.9f, 1.0f}, static_cast<float>(i) / 11);
        Disc(canvas, 320 + 110 * std::cos(a), 190 + 70 * std::sin(a), 11, c);
    }
    Disc(canvas, 320, 190, 34, {1.0f, 0.95f, 0.8f});

    bool written = false;
    // The one case without alpha; a PNG with --size 640 480 takes the other branch and gets the
    // ramp.
    if (width == 0 && format == "png") {
        const std::vector<uint8_t> bytes = canvas.Bytes();
        written = stbi_write_png(out, kWidth, kHeight, 3, bytes.data(), kWidth * 3) != 0;
    } else {
        if (width == 0) {
            // Other formats come here without --size too, and so are also built from pixels with
            // the ramp.
            width = kWidth;
            height = kHeight;
        }
        const std::vector<uint8_t> rgba = canvas.Scaled(width, height);
        if (format == "png") {
            written = stbi_write_png(out, width, height, 4, rgba.data(), width * 4) != 0;
        } else if (format == "tga") {
            written = stbi_write_tga(out, width, height, 4, rgba.data()) != 0;
        } else if (format == "bmp") {
            written = stbi_write_bmp(out, width, height, 4, rgba.data()) != 0;
        } else if (format == "jpg") {
            // JPEG has no alpha, so stb ignores the fourth channel; 90 is the quality.
            written = stbi_write_jpg(out, width, height, 4, rgba.data(), 90) != 0;
        } else if (format == "dds") {
            written = WriteBytes(out, makelogo::BuildDds(ddsKind, rgba, static_cast<uint32_t>(width),
                                                         static_cast<uint32_t>(height),
                                                         static_cast<uint32_t>(logicalWidth),
                                                         static_cast<uint32_t>(logicalHeight)));
        } else {
            // The parser stores any --format name, so an unknown one is refused only here, before
            // a file is opened.
            return Usage();
        }
    }
    if (!written) {
        std::fprintf(stderr, "makelogo: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
