#include "tests/support/FieldColours.h"

#include <algorithm>
#include <utility>

namespace test {
namespace {

// Each channel's median; 0 for no colours.
uint32_t Median(const std::vector<uint32_t>& colours) {
    if (colours.empty()) {
        return 0;
    }
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        std::vector<int> v;
        v.reserve(colours.size());
        for (uint32_t c : colours) {
            v.push_back(static_cast<int>((c >> shift) & 0xFF));
        }
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        out |= static_cast<uint32_t>(v[v.size() / 2]) << shift;
    }
    return out;
}

} // namespace

ShownField FieldColours(const Picture& shown, const std::vector<ShownText>& texts,
                        const ScreenRect& r, std::string what) {
    const int w = static_cast<int>(shown.width), h = static_cast<int>(shown.height);
    // Text and caret strokes inside are left out: the field is what lies under them.
    std::vector<uint8_t> stroke(shown.pixels.size());
    for (const ShownText& t : texts) {
        for (uint32_t i : t.strokes) {
            if (i < stroke.size()) {
                stroke[i] = 1;
            }
        }
    }
    // Outside: a band a little away from the field, past the frame a field's picture may
    // draw around it.
    constexpr int kNear = 6, kFar = 10;
    std::vector<uint32_t> inside, outside;
    for (int y = std::max(r.top - kFar, 0); y < std::min(r.bottom + kFar, h); ++y) {
        for (int x = std::max(r.left - kFar, 0); x < std::min(r.right + kFar, w); ++x) {
            const size_t i = static_cast<size_t>(y) * shown.width + x;
            const bool in =
                x >= r.left + 1 && x < r.right - 1 && y >= r.top + 1 && y < r.bottom - 1;
            const bool out = x < r.left - kNear || x >= r.right + kNear || y < r.top - kNear ||
                             y >= r.bottom + kNear;
            if (in && stroke[i] == 0) {
                inside.push_back(shown.pixels[i]);
            } else if (out) {
                outside.push_back(shown.pixels[i]);
            }
        }
    }
    ShownField f;
    f.what = std::move(what);
    f.rect = r;
    f.inside = Median(inside);
    f.outside = Median(outside);
    return f;
}

} // namespace test
