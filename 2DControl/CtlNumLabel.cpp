/*
 * Shows an integer as a row of child labels, one per decimal position, by giving each label the
 * picture of its digit. Create loads the frames and builds the labels; after that SetNumber and
 * SetValue both go through ShowDigits, which rewrites the whole row. AnimateTo merely records the
 * start, target and step of a count, and OnFrame then carries it forward as time passes. m_state
 * links the two: 0 while counting, 2 once the target is reached.
 */
#include "2DControl/CtlNumLabel.h"

#include <algorithm>
#include <memory>
#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

// Each position's digit, most significant first: what is left of the value divided by
// the position's power of ten, as unsigned integers. A value longer than the positions
// leaves more than 9 in the first one.
std::vector<uint32_t> SplitDigits(uint32_t value, std::size_t count) {
    // With two positions the value 305 gives 30 and 5: the first power is 10, so 305 / 10 = 30
    // stays undivided.
    std::vector<uint32_t> digits(count, 0);
    uint64_t rest = value;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = count - 1 - i;
        if (k >= 10) {
            continue; // 10^10 is beyond every 32-bit value
        }
        uint64_t power = 1;
        for (std::size_t j = 0; j < k; ++j) {
            power *= 10;
        }
        digits[i] = static_cast<uint32_t>(rest / power);
        rest -= digits[i] * power;
    }
    return digits;
}

} // namespace

// Position must be below m_digits.size(); it is not checked here. The label is made visible even
// without a picture, which undoes an earlier hiding by ShowDigits.
void CCtlNumLabel::ShowFrame(std::size_t position, uint32_t frame) {
    CCtlLabel* digit = m_digits[position];
    digit->m_picture = frame < m_frames.size() ? m_frames[frame] : 0;
    digit->SetVisible(true);
}

int32_t CCtlNumLabel::ShowDigits(uint32_t value) {
    int32_t lastHidden = -1;
    bool leading = true;
    const std::vector<uint32_t> digits = SplitDigits(value, m_digits.size());
    for (std::size_t i = 0; i < m_digits.size(); ++i) {
        const uint32_t d = digits[i];
        // Digits beyond 9 (a value too long for the positions) draw nothing.
        ShowFrame(i, d <= 9 ? d : 0xFFFFFFFFu);
        if (d != 0) {
            leading = false;
        }
        // With five positions, 42 splits into 0 0 0 4 2, so positions 0 to 2 are hidden and 2 is
        // returned. Hiding has to follow ShowFrame, which makes the label visible.
        if (m_hideZeros && leading && d == 0) {
            m_digits[i]->SetVisible(false);
            lastHidden = static_cast<int32_t>(i);
        }
    }
    // For the value 0 the loop has hidden the last position too; a lone zero must remain on show.
    if (!m_digits.empty()) {
        m_digits.back()->SetVisible(true);
    }
    return lastHidden;
}

bool CCtlNumLabel::Create(const RECT* rect, int32_t value, const char* digits,
                          uint16_t digitCount, CCtlBase* parent) {
    m_digitCount = digitCount;
    m_value = m_target = value;
    uint32_t w = 0, h = 0;
    if (g_pUIPicMgr != nullptr && digits != nullptr) {
        const std::string name = GetCurrentUIFolder() + digits;
        g_pUIPicMgr->GetPictureSize(name.c_str(), &w, &h);
        g_pUIPicMgr->GetPicture(name.c_str(), &m_frames);
    }
    const int32_t dw = static_cast<int32_t>(std::min<uint32_t>(w, 0x7FFF));
    const int32_t dh = static_cast<int32_t>(std::min<uint32_t>(h, 0x7FFF));
    int32_t x = 0;
    // SetSpacing has to come before Create, because the spacing is used up here in placing the
    // labels.
    for (uint16_t i = 0; i < digitCount; ++i) {
        auto digit = std::make_unique<CCtlLabel>();
        // A missing animation gives digits of size 0; they still need a place.
        const RECT r{x, 0, x + std::max(dw, 1), std::max(dh, 1)};
        if (!digit->Create(nullptr, &r, this, -1)) {
            return false;
        }
        m_digits.push_back(digit.release());
        // m_pulses runs parallel to m_digits; an entry stays null until the first AnimateTo.
        m_pulses.push_back(nullptr);
        x += dw + m_spacing;
    }
    ShowDigits(static_cast<uint32_t>(value));
    return CCtlStatic::Create(nullptr, rect, parent, -1);
}

void CCtlNumLabel::SetNumber(uint32_t value) {
    m_value = static_cast<int32_t>(value);
    ShowDigits(value);
}

void CCtlNumLabel::SetValue(int32_t value) {
    // Negating as unsigned keeps the lowest int32 value from overflowing: it becomes 2147483648.
    const uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    m_value = static_cast<int32_t>(magnitude);
    const int32_t lastHidden = ShowDigits(magnitude);
    // The minus takes the place of the last hidden zero, so it needs m_hideZeros and a spare
    // position: -42 in five positions puts it at position 2, just before the 4.
    if (value < 0 && lastHidden >= 0 && static_cast<std::size_t>(lastHidden) + 1 < m_digits.size()) {
        ShowFrame(static_cast<std::size_t>(lastHidden), kMinusFrame);
    }
    if (!m_digits.empty()) {
        m_digits.back()->SetVisible(true);
    }
}

void CCtlNumLabel::AnimateTo(int32_t value) {
    if (!m_animated || value == m_value) {
        return;
    }
    m_countValue = m_value;
    m_target = value;
    m_countStart = FrameTime();
    m_state = 0;
    // Twenty steps, divided as integers: from 0 to 250 each step is 12, and the remaining 10 are
    // made up at the end of the count. A difference below 20 gives step 0.
    m_countStep = static_cast<int32_t>((int64_t{value} - m_value) / 20);
    for (std::size_t i = 0; i < m_digits.size(); ++i) {
        CCtlLabel* digit = m_digits[i];
        // The old pulse is taken off its digit before it is deleted, so the digit keeps no pointer
        // to it.
        if (m_pulses[i] != nullptr) {
            digit->RemoveEffect(m_pulses[i]);
            delete m_pulses[i];
        }
        ScaleParams p;
        p.node = digit;
        p.centreX = static_cast<float>(digit->Width()) / 2;
        p.centreY = static_cast<float>(digit->Height()) / 2;
        p.startX = p.startY = 1.0f;
        p.endX = p.endY = 1.3f;
        p.elapse = 50;
        p.period = 500;
        p.backward = true;
        p.startTime = 0;
        p.limit = 1;
        p.running = true;
        m_pulses[i] = new CEftScale(p);
    }
}

void CCtlNumLabel::OnFrame() {
    if (m_value == 0) {
        SetValue(0);
    }
    if (!m_animated || m_state != 0) {
        return;
    }
    const uint32_t now = FrameTime();
    // Checked before the stepping, so the count ends exactly on the target whatever the division
    // dropped. The unsigned difference stays right when the clock wraps.
    if (now - m_countStart >= 1000) {
        SetNumber(static_cast<uint32_t>(m_target));
        m_value = m_target;
        m_state = 2;
        return;
    }
    // At most one step per frame, however late the frame is; missed steps are not caught up.
    if (now - m_lastTick < 50) {
        return;
    }
    if (m_countValue == m_target) {
        m_state = 2;
        m_value = m_target;
        return;
    }
    m_countValue += m_countStep;
    SetNumber(static_cast<uint32_t>(m_countValue));
    m_lastTick = now;
}

} // namespace Ctl2D
