// The number label: an integer shown with digit pictures (frames 0-9 of a digit
// animation, frame 10 the minus sign) in a fixed number of positions, optionally hiding
// leading zeros and counting to a new value over a second with a pulse on every digit.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlLabel;
class CEftScale;

class CCtlNumLabel : public CCtlStatic {
public:
    static constexpr uint32_t kMinusFrame = 10;

    void SetSpacing(int32_t spacing) { m_spacing = spacing; }
    bool Create(const RECT* rect, int32_t value, const char* digits, uint16_t digitCount,
                CCtlBase* parent);
    void SetNumber(uint32_t value);
    void SetValue(int32_t value);
    void SetAnimated(bool on) { m_animated = on; }
    void AnimateTo(int32_t value);

    void OnFrame() override;

    const std::vector<CCtlLabel*>& Digits() const { return m_digits; }
    // Replaces the digit pictures (frame d: digit d, frame 10: minus); shown from the next
    // value set.
    void SetFrames(std::vector<uint32_t> frames) { m_frames = std::move(frames); }

    bool m_hideZeros = false;
    bool m_animated = false;
    uint8_t m_state = 2; // 0 counting, 2 idle
    int32_t m_value = 0;
    int32_t m_target = 0;
    int32_t m_countStep = 0;
    int32_t m_countValue = 0;
    uint32_t m_countStart = 0xFFFFFFFFu;
    uint32_t m_lastTick = 0xFFFFFFFFu;
    int32_t m_spacing = 0;
    uint16_t m_digitCount = 0;

private:
    // Shows the frame on the digit; a frame the animation lacks shows nothing there.
    void ShowFrame(std::size_t position, uint32_t frame);
    // Sets every position for the value; the last hidden leading zero, or -1.
    int32_t ShowDigits(uint32_t value);

    std::vector<CCtlLabel*> m_digits;
    std::vector<CEftScale*> m_pulses;
    std::vector<uint32_t> m_frames;
};

} // namespace Ctl2D
