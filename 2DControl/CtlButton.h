// Buttons: the push button (pictures by state, optional per-pixel hit mask, default
// button on Enter, auto-repeat while held), the check box that acts on the press, and the
// combo button, a column of equal member buttons of which a chosen number is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "2DControl/CtlLabel.h"

namespace Ctl2D {

class CEftAnimation;

constexpr uint32_t kNoEnterTime = 0xFFFFFFFFu;

// A mask file: three little-endian words (a kept value, the word count, a third value),
// then the mask words. With a count of 0 or 1 the third value is the single mask word.
struct ButtonMask {
    uint32_t first = 0;
    uint32_t third = 0;
    std::vector<uint32_t> words{0};

    // Bit k: bit k mod 32 of word k / 32; beyond the last word nothing is set.
    bool Bit(uint64_t k) const {
        const uint64_t word = k / 32;
        return word < words.size() && (words[word] >> (k % 32) & 1u) != 0;
    }
};

// False for fewer bytes than the header. A count beyond the words present is cut to them.
bool ParseButtonMask(const uint8_t* data, std::size_t size, ButtonMask& out);

class CCtlButton : public CCtlLabel {
public:
    enum StatePicture { kHover = 0, kPushed = 1, kGray = 2, kFocus = 3 };

    CCtlButton() = default;
    ~CCtlButton() override = default;

    // Pictures: normal (required), hover, pushed, gray, focus; mask: a mask file of the
    // current UI folder or null; playCount: repetitions of every picture (-1 for ever).
    bool Create(const char* normal, const char* hover, const char* pushed, const char* gray,
                const char* focus, const RECT* rect, const char* mask, CCtlBase* parent,
                int32_t playCount);

    int32_t GetType() override { return CTL_BUTTON; }
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
    // The button's own first handler of every click: its sound.
    void OnNotify(uint32_t a, uint32_t b, uint32_t c) override;

    // The rectangle test, then the mask bit of the pixel when a mask is in use.
    bool ButtonHitTest(float x, float y) const;
    CEftAnimation* GetStatePicture(int index) const { return m_states[index]; }
    const ButtonMask& GetMask() const { return m_mask; }

    int32_t m_sound = 0;
    uint32_t m_enterTime = kNoEnterTime;
    bool m_defaultButton = false;
    bool m_pressed = false;
    bool m_inside = false;
    bool m_noMask = true;
    bool m_autoRepeat = false;
    uint32_t m_lastRepeat = 0;
    bool m_focus = false;

protected:
    uintptr_t Self() { return reinterpret_cast<uintptr_t>(static_cast<IControl*>(this)); }
    // Fires the click of a default button once its Enter press is more than 200 ms old.
    void FireDueEnter(uint32_t now);
    void ChoosePicture();
    // A record this button does not take (no capture, or outside while nothing is held):
    // a key up goes to list 1, leaving is reported on list 5; true when so.
    bool MissedInput(const InputEvent& record, bool hit);

    CEftAnimation* m_states[4] = {};
    ButtonMask m_mask;
};

// A check box: checked (and so pushed) toggles on the press.
class CCtl3StateButton : public CCtlButton {
public:
    bool Create(const char* normal, const char* hover, const char* pushed, const char* gray,
                const char* focus, const RECT* rect, const char* mask, CCtlBase* parent);
    int32_t GetType() override { return CTL_CHECKBOX; }
    bool OnInput(const InputEvent& record) override;
    void OnNotify(uint32_t a, uint32_t b, uint32_t c) override;
    // Checks or clears the box from code.
    void SetChecked(bool checked) {
        m_checked = checked;
        m_pressed = checked;
    }
    bool IsChecked() const { return m_checked; }

    bool m_checked = false;
};

// Members are children named "<name>_<i>", each one picture height plus the spacing below
// the one before. List 10 reports a member's click, 11 a double click, 12 a right press
// and 13 entering or leaving, each with the member's index.
class CCtlComboButton : public CCtlButton {
public:
    bool Create(const char* normal, const char* hover, const char* pushed, const char* gray,
                const char* focus, const RECT* rect, const char* mask, CCtlBase* parent);
    int32_t GetType() override { return CTL_SCROLL; }
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
    // A member's click (code, member, value).
    void OnMemberClick(uintptr_t a, uintptr_t b, uintptr_t c);
    void OnMemberDoubleClick(uintptr_t member, uintptr_t value);
    void OnMemberRightDown(uintptr_t member, uintptr_t value);
    void OnMemberEnterLeave(uintptr_t member, uintptr_t value);

    void SetButtonCount(int32_t n) {
        m_count = n;
        m_shown = n;
    }
    void SetShownCount(int32_t n) { m_shown = n; }
    const std::vector<CCtlButton*>& GetMembers() const { return m_members; }

    int32_t m_count = 0;
    int32_t m_shown = 0;
    int32_t m_spacing = 0;

private:
    // The index of the member whose IControl is at the address, or -1.
    int32_t MemberIndex(uintptr_t control) const;

    std::vector<CCtlButton*> m_members;
};

} // namespace Ctl2D
