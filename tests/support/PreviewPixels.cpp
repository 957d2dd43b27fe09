#include "tests/support/PreviewPixels.h"

#include <algorithm>
#include <cmath>

#include "2DControl/CtlAvtShow.h"

namespace test {

int PreviewPixels::CountIn(float left, float top, float right, float bottom) const {
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) - left_);
    const int y0 = std::max(0, static_cast<int>(std::floor(top)) - firstRow_);
    const int x1 = std::min(width_, static_cast<int>(std::ceil(right)) - left_);
    const int y1 = std::min(height_, static_cast<int>(std::ceil(bottom)) - firstRow_);
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += drawn_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] ? 1 : 0;
        }
    }
    return n;
}

std::vector<PreviewPixels> DrawnByPreviews(const std::vector<Ctl2D::CCtlAvtShow*>& previews,
                                           const std::function<Picture()>& draw) {
    const Picture shown = draw();
    for (Ctl2D::CCtlAvtShow* preview : previews) {
        preview->SetVisible(false);
    }
    const Picture bare = draw();
    std::vector<PreviewPixels> out(previews.size());
    for (size_t i = 0; i < previews.size(); ++i) {
        Ctl2D::CCtlAvtShow& preview = *previews[i];
        preview.SetVisible(true);
        float x = 0.0f;
        float y = 0.0f;
        preview.LocalToScreen(&x, &y);
        const RECT& r = preview.GetDrawRect();
        PreviewPixels& p = out[i];
        p.left_ = static_cast<int>(x);
        p.firstRow_ = static_cast<int>(y);
        p.width_ = std::max(0, static_cast<int>(r.right - r.left));
        p.height_ = std::max(0, static_cast<int>(r.bottom - r.top));
        p.drawn_.assign(static_cast<size_t>(p.width_) * static_cast<size_t>(p.height_), false);
        for (int py = 0; py < p.height_; ++py) {
            for (int px = 0; px < p.width_; ++px) {
                const int sx = p.left_ + px;
                const int sy = p.firstRow_ + py;
                if (sx < 0 || sy < 0 || static_cast<uint32_t>(sx) >= shown.width ||
                    static_cast<uint32_t>(sy) >= shown.height) {
                    continue;
                }
                const auto ux = static_cast<uint32_t>(sx);
                const auto uy = static_cast<uint32_t>(sy);
                if (shown.At(ux, uy) == bare.At(ux, uy)) {
                    continue;
                }
                p.drawn_[static_cast<size_t>(py) * static_cast<size_t>(p.width_) + static_cast<size_t>(px)] = true;
                ++p.count_;
                p.top_ = p.top_ < 0 ? sy : p.top_;
                p.bottom_ = sy;
            }
        }
    }
    return out;
}

} // namespace test
