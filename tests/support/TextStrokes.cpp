#include "tests/support/TextStrokes.h"

#include <algorithm>
#include <cstdlib>

namespace test {
namespace {

int ChannelOf(uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// The colour a pixel of background takes under a fully covering stroke of colour.
uint32_t Over(uint32_t background, uint32_t colour) {
    const int a = ChannelOf(colour, 24);
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const int v =
            (ChannelOf(colour, shift) * a + ChannelOf(background, shift) * (255 - a)) / 255;
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

} // namespace

int ColourDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) {
        d = std::max(d, std::abs(ChannelOf(a, shift) - ChannelOf(b, shift)));
    }
    return d;
}

void ReadStrokes(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                 uint32_t width, uint32_t height, const ScreenRect& reach, uint32_t colour,
                 ShownText& s) {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (before.size() < static_cast<size_t>(width) * height ||
        after.size() < static_cast<size_t>(width) * height) {
        return;
    }
    // Strokes: pixels the text changed to its own colour (over what was there); for a text
    // that reaches its colour nowhere (blended edges only), the pixels it changed most.
    std::vector<uint32_t> changed;
    int most = 0;
    for (int y = std::max(reach.top, 0); y < std::min(reach.bottom, h); ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        for (int x = std::max(reach.left, 0); x < std::min(reach.right, w); ++x) {
            const size_t i = row + static_cast<size_t>(x);
            if (after[i] == before[i]) {
                continue;
            }
            const int d = ColourDistance(after[i], before[i]);
            if (d > 2) {
                changed.push_back(static_cast<uint32_t>(i));
                most = std::max(most, d);
            }
        }
    }
    for (uint32_t i : changed) {
        if (ColourDistance(after[i], Over(before[i], colour)) <= 48) {
            s.strokes.push_back(i);
        }
    }
    if (s.strokes.empty()) {
        for (uint32_t i : changed) {
            if (ColourDistance(after[i], before[i]) * 10 >= most * 7) {
                s.strokes.push_back(i);
            }
        }
    }
    std::sort(s.strokes.begin(), s.strokes.end());
    const auto isStroke = [&](uint32_t i) {
        return std::binary_search(s.strokes.begin(), s.strokes.end(), i);
    };
    for (uint32_t i : s.strokes) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        for (int ny = std::max(0, y - 2); ny <= std::min(h - 1, y + 2); ++ny) {
            for (int nx = std::max(0, x - 2); nx <= std::min(w - 1, x + 2); ++nx) {
                const uint32_t j = static_cast<uint32_t>(static_cast<size_t>(ny) * width + nx);
                if (!isStroke(j)) {
                    s.around.push_back(j);
                }
            }
        }
    }
    std::sort(s.around.begin(), s.around.end());
    s.around.erase(std::unique(s.around.begin(), s.around.end()), s.around.end());
    for (uint32_t i : s.strokes) {
        s.strokeColours.push_back(after[i]);
    }
    for (uint32_t i : s.around) {
        s.aroundColours.push_back(after[i]);
    }
}

} // namespace test
