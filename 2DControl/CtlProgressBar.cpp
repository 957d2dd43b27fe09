/*
 * Draws a position within a range as a foreground control cut or shifted over the background, with
 * a caption on top. SetPos just stores the clamped position; OnFrame adds m_step, refits the
 * foreground when the position differs from m_shownPos, and then renews the caption. The caption
 * is a child of the foreground, which is a child of the bar, so Create builds them in that order.
 */
#include "2DControl/CtlProgressBar.h"

#include <algorithm>
#include <memory>

#include "2DControl/CtlLabel.h"

namespace Ctl2D {

bool CCtlProgressBar::Create(const char* foreground, const char* background, const RECT* rect,
                             CCtlBase* parent) {
    // Needs to come first: the inner rectangle is made from the Width and Height set here.
    if (!SetRect(background, rect)) {
        return false;
    }
    const RECT inner{0, 0, Width(), Height()};
    auto front = std::make_unique<CCtlStatic>();
    if (!front->Create(foreground, &inner, this, -1)) {
        return false;
    }
    m_foreground = front.release();
    auto caption = std::make_unique<CCtlLabel>();
    if (!caption->Create(nullptr, &inner, m_foreground, -1)) {
        return false;
    }
    m_caption = caption.release();
    return SetBackground(background, parent);
}

void CCtlProgressBar::SetPos(int32_t pos) {
    m_pos = std::max(std::min(pos, m_max), m_min);
}

void CCtlProgressBar::GetPercentText(std::string& out) {
    // An empty range would divide by zero, so the previous text is returned instead. The share is
    // cut, not rounded: 2 of 0 to 3 gives 66%.
    if (m_min != m_max) {
        const double share = (static_cast<double>(m_pos) - m_min) * 100.0 /
                             (static_cast<double>(m_max) - m_min);
        m_percentText = std::to_string(static_cast<int64_t>(share)) + "%";
    }
    out = m_percentText;
}

void CCtlProgressBar::UpdateFill() {
    m_pos = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_pos} + m_step, INT32_MIN, INT32_MAX));
    if (m_pos == m_shownPos) {
        return;
    }
    if (m_pos > m_max) {
        m_pos = m_max;
    }
    if (m_max != m_min && m_foreground != nullptr) {
        const int64_t W = Width(), H = Height();
        const int64_t R = int64_t{m_max} - m_min;
        int64_t left = 0, right = 0;
        bool known = true;
        // For a width of 200 and position 25 of 0 to 100, mode 0 spans 0 to 50, mode 1 spans 150
        // to 200, and mode 2 spans -150 to 50, keeping the full width. An unknown mode leaves the
        // rectangle as it was.
        if (m_fillMode == 0) {
            left = 0;
            right = (int64_t{m_pos} - m_min) * W / R;
        } else if (m_fillMode == 1) {
            left = (int64_t{m_max} - m_pos) * W / R;
            right = W;
        } else if (m_fillMode == 2) {
            left = (int64_t{m_pos} - m_max) * W / R;
            right = W - (int64_t{m_max} - m_pos) * W / R;
        } else {
            known = false;
        }
        if (known) {
            auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -65536, 65536)); };
            m_foreground->m_rect = RECT{fit(left), 0, fit(right), static_cast<int32_t>(H)};
        }
    }
    m_shownPos = m_pos;
}

bool CCtlProgressBar::OnInput(const InputEvent& record) {
    const bool hit =
        HitTest(static_cast<float>(record.b & 0xFFFF), static_cast<float>(record.b >> 16));
    OnHover(record, hit);
    return hit;
}

void CCtlProgressBar::OnFrame() {
    UpdateTip();
    UpdateFill();
    if (m_caption == nullptr) {
        return;
    }
    if (!m_fixedText.empty()) {
        m_caption->SetText(m_fixedText.c_str());
    } else if (m_min != m_max) {
        std::string text;
        GetPercentText(text);
        m_caption->SetText(text.c_str());
    }
}

} // namespace Ctl2D
