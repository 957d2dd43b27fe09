/*
 * Keeps the control tree working: ownership, visibility and enabling, input, drawing, coordinates
 * and tooltips. Update, Render and ProcessInput each start at a control and walk down through its
 * first child and that child's siblings, stopping at hidden controls. Each control stores its own
 * state apart from the state pushed down by its ancestors. OnHover only records where and when the
 * mouse rested, and UpdateTip later shows or hides the tooltip from that record. The capture in
 * CtlCapture is shared by all controls.
 */
#include "2DControl/Control.h"

#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTip.h"

#include "ZorUIMgr.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

// A control named here is only a candidate until held is true; ReleaseCapture drops held and
// leaves the name.
IControl* CtlCapture::control = nullptr;
bool CtlCapture::held = false;

IControl::~IControl() {
    // A tooltip on screen must leave the screen first, or it would stay there freed.
    if (m_tip != nullptr && g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RemoveTip(m_tip);
    }
    delete m_tip;
    m_tip = nullptr;
    // If held stayed true for a destroyed control, TestCapture would find no matching ancestor and
    // refuse everyone.
    if (CtlCapture::control == this) {
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
    }
    // The lists go last first.
    for (int i = kEventLists - 1; i >= 0; --i) {
        m_lists[i].Clear();
    }
}

// Null is refused and leaves the present tooltip in place. Passing the tooltip already held must
// not delete it, hence the comparisons.
bool IControl::SetTip(CCtlBase* tip) {
    if (tip == nullptr) {
        return false;
    }
    if (m_tip != nullptr && m_tip != tip && g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RemoveTip(m_tip);
    }
    if (m_tip != tip) {
        delete m_tip;
    }
    m_tip = tip;
    return true;
}

void IControl::SetTipText(const char* text) {
    // The cast gives null for no tooltip or one of another class, and the text is then ignored.
    if (auto* tip = dynamic_cast<CCtlTip*>(m_tip)) {
        tip->GetLabel()->SetText(text);
    }
}

void IControl::OnHover(const InputEvent& record, bool hit) {
    // Any further record while the tooltip is up ends the hover, and the next UpdateTip hides it.
    if (m_hovered && m_tipShown) {
        m_hovered = false;
        return;
    }
    if (CtlCapture::held && CtlCapture::control != this) {
        m_hovered = false;
        return;
    }
    m_hovered = hit;
    if (!hit || m_tip == nullptr) {
        return;
    }
    // The position is packed with x in the low 16 bits and y in the high 16. The tooltip sits
    // above and right of the mouse unless it would leave the 800-wide screen: at x 700 a width of
    // 120 reaches 820, so it moves left to 580; at y 30 a height of 40 gives -10, so it stays at
    // 30.
    const float mx = static_cast<float>(record.b & 0xFFFF);
    const float my = static_cast<float>(record.b >> 16);
    const float tw = static_cast<float>(m_tip->Width());
    const float th = static_cast<float>(m_tip->Height());
    m_tipX = mx + tw >= 800 ? mx - tw : mx;
    m_tipY = my - th < 0 ? my : my - th;
    // Each hit restarts the delay, so it counts from the last record on the control.
    m_hoverStart = FrameTime();
}

void IControl::UpdateTip() {
    if (m_tip == nullptr) {
        return;
    }
    if (IsDisabled()) {
        // Blocks the tooltip until a new hover record sets a start time, so enabling the control
        // again does not pop it up.
        m_hoverStart = kNoTip;
        if (m_tipShown) {
            if (g_pZorUIMgr) {
                g_pZorUIMgr->HideTip();
            }
            m_tipShown = false;
        }
        return;
    }
    // m_tipShown limits this to one ShowTip per showing, and likewise one HideTip below.
    if (m_hovered && m_hoverStart != kNoTip && FrameTime() - m_hoverStart > 100 && !m_tipShown) {
        if (g_pZorUIMgr) {
            g_pZorUIMgr->ShowTip(static_cast<int32_t>(m_tipX), static_cast<int32_t>(m_tipY), m_tip);
        }
        m_tipShown = true;
    }
    if (!m_hovered && m_tipShown) {
        if (g_pZorUIMgr) {
            g_pZorUIMgr->HideTip();
        }
        m_tipShown = false;
    }
}

CCtlBase::~CCtlBase() {
    // Every CCtlRef to this control shares the cell, which outlives the control and from now on
    // reads null.
    if (m_self) {
        *m_self = nullptr;
    }
    // Look-ups must never hand out a destroyed control or one of its effects.
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ForgetControl(this);
    }
    // The chain is deleted iteratively: long sibling chains would otherwise recurse deep.
    delete m_firstChild;
    m_firstChild = nullptr;
    CCtlBase* next = m_nextSibling;
    m_nextSibling = nullptr;
    while (next != nullptr) {
        CCtlBase* after = next->m_nextSibling;
        // Cut the link first, or the destructor of next would delete the rest of the chain and
        // after would be freed twice.
        next->m_nextSibling = nullptr;
        delete next;
        next = after;
    }
}

// The cell is made on first request, so a control nobody refers to has none.
const std::shared_ptr<CCtlBase*>& CCtlBase::Self() {
    if (!m_self) {
        m_self = std::make_shared<CCtlBase*>(this);
    }
    return m_self;
}

// A hidden control stops its whole subtree. OnFrame comes before the node's own update, so what it
// changes is in place for that update and for the children.
void CCtlBase::Update() {
    if (!m_visible) {
        return;
    }
    OnFrame();
    CUINode::Update();
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->Update();
    }
}

bool CCtlBase::Render(CUINode* parent) {
    if (!m_visible) {
        return false;
    }
    // This matrix and colour must be final before the children are rendered, because they combine
    // their own with them.
    UpdateTransform();
    if (parent != nullptr) {
        if (m_inherit & 1) {
            D3DXMatrixMultiply(m_matrix, m_matrix, parent->m_matrix);
        }
        const uint32_t p = parent->m_colour;
        auto channel = [](uint32_t c, int shift) {
            return static_cast<float>((c >> shift) & 0xFF);
        };
        // Each colour channel is the parent's times this control's factor: a parent red of 128 at
        // 0.5 gives 64. This writes the whole colour, so the alpha step has to follow; it replaces
        // only the top byte, 255 at 0.5 becoming 127. Starting from the parent's value each frame
        // keeps the factors from piling up.
        if (m_inherit & 2) {
            m_colour = static_cast<uint32_t>(channel(p, 16) * m_red) << 16 |
                       static_cast<uint32_t>(channel(p, 8) * m_green) << 8 |
                       static_cast<uint32_t>(channel(p, 0) * m_blue) | (p & 0xFF000000u);
        }
        if (m_inherit & 4) {
            m_colour =
                static_cast<uint32_t>(channel(p, 24) * m_alpha) << 24 | (m_colour & 0x00FFFFFFu);
        }
    }
    DrawPicture(0, 0, m_picture, &m_rect, m_colour);
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->Render(this);
    }
    return true;
}

void CCtlBase::ReleaseCapture() {
    if (CtlCapture::control == this) {
        CtlCapture::held = false;
    }
}

// Descendants only have m_parentVisible changed. Their own m_visible survives, so a child hidden
// by itself stays hidden when the parent is shown again.
void CCtlBase::SetVisible(bool visible) {
    if (!visible) {
        ReleaseCapture();
    }
    m_prevVisible = m_visible;
    m_visible = visible;
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->SetParentVisible(visible);
    }
}

void CCtlBase::SetParentVisible(bool visible) {
    if (!visible) {
        ReleaseCapture();
    }
    m_parentVisible = visible;
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->SetParentVisible(visible);
    }
}

bool CCtlBase::IsShown() {
    return m_visible && m_parentVisible;
}

void CCtlBase::SetEnabled(bool enabled) {
    if (!enabled) {
        ReleaseCapture();
    }
    m_prevDisabled = m_disabled;
    m_disabled = !enabled;
    // Drops a tooltip delay already running, whether enabling or disabling.
    m_hoverStart = kNoTip;
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->SetParentEnabled(enabled);
    }
}

void CCtlBase::SetParentEnabled(bool enabled) {
    if (!enabled) {
        ReleaseCapture();
    }
    m_parentDisabled = !enabled;
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->SetParentEnabled(enabled);
    }
}

// Inserts at the head, so adding A, B, C gives the order C, B, A for drawing and input. The
// child's sibling link is overwritten, so it must not still be in another chain. Levels below the
// child are not renumbered.
void CCtlBase::AddChild(CCtlBase* child) {
    if (child == nullptr) {
        return;
    }
    child->m_nextSibling = m_firstChild;
    m_firstChild = child;
    child->m_parent = this;
    child->m_level = m_level + 1;
}

// m_nextSibling is kept and the destructor follows it, so to delete this control alone clear it
// with SetNextSibling(nullptr) after detaching.
void CCtlBase::Detach() {
    if (m_parent == nullptr) {
        return;
    }
    // Walking the links rather than the controls makes the head no special case. If the control is
    // not found, nothing changes.
    CCtlBase** link = &m_parent->m_firstChild;
    while (*link != nullptr && *link != this) {
        link = &(*link)->m_nextSibling;
    }
    if (*link == this) {
        *link = m_nextSibling;
    }
}

void CCtlBase::DetachChildren() {
    // The children stay chained: whoever took the first child owns them all (deleting it
    // deletes every later sibling).
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->m_parent = nullptr;
    }
    m_firstChild = nullptr;
}

// Siblings share a depth and each level adds one: depth 10 gives children 11 and grandchildren 12.
void CCtlBase::SetDepth(int32_t depth) {
    m_depth = depth;
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        c->SetDepth(depth + 1);
    }
}

bool CCtlBase::SetRect(const char* picture, const RECT* rect) {
    if (rect != nullptr) {
        m_x = static_cast<float>(rect->left);
        m_y = static_cast<float>(rect->top);
        const int32_t w = rect->right - rect->left;
        const int32_t h = rect->bottom - rect->top;
        // A rectangle of 100, 50, 300, 90 places the control at (100, 50) with size 200 by 40.
        // With zero width or height the position is still taken, but the size comes from the
        // picture.
        if (w != 0 && h != 0) {
            m_rect = {0, 0, w, h};
            return true;
        }
    }
    if (picture == nullptr) {
        return false;
    }
    uint32_t w = 0, h = 0;
    if (g_pUIPicMgr) {
        g_pUIPicMgr->GetPictureSize((GetCurrentUIFolder() + picture).c_str(), &w, &h);
    }
    m_rect = {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    return true;
}

// Sums positions up to the root and ignores scale and rotation: (5, 5) in a control at (20, 10)
// under a parent at (100, 50) becomes (125, 65).
void CCtlBase::LocalToScreen(float* x, float* y) const {
    for (const CCtlBase* c = this; c != nullptr; c = c->m_parent) {
        *x += c->m_x;
        *y += c->m_y;
    }
}

void CCtlBase::ScreenToLocal(float* x, float* y) const {
    for (const CCtlBase* c = this; c != nullptr; c = c->m_parent) {
        *x -= c->m_x;
        *y -= c->m_y;
    }
}

void CCtlBase::RectToScreen(RECT* rect) const {
    for (const CCtlBase* c = this; c != nullptr; c = c->m_parent) {
        // Each level is truncated before adding, so two offsets of 10.6 move the rectangle by 20,
        // where LocalToScreen would give 21.2.
        const int32_t dx = static_cast<int32_t>(c->m_x), dy = static_cast<int32_t>(c->m_y);
        rect->left += dx;
        rect->right += dx;
        rect->top += dy;
        rect->bottom += dy;
    }
}

bool CCtlBase::HitTest(float px, float py) const {
    float ax = 0, ay = 0;
    LocalToScreen(&ax, &ay);
    const float w = static_cast<float>(static_cast<uint32_t>(Width()));
    const float h = static_cast<float>(static_cast<uint32_t>(Height()));
    // The right and bottom edges are excluded, so controls lying side by side never both match a
    // point.
    return ax <= px && px < ax + w && ay <= py && py < ay + h;
}

// While the capture is held, true only for its owner and the owner's descendants. Otherwise the
// call itself makes this control the candidate.
bool CCtlBase::TestCapture() {
    if (CtlCapture::held) {
        for (const CCtlBase* c = this; c != nullptr; c = c->m_parent) {
            if (CtlCapture::control == static_cast<const IControl*>(c)) {
                return true;
            }
        }
        return false;
    }
    CtlCapture::control = this;
    return true;
}

void CCtlBase::SetCaptureControl(IControl* control) {
    if (!CtlCapture::held) {
        CtlCapture::control = control;
    }
}

bool CCtlBase::ProcessInput(const InputEvent& record) {
    // A disabled or hidden control cuts off its whole subtree.
    if (m_parentDisabled || !m_parentVisible || m_disabled || !m_visible) {
        return false;
    }
    bool handled = false;
    if (m_level != 0) {
        handled = OnInput(record);
    }
    for (CCtlBase* c = m_firstChild; c != nullptr; c = c->m_nextSibling) {
        // A handled record still goes to the remaining siblings. The sibling link is read after
        // the call, so a handler must not destroy its own control.
        handled |= c->ProcessInput(record);
    }
    return handled;
}

bool StrEqualsRange(const char* text, const char* begin, const char* end) {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    // Comparing lengths first keeps memcmp inside both strings; the range needs no terminator, but
    // text does.
    return std::strlen(text) == n && std::memcmp(text, begin, n) == 0;
}

bool StrRangeEquals(const char* begin, const char* end, const char* text) {
    return StrEqualsRange(text, begin, end);
}

} // namespace Ctl2D
