// A value gauge whose indicator is a 3-D effect drawn inside a screen rectangle with its
// own camera. The value's range is cut into three ranges, each with its own template; the
// indicator slides to a new value over 500 ms and changes template as it crosses from one
// range into the next.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"
#include "system/Eft3DMgr.h"
#include "system/Rect.h"

class CEftGauge {
public:
    static constexpr int kRanges = 3;
    static constexpr uint32_t kAnimationMs = 500;

    CEftGauge() = default;
    CEftGauge(const CEftGauge&) = delete;
    CEftGauge& operator=(const CEftGauge&) = delete;

    // Range 0 runs from the minimum to limit 0, range k from limit k-1 to limit k; limit 2
    // is the maximum.
    void Init(const int templates[kRanges], const RECT& rect, int minimum,
              const int limits[kRanges], float scale, bool vertical);
    // Values outside minimum..maximum are ignored.
    void SetValue(int value);
    void Update();
    void Reset();

    bool m_shown = false;

    int GetDisplayedValue() const { return m_displayed; }
    int GetActiveRange() const { return m_active; }
    const CEft3DHandle& GetEffect() const { return m_effect; }

private:
    float Lower(int range) const;
    bool InBounds(float p) const { return p > m_lowest && p <= m_highest; }
    D3DXVECTOR3 HiddenPosition() const;
    void StartRange(int range);
    void Place();

    CEft3DHandle m_effect;
    int m_templates[kRanges] = {};
    bool m_vertical = false;
    float m_scale = 1.0f;
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    RECT m_rect;
    int m_minimum = 0;
    int m_limits[kRanges] = {};
    float m_lowest = 0;
    float m_highest = 0;
    int m_displayed = 0;
    int m_previous = 0;
    int m_target = 0;
    float m_startPos[kRanges] = {};
    float m_currentPos[kRanges] = {};
    float m_targetPos[kRanges] = {};
    uint32_t m_animStart = 0;
    uint32_t m_animEnd = 0;
    int m_active = 0;
};
