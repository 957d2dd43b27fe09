/*
 * Turns input records into clicks, hover reports and a choice of picture for a push button, then
 * builds a check box and a column of buttons on the same parts. Input handling sets flags and
 * fires numbered callback lists; the frame step reads those flags to run one picture, and also
 * fires the clicks that depend on time. List 2 carries the click, and the control's own OnNotify
 * is registered there by Create, so the sound and the check box toggle happen through that list.
 * The press is shared with other controls through CtlCapture, whose held flag lets a button go on
 * receiving records after the pointer has left it.
 */
#include "2DControl/CtlButton.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "2DControl/ControlEffects.h"
#include "ZorUIMgr.h"
#include "sound/SoundMgr.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

constexpr uint32_t kEnterKey = 28;
constexpr uint32_t kPadEnterKey = 156;
constexpr uint32_t kDefaultDelay = 200;
// The comparison is strict, so a repeat comes on the first frame more than 100 ms after the last
// one.
constexpr uint32_t kRepeatPeriod = 100;
// A check box plays its sound only for numbers below this; 144 and above stay silent.
constexpr int32_t kCheckBoxSounds = 144;

// Built from single bytes so that neither the alignment of the data nor the byte order of the
// machine matters: 01 02 00 00 gives 0x0201, which is 513.
uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The pointer position is packed in b, x in the low and y in the high 16 bits: 0x00640032 is x 50,
// y 100.
float PointX(const InputEvent& record) {
    return static_cast<float>(record.b & 0xFFFF);
}

float PointY(const InputEvent& record) {
    return static_cast<float>(record.b >> 16);
}

// The whole file of the current UI folder; false when it cannot be opened.
bool ReadUIFile(const char* name, std::vector<uint8_t>& out) {
    CArcEntryFile file;
    if (!file.Open((GetCurrentUIFolder() + name).c_str())) {
        return false;
    }
    out.resize(file.GetSize());
    // The buffer is cut to what Read returns, so a short read leaves no zero bytes that would pass
    // for mask data.
    out.resize(out.empty() ? 0 : file.Read(out.data(), static_cast<uint32_t>(out.size())));
    file.Close();
    return true;
}

} // namespace

// On false, out is untouched. Data is tested for null first because the data pointer of an empty
// vector may be null.
bool ParseButtonMask(const uint8_t* data, std::size_t size, ButtonMask& out) {
    if (data == nullptr || size < 12) {
        return false;
    }
    out.first = Word(data);
    const uint32_t count = Word(data + 4);
    out.third = Word(data + 8);
    if (count <= 1) {
        out.words.assign(1, out.third);
        return true;
    }
    // Bytes after the last full word are ignored. With 20 bytes and a count of 5, (20 - 12) / 4 =
    // 2 words are kept, and pixels beyond them read as not set.
    const std::size_t present = (size - 12) / 4;
    const std::size_t n = std::min<std::size_t>(count, present);
    out.words.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.words[i] = Word(data + 12 + i * 4);
    }
    return true;
}

bool CCtlButton::Create(const char* normal, const char* hover, const char* pushed, const char* gray,
                        const char* focus, const RECT* rect, const char* mask, CCtlBase* parent,
                        int32_t playCount) {
    if (!SetRect(normal, rect)) {
        return false;
    }
    const char* names[4] = {hover, pushed, gray, focus};
    try {
        for (int i = 0; i < 4; ++i) {
            AnimationParams params;
            params.node = this;
            params.elapse = 50;
            params.startTime = 0;
            params.limit = static_cast<uint32_t>(playCount);
            params.running = true;
            m_states[i] = new CEftAnimation(params);
            m_states[i]->SetAnimation(names[i]);
            // Hover is left running here; the first ChoosePicture stops every state and starts the
            // one the flags call for.
            m_states[i]->SetStopped(i != kHover);
        }
    } catch (const CZorException&) {
        return false; // already in the run-time log
    }
    if (mask != nullptr) {
        m_noMask = false;
        std::vector<uint8_t> bytes;
        // A file that cannot be read, or is shorter than its header, keeps the rectangle.
        if (!ReadUIFile(mask, bytes) || !ParseButtonMask(bytes.data(), bytes.size(), m_mask)) {
            m_noMask = true;
        }
    }
    // OnNotify is virtual, so this one registration also reaches the check box's override, which
    // does the toggling.
    m_lists[2].Append(MakeMemberDelegate(this, &CCtlButton::OnNotify));
    return CCtlLabel::Create(normal, rect, parent, playCount);
}

bool CCtlButton::ButtonHitTest(float x, float y) const {
    if (!HitTest(x, y)) {
        return false;
    }
    if (m_noMask) {
        return true;
    }
    // HitTest above needs the screen position, so the conversion to local pixels must come after
    // it.
    ScreenToLocal(&x, &y);
    const double lx = std::trunc(static_cast<double>(x));
    const double ly = std::trunc(static_cast<double>(y));
    // The column limit keeps a point right of the picture from being read as a pixel of the next
    // row.
    const double w = static_cast<double>(static_cast<uint32_t>(Width()));
    if (!(lx >= 0 && ly >= 0 && lx < w)) {
        return false;
    }
    // Rows follow each other without padding. With a width of 40, the pixel (5, 2) is bit 2 * 40 +
    // 5 = 85, which is bit 21 of word 2.
    return m_mask.Bit(static_cast<uint64_t>(ly * w + lx));
}

// An Enter at 1000 is still waiting at 1200 and fires from 1201 on. The subtraction is unsigned,
// so it stays right when the clock wraps.
void CCtlButton::FireDueEnter(uint32_t now) {
    if (m_enterTime == kNoEnterTime || now - m_enterTime <= kDefaultDelay) {
        return;
    }
    // Cleared before the click is fired, so a handler that leads back here cannot fire the same
    // Enter twice.
    m_enterTime = kNoEnterTime;
    m_pressed = false;
    m_lists[2].Fire(1, Self(), 0);
}

bool CCtlButton::OnInput(const InputEvent& record) {
    const uintptr_t self = Self();
    // Enter is taken before any hit test, wherever the pointer is. Another Enter during the wait
    // stores a new time and so starts the wait again.
    if (m_defaultButton && record.type == INPUT_KEY_DOWN &&
        (record.a == kEnterKey || record.a == kPadEnterKey)) {
        m_enterTime = FrameTime();
        m_pressed = true;
        return true;
    }
    // While an Enter is waiting, every other record is swallowed; each one still gives the due
    // click a chance to go out.
    if (m_enterTime != kNoEnterTime) {
        FireDueEnter(FrameTime());
        return true;
    }
    const bool hit = ButtonHitTest(PointX(record), PointY(record));
    OnHover(record, hit);
    if (MissedInput(record, hit)) {
        return false;
    }
    switch (record.type) {
    case INPUT_LBUTTON_DOWN:
        if (hit) {
            m_lastRepeat = FrameTime();
            // With the flag cleared, a release over the button reports an enter on list 5 again.
            m_inside = false;
            m_pressed = true;
            CtlCapture::held = true;
            m_lists[6].Fire2(self, 0);
        }
        break;
    case INPUT_LBUTTON_UP:
        // A click needs both halves: a press that began here and a release on the button. A
        // release outside drops the press and reports leaving instead.
        if (m_pressed) {
            m_pressed = false;
            if (CtlCapture::control == static_cast<IControl*>(this)) {
                CtlCapture::held = false;
            }
            if (hit) {
                m_lists[2].Fire(1, self, record.b);
            }
        }
        if (hit) {
            m_lists[7].Fire2(self, 0);
            if (!m_inside) {
                m_lists[5].Fire2(self, 0);
            }
            m_inside = true;
        } else {
            m_lists[5].Fire2(self, 1);
        }
        break;
    case INPUT_MOUSE_MOVE:
        if (!m_pressed) {
            if (!m_inside) {
                m_lists[5].Fire2(self, 0);
            }
            m_inside = true;
        }
        break;
    case INPUT_RBUTTON_DOWN:
        // The right press counts only after a move, release or double click has marked the pointer
        // as inside.
        if (hit && m_inside) {
            m_lists[4].Fire2(self, 1);
        }
        break;
    // The pressed flag is not set here, so a release that follows only the double click fires no
    // further click on list 2.
    case INPUT_LBUTTON_DBLCLK:
        if (hit) {
            if (CtlCapture::control == static_cast<IControl*>(this)) {
                CtlCapture::held = false;
            }
            m_lists[3].Fire2(self, record.b);
            m_inside = true;
        }
        break;
    default:
        break;
    }
    return true;
}

// All pictures are stopped first so that one at most runs. The later test wins: focus beats
// disabled, which beats pressed, then hover, then the normal picture.
void CCtlButton::ChoosePicture() {
    for (CEftAnimation* state : m_states) {
        if (state) {
            state->SetStopped(true);
        }
    }
    if (m_background) {
        m_background->SetStopped(true);
    }
    CEftAnimation* shown = m_background;
    if (m_disabled) {
        shown = m_states[kGray];
        // A button disabled under the pointer reports leaving once; clearing the flag keeps later
        // frames from repeating it.
        if (m_inside) {
            m_lists[5].Fire2(Self(), 1);
            m_inside = false;
        }
    } else if (m_pressed) {
        shown = m_states[kPushed];
    } else if (m_inside) {
        shown = m_states[kHover];
    }
    if (m_focus) {
        shown = m_states[kFocus];
    }
    if (shown) {
        shown->SetStopped(false);
    }
}

void CCtlButton::OnFrame() {
    const uint32_t now = FrameTime();
    // Repeats need the capture as well as the pressed flag. The press sets m_lastRepeat, so a
    // press at 500 repeats from 601 on, and the release over the button still adds its own click.
    if (m_autoRepeat && m_pressed && CtlCapture::control == static_cast<IControl*>(this) &&
        CtlCapture::held && now - m_lastRepeat > kRepeatPeriod) {
        m_lastRepeat = now;
        m_lists[2].Fire(1, Self(), 0);
    }
    FireDueEnter(now);
    ChoosePicture();
    UpdateTip();
}

void CCtlButton::OnNotify(uint32_t, uint32_t, uint32_t) {
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayEffect(m_sound, false, 0);
    }
}

// ---- check box ----

bool CCtl3StateButton::Create(const char* normal, const char* hover, const char* pushed,
                              const char* gray, const char* focus, const RECT* rect,
                              const char* mask, CCtlBase* parent) {
    return CCtlButton::Create(normal, hover, pushed, gray, focus, rect, mask, parent, -1);
}

bool CCtlButton::MissedInput(const InputEvent& record, bool hit) {
    // A held press keeps records coming from outside the rectangle, which is how the button sees a
    // release that happens elsewhere.
    if (TestCapture() && (CtlCapture::held || hit)) {
        return false;
    }
    const uintptr_t self = Self();
    if (record.type == INPUT_KEY_UP) {
        m_lists[1].Fire(record.a, record.b, self);
    }
    if (m_inside) {
        m_lists[5].Fire2(self, 1);
    }
    m_inside = false;
    // A press interrupted this way is forgotten, so a later release cannot turn into a click.
    m_pressed = false;
    return true;
}

bool CCtl3StateButton::OnInput(const InputEvent& record) {
    if (!m_prevVisible || m_prevDisabled) {
        // The first record after being shown or enabled is swallowed.
        m_prevVisible = true;
        m_prevDisabled = false;
        return true;
    }
    const uintptr_t self = Self();
    const bool hit = ButtonHitTest(PointX(record), PointY(record));
    OnHover(record, hit);
    // MissedInput is not used here because it clears m_pressed, which in a check box mirrors
    // m_checked; a checked box would lose its pushed picture as soon as the pointer left.
    if (!TestCapture() || (!CtlCapture::held && !hit)) {
        m_inside = false;
        m_hovered = false;
        return false;
    }
    switch (record.type) {
    case INPUT_LBUTTON_DOWN:
        if (hit) {
            m_inside = false;
            m_pressed = true;
            CtlCapture::held = true;
            // Firing the click runs OnNotify, which sets m_pressed again from the new check state:
            // pressing a checked box leaves both flags false.
            m_lists[2].Fire(1, self, record.b);
        }
        break;
    case INPUT_LBUTTON_UP:
        if (CtlCapture::control == static_cast<IControl*>(this)) {
            CtlCapture::held = false;
        }
        if (hit) {
            m_inside = true;
        }
        break;
    case INPUT_MOUSE_MOVE:
        // The pressed flag stays set while the box is checked, so a move marks only an unchecked
        // box as hovered.
        if (!m_pressed) {
            m_inside = true;
        }
        break;
    case INPUT_RBUTTON_DOWN:
        if (hit) {
            m_lists[4].Fire2(self, 1);
        }
        break;
    case INPUT_LBUTTON_DBLCLK:
        if (hit) {
            if (CtlCapture::control == static_cast<IControl*>(this)) {
                CtlCapture::held = false;
            }
            m_lists[3].Fire2(self, record.b);
            m_inside = true;
        }
        break;
    default:
        break;
    }
    return true;
}

void CCtl3StateButton::OnNotify(uint32_t a, uint32_t, uint32_t) {
    if ((a & 0xFFFF) == 1) {
        m_checked = !m_checked;
        m_pressed = m_checked;
    }
    if (m_sound < kCheckBoxSounds && g_pSoundMgr) {
        g_pSoundMgr->PlayEffect(m_sound, false, 0);
    }
}

// ---- combo button ----

bool CCtlComboButton::Create(const char* normal, const char* hover, const char* pushed,
                             const char* gray, const char* focus, const RECT* rect,
                             const char* mask, CCtlBase* parent) {
    SetBackground(nullptr, parent);
    uint32_t pw = 0, ph = 0;
    if (g_pUIPicMgr && normal) {
        g_pUIPicMgr->GetPictureSize((GetCurrentUIFolder() + normal).c_str(), &pw, &ph);
    }
    // With a picture 20 high and a spacing of 4, the members start 0, 24 and 48 below the first.
    // If the size cannot be asked for, the step is the spacing alone.
    const int32_t step = static_cast<int32_t>(ph) + m_spacing;
    RECT place = rect ? *rect : RECT{0, 0, 0, 0};
    for (int32_t i = 0; i < m_count; ++i) {
        auto* member = new CCtlButton;
        member->SetName((GetName() + "_" + std::to_string(i)).c_str());
        member->m_textColour = m_textColour;
        // Attached before the member is created, so these handlers stand in list 2 ahead of the
        // member's own OnNotify.
        member->List(2).Append(MakeMemberDelegate(this, &CCtlComboButton::OnMemberClick));
        member->List(3).Append(MakeMemberDelegate(this, &CCtlComboButton::OnMemberDoubleClick));
        member->List(4).Append(MakeMemberDelegate(this, &CCtlComboButton::OnMemberRightDown));
        member->List(5).Append(MakeMemberDelegate(this, &CCtlComboButton::OnMemberEnterLeave));
        if (i > 0) {
            place.top += step;
            place.bottom += step;
        }
        if (!member->Create(normal, hover, pushed, gray, focus, &place, mask, this, -1)) {
            delete member;
            return false;
        }
        m_members.push_back(member);
    }
    return true;
}

int32_t CCtlComboButton::MemberIndex(uintptr_t control) const {
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        // Members report the address of their IControl base, which may differ from the CCtlButton
        // pointer, so the cast has to be made before comparing.
        if (reinterpret_cast<uintptr_t>(static_cast<IControl*>(m_members[i])) == control) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool CCtlComboButton::OnInput(const InputEvent& record) {
    for (CCtlButton* member : m_members) {
        // Hidden members are passed over too, because OnFrame disables whatever it hides. The
        // first member that takes the record ends the search.
        if (!member->IsDisabled() && member->OnInput(record)) {
            return true;
        }
    }
    return false;
}

void CCtlComboButton::OnFrame() {
    const int32_t shown = std::min(m_shown, static_cast<int32_t>(m_members.size()));
    for (int32_t i = 0; i < static_cast<int32_t>(m_members.size()); ++i) {
        CCtlButton* member = m_members[static_cast<std::size_t>(i)];
        const bool on = i < shown;
        // Only a change is applied: hiding a shown member every frame would drop its
        // mouse capture and its tooltip wait.
        if (member->m_visible != on) {
            member->SetVisible(on);
        }
        // Equal flags mean the member is in the wrong state: disabled though shown, or enabled
        // though hidden.
        if (member->m_disabled == on) {
            member->SetEnabled(on);
        }
        if (on) {
            member->OnFrame();
        }
    }
}

// The click list sends its code first, so the member is the second argument here; lists 3 to 5
// send the member first.
void CCtlComboButton::OnMemberClick(uintptr_t, uintptr_t b, uintptr_t) {
    const int32_t i = MemberIndex(b);
    if (i >= 0) {
        m_lists[10].Fire2(Self(), static_cast<uintptr_t>(i));
    }
}

void CCtlComboButton::OnMemberDoubleClick(uintptr_t member, uintptr_t) {
    const int32_t i = MemberIndex(member);
    if (i >= 0) {
        m_lists[11].Fire2(Self(), static_cast<uintptr_t>(i));
    }
}

void CCtlComboButton::OnMemberRightDown(uintptr_t member, uintptr_t) {
    const int32_t i = MemberIndex(member);
    if (i >= 0) {
        m_lists[12].Fire2(Self(), static_cast<uintptr_t>(i));
    }
}

// The value is passed on as the member gave it: 0 for entering, 1 for leaving.
void CCtlComboButton::OnMemberEnterLeave(uintptr_t member, uintptr_t value) {
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (reinterpret_cast<uintptr_t>(static_cast<IControl*>(m_members[i])) == member) {
            m_lists[13].Fire(Self(), value, i);
        }
    }
}

} // namespace Ctl2D
