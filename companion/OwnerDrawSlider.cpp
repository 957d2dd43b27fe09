/*
 * Turns a mouse release into a position within a range and draws that position as a series of
 * thumb pictures over a back picture. SetPos clamps and repaints but tells no one, so setting a
 * position from code causes no notification. A release by the user goes through SetPos too and is
 * then reported to the parent as kClickedMessage.
 */
#include "companion/OwnerDrawSlider.h"

#include <algorithm>
#include <cstdio>

#include "companion/DataPack.h"

namespace {

std::unique_ptr<plat::canvas::Image> SliderPicture(const char* basePath, const char* extension) {
    char name[260];
    std::snprintf(name, sizeof name, "%s.%s", basePath, extension);
    return LoadPackImage(name);
}

} // namespace

void COwnerDrawSlider::SetBackImage(const char* basePath, const char* extension) {
    m_back = SliderPicture(basePath, extension);
}

void COwnerDrawSlider::SetThumbImage(const char* basePath, const char* extension) {
    m_thumb = SliderPicture(basePath, extension);
}

void COwnerDrawSlider::GetImageSize(int* width, int* height) const {
    *width = m_back != nullptr ? m_back->Width() : 0;
    *height = m_back != nullptr ? m_back->Height() : 0;
}

void COwnerDrawSlider::SetRange(int minimum, int maximum) {
    m_min = minimum;
    // Keeps the maximum from falling below the minimum, which std::clamp in SetPos requires.
    m_max = std::max(minimum, maximum);
    SetPos(m_pos);
}

void COwnerDrawSlider::SetPos(int position) {
    const int pos = std::clamp(position, m_min, m_max);
    if (pos != m_pos) {
        m_pos = pos;
        Invalidate();
    }
}

void COwnerDrawSlider::Draw(plat::canvas::ICanvas& canvas) {
    if (m_back == nullptr || m_thumb == nullptr) {
        return;
    }
    const plat::canvas::Rect& r = GetRect();
    canvas.DrawImage(m_back.get(), r.x, r.y);
    const int span = m_max - m_min;
    if (span <= 0) {
        return;
    }
    const int bw = m_back->Width();
    const int tw = m_thumb->Width(), th = m_thumb->Height();
    for (int i = 0; i <= m_pos; ++i) {
        const int x = (i - m_min) * bw / span;
        if (m_fillMode == 0) {
            canvas.DrawImage(m_thumb.get(), r.x + x, r.y);
            continue;
        }
        // Later thumbs are taller: for a thumb 20 high and a range of 0 to 10, i = 3 gives 4 * 20
        // / 10 = 8. At i = 10 it would be 22, hence the clamp.
        const int h = std::clamp(
            static_cast<int>(static_cast<double>(i - m_min + 1) * th / span + 0.5), 0, th);
        if (h > 0) {
            // Takes the lower h lines of the thumb, so the bars share a bottom edge.
            canvas.DrawImage(m_thumb.get(), {r.x + x, r.y + th - h, tw, h}, {0, th - h, tw, h});
        }
    }
}

void COwnerDrawSlider::OnMouse(uint32_t msg, int x, int y) {
    (void)y;
    if (msg != plat::WM_LBUTTONUP) {
        return;
    }
    const int width = GetRect().w;
    const int span = m_max - m_min;
    // An empty range or a window without width has no position to give.
    if (span <= 0 || width <= 0) {
        return;
    }
    // In a range of 0 to 10, x = 75 of 150 gives 5. The product is 64 bits wide so that it cannot
    // overflow, and SetPos clamps a release outside the slider.
    SetPos(static_cast<int>(static_cast<int64_t>(span) * x / width));
    if (GetParent() != nullptr) {
        // Comes after SetPos, so the parent reads the new position; it is sent even if that did
        // not change.
        GetParent()->WindowProc(kClickedMessage, m_notifyCode, 0);
    }
}
