/*
 * Turns arrow clicks, track presses, wheel turns and handle drags into a position within a range,
 * and keeps the handle in step with it. Most changes set m_pos and m_changed, and the next OnFrame
 * lets SettleHandle place the handle and notify listeners. A drag runs the other way: the handle
 * moves first, m_pos is worked out from it and listeners hear at once. The vertical bar,
 * horizontal bar and slider share the base code and supply their own axis, hit handling and
 * Create.
 */
#include "2DControl/CtlScrollBar.h"

#include <algorithm>
#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlDragView.h"
#include "ZorUIMgr.h"
#include "platform/xml/Xml.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

constexpr const char* kScrollBarSource = ".\\2DControl\\CtlScrollBar";

void PictureSize(const std::string& name, int32_t& w, int32_t& h) {
    uint32_t pw = 0, ph = 0;
    // With an empty name the lookup would be made with the folder alone, so it is skipped and the
    // size becomes 1 x 1.
    if (g_pUIPicMgr != nullptr && !name.empty()) {
        g_pUIPicMgr->GetPictureSize((GetCurrentUIFolder() + name).c_str(), &pw, &ph);
    }
    // A part without a picture still needs an area to be placed in.
    w = std::max<int32_t>(1, static_cast<int32_t>(std::min<uint32_t>(pw, 0x7FFF)));
    h = std::max<int32_t>(1, static_cast<int32_t>(std::min<uint32_t>(ph, 0x7FFF)));
}

// A null element and a missing attribute both give the fallback; an attribute that is present but
// empty is returned as it is.
std::string AttributeOr(const plat::XmlNode* e, const char* name, const std::string& fallback) {
    const std::string* v = e != nullptr ? e->Attribute(name) : nullptr;
    return v != nullptr ? *v : fallback;
}

// Where a part of size part sits centred across a bar of size whole. A part larger than
// its bar overhangs both sides evenly (halving the difference as unsigned would put it
// some two thousand million pixels away).
int32_t Centre(int32_t whole, int32_t part) {
    // Whole 20 and part 8 give 6; whole 10 and part 15 give -3, the odd pixel of overhang going to
    // the near side.
    return whole >= part ? static_cast<int32_t>(static_cast<uint32_t>(whole - part) / 2)
                         : -((part - whole + 1) / 2);
}

// The sender is compared as the address of an IControl, so a part has to be converted to that base
// before the cast; with several bases the addresses could differ.
bool IsSender(const IControl* part, uintptr_t sender) {
    return part != nullptr && reinterpret_cast<uintptr_t>(part) == sender;
}

} // namespace

// Takes 64 bits so that callers can add a step or page to the position before the limits are
// applied, without overflow.
int32_t CCtlScrollBar::Clamp(int64_t pos) const {
    if (pos > m_max) {
        pos = m_max;
    } else if (pos < m_min) {
        pos = m_min;
    }
    return static_cast<int32_t>(pos);
}

// Pulls the position into the new range but leaves m_changed alone, so handle and listeners follow
// at the next marked change, such as a SetPos.
void CCtlScrollBar::SetRange(int32_t min, int32_t max) {
    m_min = min;
    m_max = max;
    if (m_pos < min) {
        m_pos = min;
    }
    if (m_pos > max) {
        m_pos = max;
    }
}

// Marks a change even when the position stays the same, so with a non-empty range listeners are
// notified again on the next frame.
void CCtlScrollBar::SetPos(int32_t pos) {
    m_pos = Clamp(pos);
    m_changed = true;
}

void CCtlScrollBar::StepBack() {
    // Just the lower limit is tested, which assumes a step that is not negative; StepForward
    // mirrors this with the upper one.
    m_pos = static_cast<int32_t>(std::max<int64_t>(int64_t{m_pos} - m_step, m_min));
    m_changed = true;
}

void CCtlScrollBar::StepForward() {
    m_pos = static_cast<int32_t>(std::min<int64_t>(int64_t{m_pos} + m_step, m_max));
    m_changed = true;
}

void CCtlScrollBar::FireChange() {
    // The position is sign-extended on its way to uintptr_t, so a listener gets a negative one
    // back by casting to int32_t.
    m_changeList.Fire2(reinterpret_cast<uintptr_t>(static_cast<IControl*>(this)),
                       static_cast<uintptr_t>(static_cast<intptr_t>(m_pos)));
}

bool CCtlScrollBar::OnInput(const InputEvent& record) {
    if (m_wheel && record.type == INPUT_WHEEL) {
        // The wheel amount is signed: 240 is two notches, which with a step of 3 lowers the
        // position by 6, while a negative amount raises it. The pointer's place is not tested.
        const int32_t notches = static_cast<int32_t>(record.b) / 120;
        m_pos = Clamp(int64_t{m_pos} - int64_t{notches} * m_step);
        m_changed = true;
    }
    return false;
}

void CCtlScrollBar::OnNotify(uint32_t code, uint32_t sender, uint32_t value) {
    Notify(code, sender, value);
}

void CCtlScrollBar::Notify(uintptr_t code, uintptr_t sender, uintptr_t value) {
    const IControl* first = m_first;
    const IControl* second = m_second;
    const IControl* handle = m_handle;
    if (code == 1 && IsSender(first, sender)) {
        StepBack();
    } else if (code == 1 && IsSender(second, sender)) {
        StepForward();
    } else if (code == DRAG_LEFT_MOVE && IsSender(handle, sender)) {
        // The pointer comes packed, x in the low 16 bits and y in the next 16: 0x00500078 is x
        // 120, y 80.
        DragHandle(static_cast<float>(value & 0xFFFF), static_cast<float>((value >> 16) & 0xFFFF));
    } else if (code == DRAG_LEFT_END && IsSender(handle, sender)) {
        // While dragging, the handle follows the pointer freely; this mark makes the next frame
        // put it exactly where m_pos belongs.
        m_changed = true;
    }
}

void CCtlScrollBar::OnPartClick(uintptr_t code, uintptr_t sender, uintptr_t value) {
    Notify(code, sender, value);
}

// Has to run after the parts are built, since a part that is null at that moment is passed over.
// The slider builds no arrows, hence the null test.
void CCtlScrollBar::AttachParts() {
    CCtlBase* parts[3] = {m_first, m_second, m_handle};
    for (CCtlBase* part : parts) {
        if (part != nullptr) {
            part->List(2).Append(MakeMemberDelegate(this, &CCtlScrollBar::OnPartClick));
        }
    }
}

// The first element of each kind wins and repeats are ignored, as are other names. Parts the XML
// leaves out are then created without an element. After a true result both arrows and the handle
// exist, which the Create methods rely on when they use m_first and m_handle untested.
bool CCtlScrollBar::ReadParts(const plat::XmlNode* element) {
    if (element != nullptr) {
        for (const plat::XmlNode& child : element->children) {
            if (!child.IsElement()) {
                continue;
            }
            bool ok = true;
            if (child.name == "ButtonUL") {
                ok = m_first != nullptr || CreateULButton(&child);
            } else if (child.name == "ButtonDR") {
                ok = m_second != nullptr || CreateDRButton(&child);
            } else if (child.name == "Handle") {
                ok = m_handle != nullptr || CreateHandle(&child);
            }
            if (!ok) {
                return false;
            }
        }
    }
    return (m_first != nullptr || CreateULButton(nullptr)) &&
           (m_second != nullptr || CreateDRButton(nullptr)) &&
           (m_handle != nullptr || CreateHandle(nullptr));
}

bool CCtlScrollBar::CreateArrow(const plat::XmlNode* e, bool first, bool vertical,
                                const char* fn) {
    std::string normal;
    if (e != nullptr) {
        const std::string* v = e->Attribute("bgnormal");
        if (v == nullptr) {
            // Raised only for an element that lacks the attribute; a null element passes and gives
            // an arrow without a picture. The line after this block dereferences v, so RaiseError
            // must not return.
            RaiseError(kScrollBarSource, 0, fn, "xml error: bgnormal must be specified");
        }
        normal = *v;
    }
    const std::string hover = AttributeOr(e, "bghover", normal);
    const std::string pushed = AttributeOr(e, "bgpushed", normal);
    const std::string gray = AttributeOr(e, "bggray", normal);
    int32_t w = 0, h = 0;
    PictureSize(normal, w, h);
    const int32_t W = Width(), H = Height();
    const int32_t cx = Centre(W, w), cy = Centre(H, h);
    RECT r{};
    if (vertical) {
        // The first arrow sits at the near end, the other flush with the far end: on a bar 200
        // high, arrows 16 high take 0 to 16 and 184 to 200.
        r = first ? RECT{cx, 0, cx + w, h} : RECT{cx, H - h, cx + w, H};
    } else {
        r = first ? RECT{0, cy, w, cy + h} : RECT{W - w, cy, W, cy + h};
    }
    // Held by the unique_ptr until Create succeeds, so a failure deletes the button and leaves the
    // member pointer untouched.
    auto button = std::make_unique<CCtlButton>();
    button->m_autoRepeat = true;
    if (!button->Create(normal.c_str(), hover.c_str(), pushed.c_str(), gray.c_str(), hover.c_str(),
                        &r, "", this, -1)) {
        return false;
    }
    (first ? m_first : m_second) = button.release();
    return true;
}

bool CCtlScrollBar::MakeHandle(const plat::XmlNode* e, bool vertical, bool required,
                               const char* fn) {
    std::string picture;
    if (e != nullptr) {
        const std::string* v = e->Attribute("background");
        // The bars insist on a background when there is an element; the slider passes required as
        // false and accepts a handle without a picture.
        if (v == nullptr && required) {
            RaiseError(kScrollBarSource, 0, fn, "xml error: background must be specified");
        }
        if (v != nullptr) {
            picture = *v;
        }
    }
    int32_t w = 0, h = 0;
    PictureSize(picture, w, h);
    const int32_t W = Width(), H = Height();
    RECT r{};
    if (vertical) {
        const int32_t cx = Centre(W, w);
        r = RECT{cx, m_track.top, cx + w, m_track.top + h};
    } else {
        const int32_t cy = Centre(H, h);
        r = RECT{m_track.left, cy, m_track.left + w, cy + h};
    }
    auto handle = std::make_unique<CCtlDragView>();
    if (!handle->Create(picture.empty() ? nullptr : picture.c_str(), &r, this, -1)) {
        return false;
    }
    m_handle = handle.release();
    return true;
}

bool CCtlScrollBar::PressOnPart(float x, float y) const {
    return (m_first != nullptr && m_first->HitTest(x, y)) ||
           (m_second != nullptr && m_second->HitTest(x, y)) ||
           (m_handle != nullptr && m_handle->HitTest(x, y));
}

// The pointer is converted to the handle's own coordinates and compared with the point where it
// was pressed, so the grabbed spot stays under the pointer. A handle at 40, pressed at 5 and now
// pointed at 12, moves to 47. The caller must have checked m_handle.
float CCtlScrollBar::DraggedHandle(float x, float y, bool vertical) const {
    float lx = x, ly = y;
    m_handle->ScreenToLocal(&lx, &ly);
    if (vertical) {
        float hy = m_handle->m_y + (ly - m_handle->m_leftPressY);
        const float lo = static_cast<float>(m_track.top);
        const float hi = static_cast<float>(m_track.bottom - m_handle->Height());
        // The lower bound is applied last, so a handle longer than its track rests at the start.
        return std::max(lo, std::min(hy, hi));
    }
    float hx = m_handle->m_x + (lx - m_handle->m_leftPressX);
    const float lo = static_cast<float>(m_track.left);
    const float hi = static_cast<float>(m_track.right - m_handle->Width());
    return std::max(lo, std::min(hx, hi));
}

void CCtlScrollBar::SettleHandle(bool vertical) {
    if (!m_changed) {
        return;
    }
    // Cleared before listeners are called, so a SetPos made from within a listener marks a fresh
    // change for the next frame.
    m_changed = false;
    const int32_t start = vertical ? m_track.top : m_track.left;
    // An empty range has no share to compute and would divide by zero; the handle goes to the
    // start and listeners are not called.
    if (m_min == m_max) {
        if (m_handle != nullptr) {
            (vertical ? m_handle->m_y : m_handle->m_x) = static_cast<float>(start);
        }
        return;
    }
    if (m_handle != nullptr) {
        // The handle's near edge can travel the track less the handle's length. A track from 17 to
        // 183 with a handle of 20 leaves 146, so position 50 of 0 to 100 puts the handle at 17 +
        // 73 = 90.
        const int32_t length = vertical ? m_track.bottom - m_track.top - m_handle->Height()
                                        : m_track.right - m_track.left - m_handle->Width();
        const double share =
            static_cast<double>(int64_t{m_pos} - m_min) / static_cast<double>(int64_t{m_max} - m_min);
        (vertical ? m_handle->m_y : m_handle->m_x) =
            static_cast<float>(start + static_cast<double>(length) * share);
    }
    FireChange();
}

// The share of the track the handle has travelled; a handle as long as its track (or
// longer) has travelled nothing, so the position is the minimum.
static int32_t TrackPosition(double offset, int32_t travel, int32_t min, int32_t max,
                             double rounding) {
    if (travel <= 0) {
        return min;
    }
    // The cast cuts off the fraction, so rounding 0 rounds positive values down and 0.5 goes to
    // the nearest: offset 30 of travel 40 over 0 to 10 is 7.5, giving 7 or 8. The clamp comes
    // before the cast because converting a double outside the int range is undefined.
    const double v = offset / travel * (static_cast<double>(max) - min) + min + rounding;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// ---- vertical ----

bool CCtlScrollBarV::Create(const char* picture, const RECT* rect, CCtlBase* parent,
                            const plat::XmlNode* element, bool withButtons) {
    if (!SetRect(picture, rect)) {
        return false;
    }
    const int32_t W = Width(), H = Height();
    // Set to the whole bar first, because MakeHandle places the handle by m_track while ReadParts
    // runs. The final track can be known only once the arrow's height is.
    m_track = RECT{0, 0, W, H};
    if (!ReadParts(element)) {
        return false;
    }
    if (withButtons) {
        // Both ends are inset by the first arrow's height plus one: 16 on a bar 200 high gives a
        // track from 17 to 183. Without withButtons the track keeps the full height.
        const int32_t bh = m_first->Height() + 1;
        m_track = RECT{0, bh, W, H - bh};
    }
    m_handle->m_y = static_cast<float>(m_track.top);
    AttachParts();
    return SetBackground(picture, parent);
}

bool CCtlScrollBarV::CreateULButton(const plat::XmlNode* e) {
    return CreateArrow(e, true, true, "Ctl2D::CCtlScrollBarV::CreateULButton");
}

bool CCtlScrollBarV::CreateDRButton(const plat::XmlNode* e) {
    return CreateArrow(e, false, true, "Ctl2D::CCtlScrollBarV::CreateDRButton");
}

bool CCtlScrollBarV::CreateHandle(const plat::XmlNode* e) {
    return MakeHandle(e, true, true, "Ctl2D::CCtlScrollBarV::CreateHandle");
}

int32_t CCtlScrollBarV::PositionAt(float, float y) {
    // A track without length gives -1, which may lie outside the range; DragHandle clamps whatever
    // comes back.
    if (m_track.bottom == m_track.top) {
        return -1;
    }
    const int32_t hl = m_handle != nullptr ? m_handle->Height() : 0;
    return TrackPosition(y - m_track.top, m_track.bottom - m_track.top - hl, m_min, m_max, 0);
}

void CCtlScrollBarV::DragHandle(float x, float y) {
    if (m_handle == nullptr) {
        return;
    }
    m_handle->m_y = DraggedHandle(x, y, true);
    m_pos = Clamp(PositionAt(m_handle->m_x, m_handle->m_y));
    // Fired directly instead of through m_changed, so listeners follow each drag step and the
    // handle is not moved away from the pointer.
    FireChange();
}

// Arrows and handle take their own records; the bar pages on presses of its track.
bool CCtlScrollBarV::OnInput(const InputEvent& record) {
    // Called first for the wheel, which works wherever the pointer is; its result is not used.
    CCtlScrollBar::OnInput(record);
    const float px = static_cast<float>(record.b & 0xFFFF);
    const float py = static_cast<float>(record.b >> 16);
    const bool onPart = PressOnPart(px, py);
    const bool onBar = HitTest(px, py);
    OnHover(record, onBar || onPart);
    // A record over an arrow or the handle is refused here so that the part itself can take it.
    if (onPart || !onBar || !TestCapture()) {
        return false;
    }
    if (record.type != INPUT_LBUTTON_DOWN || m_handle == nullptr) {
        return true;
    }
    float lx = px, ly = py;
    ScreenToLocal(&lx, &ly);
    // A press before the handle pages back, one past it pages forward. Level with the handle but
    // beside it, the press is taken and changes nothing.
    if (ly < m_handle->m_y) {
        m_pos = static_cast<int32_t>(std::max<int64_t>(int64_t{m_pos} - m_page, m_min));
        m_changed = true;
    } else if (ly > m_handle->m_y + static_cast<float>(m_handle->Height())) {
        m_pos = static_cast<int32_t>(std::min<int64_t>(int64_t{m_pos} + m_page, m_max));
        m_changed = true;
    }
    return true;
}

void CCtlScrollBarV::OnFrame() {
    UpdateTip();
    SettleHandle(true);
}

// ---- horizontal ----

bool CCtlScrollBarH::Create(const char* picture, const RECT* rect, CCtlBase* parent,
                            const plat::XmlNode* element) {
    if (!SetRect(picture, rect)) {
        return false;
    }
    const int32_t W = Width(), H = Height();
    m_track = RECT{0, 0, W, H};
    if (!ReadParts(element)) {
        return false;
    }
    // Unlike the vertical bar, the track is inset for the arrows in every case, by the first
    // arrow's width plus one at both ends.
    const int32_t bw = m_first->Width() + 1;
    m_track = RECT{bw, 0, W - bw, H};
    m_handle->m_x = static_cast<float>(m_track.left);
    AttachParts();
    return SetBackground(picture, parent);
}

bool CCtlScrollBarH::CreateULButton(const plat::XmlNode* e) {
    return CreateArrow(e, true, false, "Ctl2D::CCtlScrollBarH::CreateULButton");
}

bool CCtlScrollBarH::CreateDRButton(const plat::XmlNode* e) {
    return CreateArrow(e, false, false, "Ctl2D::CCtlScrollBarH::CreateDRButton");
}

bool CCtlScrollBarH::CreateHandle(const plat::XmlNode* e) {
    return MakeHandle(e, false, true, "Ctl2D::CCtlScrollBarH::CreateHandle");
}

int32_t CCtlScrollBarH::PositionAt(float x, float) {
    if (m_track.right == m_track.left) {
        return -1;
    }
    const int32_t hl = m_handle != nullptr ? m_handle->Width() : 0;
    return TrackPosition(x - m_track.left, m_track.right - m_track.left - hl, m_min, m_max, 0);
}

void CCtlScrollBarH::DragHandle(float x, float y) {
    if (m_handle == nullptr) {
        return;
    }
    // The handle is moved before the position is read from it, so m_pos reflects the limits of the
    // track.
    m_handle->m_x = DraggedHandle(x, y, false);
    m_pos = Clamp(PositionAt(m_handle->m_x, m_handle->m_y));
    FireChange();
}

bool CCtlScrollBarH::OnInput(const InputEvent& record) {
    CCtlScrollBar::OnInput(record);
    const float px = static_cast<float>(record.b & 0xFFFF);
    const float py = static_cast<float>(record.b >> 16);
    const bool onPart = PressOnPart(px, py);
    const bool onBar = HitTest(px, py);
    OnHover(record, onBar || onPart);
    if (onPart || !onBar || !TestCapture()) {
        return false;
    }
    if (record.type != INPUT_LBUTTON_DOWN || m_handle == nullptr) {
        return true;
    }
    float lx = px, ly = py;
    ScreenToLocal(&lx, &ly);
    // The same paging as in the vertical bar, measured along x in the bar's own coordinates.
    if (lx < m_handle->m_x) {
        m_pos = static_cast<int32_t>(std::max<int64_t>(int64_t{m_pos} - m_page, m_min));
        m_changed = true;
    } else if (lx > m_handle->m_x + static_cast<float>(m_handle->Width())) {
        m_pos = static_cast<int32_t>(std::min<int64_t>(int64_t{m_pos} + m_page, m_max));
        m_changed = true;
    }
    return true;
}

void CCtlScrollBarH::OnFrame() {
    UpdateTip();
    SettleHandle(false);
}

// ---- slider ----

bool CCtlSlider::Create(const char* picture, const RECT* rect, CCtlBase* parent,
                        const plat::XmlNode* element) {
    if (!SetRect(picture, rect)) {
        return false;
    }
    m_track = RECT{0, 0, Width(), Height()};
    const plat::XmlNode* handleElement = nullptr;
    if (element != nullptr) {
        // The first child element serves as the handle whatever its name; without one Create
        // fails, as the slider makes no default handle.
        for (const plat::XmlNode& child : element->children) {
            if (child.IsElement()) {
                handleElement = &child;
                break;
            }
        }
    }
    if (handleElement == nullptr || !CreateHandle(handleElement)) {
        return false;
    }
    m_handle->m_x = 0;
    AttachParts();
    return SetBackground(picture, parent);
}

bool CCtlSlider::CreateHandle(const plat::XmlNode* e) {
    return MakeHandle(e, false, false, "Ctl2D::CCtlSlider::CreateHandle");
}

int32_t CCtlSlider::PositionAt(float x, float) {
    if (m_track.right == m_track.left) {
        return -1;
    }
    const int32_t hl = m_handle != nullptr ? m_handle->Width() : 0;
    // Adds 0.5 so that a drag picks the nearest position, where the bars cut the fraction off.
    return TrackPosition(x - m_track.left, m_track.right - m_track.left - hl, m_min, m_max, 0.5);
}

void CCtlSlider::DragHandle(float x, float y) {
    if (m_handle == nullptr) {
        return;
    }
    m_handle->m_x = DraggedHandle(x, y, false);
    m_pos = Clamp(PositionAt(m_handle->m_x, m_handle->m_y));
    FireChange();
}

bool CCtlSlider::OnInput(const InputEvent& record) {
    const float px = static_cast<float>(record.b & 0xFFFF);
    const float py = static_cast<float>(record.b >> 16);
    // The handle's area is left out of the hit so that it can receive its own presses. The base
    // OnInput is not called, so the wheel does not move a slider.
    const bool hit = HitTest(px, py) && !(m_handle != nullptr && m_handle->HitTest(px, py));
    OnHover(record, hit);
    if (!hit || !TestCapture()) {
        return false;
    }
    if (record.type == INPUT_LBUTTON_DOWN) {
        float lx = px, ly = py;
        ScreenToLocal(&lx, &ly);
        const int32_t hl = m_handle != nullptr ? m_handle->Width() : 0;
        // A press jumps straight to the place pressed instead of paging; OnFrame then snaps the
        // result to a stop.
        m_pos = Clamp(TrackPosition(lx - m_track.left, m_track.right - m_track.left - hl, m_min,
                                    m_max, 0));
        m_changed = true;
    }
    return true;
}

void CCtlSlider::OnFrame() {
    UpdateTip();
    if (!m_changed) {
        return;
    }
    if (m_min != m_max) {
        // At least 1, or the loop below would never advance. The 64-bit counter lets d pass a
        // maximum near the int32 limit without overflow.
        const int64_t page = std::max(m_page, 1);
        for (int64_t d = m_min; d <= m_max; d += page) {
            // Stops lie at m_min plus multiples of the page, and the nearer one wins, ties going
            // up. With 0 to 100 and page 25, position 30 becomes 25 and 40 becomes 50. A position
            // beyond the last stop is kept.
            if (d >= m_pos) {
                m_pos = static_cast<int32_t>((m_pos - (d - page) < d - m_pos && d - page >= m_min)
                                                 ? d - page
                                                 : d);
                break;
            }
        }
    }
    // Runs after the snapping so that the handle and the listeners get the snapped position.
    SettleHandle(false);
}

} // namespace Ctl2D
