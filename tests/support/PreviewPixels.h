// What avatar previews put on the screen: the pixels of each preview's viewport that
// differ between a frame with the previews shown and the same frame with them hidden, so
// that whatever stands behind a preview (a panel, a cell's frame) is not counted.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Golden.h"

namespace Ctl2D {
class CCtlAvtShow;
}

namespace test {

class PreviewPixels {
public:
    // Drawn pixels in all, and within a screen rectangle (right and bottom excluded).
    int Count() const { return count_; }
    int CountIn(float left, float top, float right, float bottom) const;
    // Screen rows of the first and the last drawn pixel; -1 when nothing is drawn.
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    int Height() const { return height_; } // the viewport's rows

private:
    friend std::vector<PreviewPixels>
    DrawnByPreviews(const std::vector<Ctl2D::CCtlAvtShow*>& previews,
                    const std::function<Picture()>& draw);
    size_t At(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }
    int left_ = 0, top_ = -1, bottom_ = -1, width_ = 0, height_ = 0, firstRow_ = 0;
    int count_ = 0;
    std::vector<bool> drawn_; // the viewport's pixels, top row first
};

// draw renders one frame as the player sees it; each preview is left shown.
std::vector<PreviewPixels> DrawnByPreviews(const std::vector<Ctl2D::CCtlAvtShow*>& previews,
                                           const std::function<Picture()>& draw);

// The preview's figure drawn as the player sees a person: the head drawn around its head
// bone with the top of the head below the preview's top edge, the body drawn down to the
// feet (the model's origin), which stand inside the preview.
::testing::AssertionResult DrawsFigureFromHead(Ctl2D::CCtlAvtShow& preview,
                                               const PreviewPixels& drawn);

} // namespace test
