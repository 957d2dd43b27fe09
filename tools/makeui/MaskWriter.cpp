/*
 * Turns the button animations of a folder into hit mask files. PackMasks picks the buttons and
 * names the files, EllipseMask supplies a yes or no for a pixel, EncodeMask packs the answers into
 * bits, and WriteMasks passes the results on, one folder at a time.
 */
#include "tools/makeui/MaskWriter.h"

#include <algorithm>
#include <cctype>

namespace makeui {

namespace {

// Lowest byte first whatever the host's own order: 0x0102 goes out as 02 01 00 00.
void AppendWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::string EncodeMask(uint32_t width, uint32_t height,
                       const std::function<bool(uint32_t, uint32_t)>& inside) {
    // Widened before multiplying, so a large size cannot wrap; the word count rounds up, so 33
    // pixels take two words.
    const uint64_t bits = static_cast<uint64_t>(width) * height;
    std::vector<uint32_t> words(static_cast<std::size_t>((bits + 31) / 32), 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (inside(x, y)) {
                const uint64_t k = static_cast<uint64_t>(y) * width + x;
                // Rows are not padded to whole words: at width 10, pixel (3, 2) is k = 23, bit 23
                // of word 0.
                words[static_cast<std::size_t>(k / 32)] |= 1u << (k % 32);
            }
        }
    }
    std::string out;
    AppendWord(out, width);
    AppendWord(out, static_cast<uint32_t>(words.size()));
    if (words.size() <= 1) {
        AppendWord(out, words.empty() ? 0 : words[0]);
        return out;
    }
    AppendWord(out, height);
    for (uint32_t word : words) {
        AppendWord(out, word);
    }
    return out;
}

std::string EllipseMask(uint32_t width, uint32_t height) {
    return EllipseMask(width, height, 0, 0, width, height);
}

std::string EllipseMask(uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                        uint32_t right, uint32_t bottom) {
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    const double cx = left + rx, cy = top + ry;
    return EncodeMask(width, height, [=](uint32_t x, uint32_t y) {
        // Tested at the pixel's centre. In a 4x4 ellipse the corner pixel has dx = dy = -0.75,
        // which sums to 1.125 and stays clear.
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    });
}

std::vector<PackedFile> PackMasks(const FolderSource& folder) {
    std::vector<PackedFile> files;
    for (const AnimSource& anim : folder.anims) {
        if (anim.kind != "button") {
            continue;
        }
        std::string base = Lowercase(anim.name);
        if (base.size() > 3 && base.compare(base.size() - 3, 3, ".an") == 0) {
            base.resize(base.size() - 3);
        }
        // A right edge of 0 stands for no plate, and the ellipse then fills the whole button.
        files.push_back({Lowercase(folder.folder) + "\\" + base + ".msk",
                         anim.plate[2] != 0
                             ? EllipseMask(anim.width, anim.height, anim.plate[0], anim.plate[1],
                                           anim.plate[2], anim.plate[3])
                             : EllipseMask(anim.width, anim.height)});
    }
    return files;
}

bool WriteMasks(const std::vector<FolderSource>& folders, const std::string& uiDir,
                std::string& error) {
    for (const FolderSource& folder : folders) {
        if (!WritePackedFiles(PackMasks(folder), uiDir, error)) {
            return false;
        }
    }
    return true;
}

} // namespace makeui
