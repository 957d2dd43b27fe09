/*
 * Finds which pixels a drawn text covered by comparing two screens pixel by pixel. ReadStrokes
 * gathers the changed pixels within reach, keeps those near the colour that Over predicts, or
 * failing that the strongest changes, and then marks a band of two pixels around them on a mask.
 * Results are indices y * width + x in ascending order, and each list of colours runs parallel to
 * its list of indices. The lists in ShownText are appended to and not cleared, so strokes already
 * there would count as found.
 */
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
    // Alpha weighs each channel: at alpha 128, 200 over 100 gives (200 * 128 + 100 * 127) / 255 =
    // 150, the fraction dropped.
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
    // Widening to size_t before multiplying keeps the pixel count from wrapping in 32 bits. A
    // screen with too few pixels leaves s as it came.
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
            // A change in alpha alone has distance 0 and drops out here, as do differences of 1 or
            // 2.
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
            // Seven tenths of the strongest change, in whole numbers: with most at 100, a distance
            // of 70 stays and 69 goes.
            if (ColourDistance(after[i], before[i]) * 10 >= most * 7) {
                s.strokes.push_back(i);
            }
        }
    }
    std::sort(s.strokes.begin(), s.strokes.end());
    // Around: the pixels up to two from a stroke, on a mask of the reach and two beyond.
    const int left = std::max(reach.left - 2, 0), top = std::max(reach.top - 2, 0);
    const int right = std::min(reach.right + 2, w), bottom = std::min(reach.bottom + 2, h);
    if (s.strokes.empty() || right <= left || bottom <= top) {
        return;
    }
    const int across = right - left;
    std::vector<uint8_t> mask(static_cast<size_t>(across) * static_cast<size_t>(bottom - top));
    const auto at = [&](int x, int y) -> uint8_t& {
        return mask[static_cast<size_t>(y - top) * static_cast<size_t>(across) +
                    static_cast<size_t>(x - left)];
    };
    constexpr uint8_t kStroke = 2, kAround = 1;
    // All strokes are marked before any band is drawn, so that the band of one stroke pixel cannot
    // claim another as its surroundings.
    for (uint32_t i : s.strokes) {
        at(static_cast<int>(i % width), static_cast<int>(i / width)) = kStroke;
    }
    for (uint32_t i : s.strokes) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        for (int ny = std::max(top, y - 2); ny <= std::min(bottom - 1, y + 2); ++ny) {
            for (int nx = std::max(left, x - 2); nx <= std::min(right - 1, x + 2); ++nx) {
                uint8_t& m = at(nx, ny);
                m = m == 0 ? kAround : m;
            }
        }
    }
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (at(x, y) == kAround) {
                s.around.push_back(static_cast<uint32_t>(static_cast<size_t>(y) * width + x));
            }
        }
    }
    for (uint32_t i : s.strokes) {
        s.strokeColours.push_back(after[i]);
    }
    for (uint32_t i : s.around) {
        s.aroundColours.push_back(after[i]);
    }
}

} // namespace test
