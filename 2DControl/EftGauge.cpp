/*
 * Slides a 3-D indicator across a screen rectangle to follow a value. Init stores the limits, sets
 * up the camera and starts the first range, so it has to run before SetValue, which reads them.
 * SetValue records where the slide starts and ends; Update, run once a frame, interpolates,
 * restarts the effect when another range takes over, and ends in Place. A position is kept for
 * each range on one axis, and the range to draw is found by testing which position lies within the
 * bounds.
 */
#include "2DControl/EftGauge.h"

#include "system/FrameClock.h"

namespace {

// Drawn in the last effect pass with the gauge's own matrices.
constexpr int kPass = 2;
constexpr float kHidden = -10000.0f;

} // namespace

float CEftGauge::Lower(int range) const {
    return static_cast<float>(range == 0 ? m_minimum : m_limits[range - 1]);
}

D3DXVECTOR3 CEftGauge::HiddenPosition() const {
    return m_vertical ? D3DXVECTOR3(0, kHidden, 0) : D3DXVECTOR3(kHidden, 0, 0);
}

void CEftGauge::Init(const int templates[kRanges], const RECT& rect, int minimum,
                     const int limits[kRanges], float scale, bool vertical) {
    for (int k = 0; k < kRanges; ++k) {
        m_templates[k] = templates[k];
        m_limits[k] = limits[k];
    }
    m_rect = rect;
    m_minimum = minimum;
    m_scale = scale;
    m_vertical = vertical;

    const D3DXVECTOR3 eye(0, 0, -1000), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&m_view, &eye, &at, &up);
    const float width = static_cast<float>(rect.right - rect.left);
    const float height = static_cast<float>(rect.bottom - rect.top);
    D3DXMatrixPerspectiveLH(&m_projection, width, height, 800.0f, 1200.0f);
    // Negating this entry mirrors the picture top to bottom for a horizontal gauge.
    if (!vertical) {
        m_projection.m[1][1] = -m_projection.m[1][1];
    }
    // The eye stands 1000 units from the origin and the near plane at 800, so at z = 0 the camera
    // sees 1000 / 800 = 1.25 times the rectangle, 0.625 on each side of the centre. A horizontal
    // gauge 200 wide therefore runs from -125, its left edge, to 0, its middle.
    m_lowest = -0.625f * (vertical ? height : width);
    m_highest = 0;

    m_active = 0;
    StartRange(0);
    const uint32_t now = FrameTime();
    m_animStart = now;
    m_animEnd = now;
    m_displayed = m_previous = m_target = minimum;
    for (int k = 0; k < kRanges; ++k) {
        m_startPos[k] = m_currentPos[k] = m_targetPos[k] = m_lowest;
    }
}

// The effect starts at the hidden position and comes into view when Place next runs with m_shown
// set.
void CEftGauge::StartRange(int range) {
    const D3DXVECTOR3 rotation = m_vertical ? D3DXVECTOR3(-90, 90, 0) : D3DXVECTOR3(0, 90, 0);
    m_effect.Start(m_templates[range], HiddenPosition(), rotation,
                   D3DXVECTOR3(m_scale, m_scale, m_scale), CEft3DHandle::kAlwaysOn, kPass, true,
                   &m_view, &m_projection);
    m_effect.SetScreenRect(m_rect);
}

void CEftGauge::SetValue(int value) {
    if (value < m_minimum || value > m_limits[kRanges - 1]) {
        return;
    }
    // A new value during a slide carries on from where the indicator stands, without a jump.
    for (int k = 0; k < kRanges; ++k) {
        m_startPos[k] = m_currentPos[k];
    }
    m_previous = m_displayed;
    m_target = value;
    m_animStart = FrameTime();
    m_animEnd = m_animStart + kAnimationMs;
    // Ranges that do not hold the value get targets outside the bounds. With minimum 0, limits
    // 100, 200 and 300 and a lowest position of -125, the value 150 gives 62.5, -62.5 and -187.5,
    // which leaves range 1 in bounds.
    for (int k = 0; k < kRanges; ++k) {
        const float lower = Lower(k);
        const float width = static_cast<float>(m_limits[k]) - lower;
        // A range of no width is never active: its indicator stays at the lowest position,
        // outside the bounds.
        m_targetPos[k] =
            width > 0 ? m_lowest + (m_highest - m_lowest) * (static_cast<float>(value) - lower) /
                                       width
                      : m_lowest;
    }
}

void CEftGauge::Update() {
    const uint32_t now = FrameTime();
    if (now < m_animEnd) {
        // A clock reading before the start counts as 0, because the unsigned difference would wrap
        // to a huge number.
        const float t = now < m_animStart ? 0.0f : static_cast<float>(now - m_animStart) /
                        static_cast<float>(m_animEnd - m_animStart);
        for (int k = 0; k < kRanges; ++k) {
            m_currentPos[k] = m_startPos[k] + (m_targetPos[k] - m_startPos[k]) * t;
        }
        if (!InBounds(m_currentPos[m_active])) {
            for (int k = 0; k < kRanges; ++k) {
                if (InBounds(m_currentPos[k])) {
                    m_effect.Stop();
                    m_active = k;
                    StartRange(k);
                    break;
                }
            }
        }
    } else {
        for (int k = 0; k < kRanges; ++k) {
            m_currentPos[k] = m_targetPos[k];
        }
    }
    const float span = m_highest - m_lowest;
    if (span > 0) {
        // Range 0's position runs on past the bounds in proportion to the value, so it alone gives
        // the number for the whole gauge: 62.5 in the example above yields 100 * 187.6 / 125 =
        // 150.08 before conversion.
        const double shown = static_cast<double>(m_minimum) +
                             (static_cast<double>(m_limits[0]) - m_minimum) *
                                 (m_currentPos[0] + 0.1f - m_lowest) / span;
        m_displayed = EftToInt(static_cast<float>(shown));
    } else {
        m_displayed = m_minimum;
    }
    Place();
}

void CEftGauge::Place() {
    const D3DXVECTOR3 scale(m_scale, m_scale, m_scale);
    const float p = m_currentPos[m_active];
    if (m_vertical) {
        m_effect.SetTransform(m_shown ? D3DXVECTOR3(0, p, 0) : HiddenPosition(),
                              D3DXVECTOR3(-90, 90, 0), scale);
    } else {
        m_effect.SetTransform(m_shown ? D3DXVECTOR3(p, 0, 0) : HiddenPosition(),
                              D3DXVECTOR3(0, 90, 0), scale);
    }
}

void CEftGauge::Reset() {
    m_effect.Stop();
}
