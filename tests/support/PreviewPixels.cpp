/*
 * Finds the pixels that avatar previews add to a frame and judges whether a whole figure stands in
 * one. DrawnByPreviews renders the screen twice and leaves one mask per preview, in the order of
 * its argument. DrawsFigureFromHead then compares such a mask with the head and feet positions
 * that ProjectInPreview computes, so the mask must belong to the same preview, still posed and
 * placed as it was drawn.
 */
#include "tests/support/PreviewPixels.h"

#include <algorithm>
#include <cmath>

#include "2DControl/CtlAvtShow.h"
#include "character/Avatar.h"
#include "tests/support/PreviewProjection.h"

namespace test {

int PreviewPixels::CountIn(float left, float top, float right, float bottom) const {
    // Bounds are widened to whole pixels, moved into the viewport and clamped to it. With left_
    // 100, a span from 94.5 to 106.5 becomes columns 0 to 6. A rectangle wholly outside leaves an
    // empty loop and counts 0.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) - left_);
    const int y0 = std::max(0, static_cast<int>(std::floor(top)) - firstRow_);
    const int x1 = std::min(width_, static_cast<int>(std::ceil(right)) - left_);
    const int y1 = std::min(height_, static_cast<int>(std::ceil(bottom)) - firstRow_);
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += drawn_[At(x, y)] ? 1 : 0;
        }
    }
    return n;
}

std::vector<PreviewPixels> DrawnByPreviews(const std::vector<Ctl2D::CCtlAvtShow*>& previews,
                                           const std::function<Picture()>& draw) {
    // The previews must already be shown here, as this frame is taken before their visibility is
    // touched.
    const Picture shown = draw();
    for (Ctl2D::CCtlAvtShow* preview : previews) {
        preview->SetVisible(false);
    }
    // All are hidden at once, so one more draw serves every preview. Where two viewports overlap,
    // a changed pixel counts for both.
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
        // An inverted rectangle gives size 0, hence an empty mask, a count of 0 and rows of -1.
        p.width_ = std::max(0, static_cast<int>(r.right - r.left));
        p.height_ = std::max(0, static_cast<int>(r.bottom - r.top));
        p.drawn_.assign(static_cast<size_t>(p.width_) * static_cast<size_t>(p.height_), false);
        for (int py = 0; py < p.height_; ++py) {
            for (int px = 0; px < p.width_; ++px) {
                const int sx = p.left_ + px;
                const int sy = p.firstRow_ + py;
                // A viewport may reach past the frame. Those pixels stay false, and the mask keeps
                // the full viewport size so that At() still indexes it correctly.
                if (sx < 0 || sy < 0 || static_cast<uint32_t>(sx) >= shown.width ||
                    static_cast<uint32_t>(sy) >= shown.height) {
                    continue;
                }
                const auto ux = static_cast<uint32_t>(sx);
                const auto uy = static_cast<uint32_t>(sy);
                // A figure's pixel that happens to match the background exactly is not counted.
                if (shown.At(ux, uy) == bare.At(ux, uy)) {
                    continue;
                }
                p.drawn_[p.At(px, py)] = true;
                ++p.count_;
                // Rows run downwards, so the first hit fixes the top and each later one moves the
                // bottom. sy cannot be negative here, which lets -1 mean not set.
                p.top_ = p.top_ < 0 ? sy : p.top_;
                p.bottom_ = sy;
            }
        }
    }
    return out;
}

::testing::AssertionResult DrawsFigureFromHead(Ctl2D::CCtlAvtShow& preview,
                                               const PreviewPixels& drawn) {
    CAvatar* model = preview.GetMainModel();
    const D3DXMATRIX* bone = BoneMatrix(model, "Bip01_Head");
    if (bone == nullptr) {
        return ::testing::AssertionFailure() << "no figure with a head in the preview";
    }
    // The head bone as the last draw posed it, in the model's own space.
    D3DXMATRIX world;
    D3DXMATRIX toModel;
    model->GetWorldMatrix(&world);
    // ProjectInPreview applies the world matrix itself, so the bone's position has to be taken
    // back out of it first or it would be placed twice.
    D3DXMatrixInverse(&toModel, nullptr, &world);
    const D3DXVECTOR3 placed(bone->m[3][0], bone->m[3][1], bone->m[3][2]);
    D3DXVECTOR3 own;
    D3DXVec3TransformCoord(&own, &placed, &toModel);
    const PreviewPoint head = ProjectInPreview(preview, own);
    const PreviewPoint feet = ProjectInPreview(preview, D3DXVECTOR3(0, 0, 0));
    float left = 0.0f;
    float top = 0.0f;
    preview.LocalToScreen(&left, &top);
    const RECT& r = preview.GetDrawRect();
    const float bottom = top + static_cast<float>(r.bottom - r.top);
    if (!head.inside) {
        return ::testing::AssertionFailure()
               << "the head at " << head.x << ", " << head.y << " outside the preview";
    }
    if (drawn.Count() < 1000) {
        return ::testing::AssertionFailure() << "only " << drawn.Count() << " pixels drawn";
    }
    // For a head at (50, 40) this is columns 44 to 55 and rows 32 to 39: 96 pixels, of which 20
    // must be drawn.
    const int atHead = drawn.CountIn(head.x - 6, head.y - 8, head.x + 6, head.y);
    if (atHead < 20) {
        return ::testing::AssertionFailure()
               << "no head: " << atHead << " pixels above " << head.x << ", " << head.y;
    }
    // A figure that starts on the viewport's first row may be cut off there, so it has to start
    // lower, yet above the head bone.
    if (static_cast<float>(drawn.Top()) <= top || static_cast<float>(drawn.Top()) >= head.y) {
        return ::testing::AssertionFailure() << "drawn from row " << drawn.Top() << ", the head at "
                                             << head.y << ", the preview's top at " << top;
    }
    if (!feet.inside || feet.y > bottom) {
        return ::testing::AssertionFailure() << "the feet at " << feet.x << ", " << feet.y
                                             << " outside the preview, its bottom at " << bottom;
    }
    // Three rows of slack: with the feet at 170.4, a last row of 168 passes and 167 fails.
    if (static_cast<float>(drawn.Bottom()) < feet.y - 3) {
        return ::testing::AssertionFailure()
               << "drawn down to row " << drawn.Bottom() << ", the feet at " << feet.y;
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
