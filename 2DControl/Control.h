// The control interface and the control base: every control is a node plus an IControl
// plus the tree links. The base implements the shared rules: hierarchical show/hide and
// enable/disable, input routing down the tree, the mouse capture, hit testing, hover and
// tooltip timing, and drawing in tree order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/Delegate.h"
#include "2DControl/UINode.h"
#include "system/InputEvent.h"

namespace Ctl2D {

class CCtlBase;

// Control types of GetType.
enum ControlType : int32_t {
    CTL_PLAIN = 0,
    CTL_BUTTON = 1,
    CTL_CHECKBOX = 2,
    CTL_SCROLL = 3,
    CTL_LIST = 4,
    CTL_COMBOBOX = 5,
};

constexpr int kEventLists = 14;
constexpr uint32_t kNoTip = 0xFFFFFFFFu;

class IControl {
public:
    IControl() = default;
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    virtual int32_t GetType() { return CTL_PLAIN; }
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual void SetEnabled(bool enabled) { m_disabled = !enabled; }
    virtual bool IsDisabled() { return m_disabled || m_parentDisabled; }
    virtual bool IsVisible() { return m_visible; }
    virtual bool OnInput(const InputEvent& record) = 0;
    virtual void OnFrame() = 0;
    virtual void OnKeyCommand(uint32_t key, uint32_t a, uint32_t b) = 0;
    virtual void OnExtra(uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual void OnNotify(uint32_t a, uint32_t b, uint32_t c) = 0;

    // Takes ownership of the tooltip control; false (and none kept) for null.
    bool SetTip(CCtlBase* tip);
    CCtlBase* GetTip() const { return m_tip; }
    void SetTipText(const char* text);
    void GetName(std::string& out) const { out = m_name; }
    const std::string& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    // The hover rules for a mouse record; hit: the record falls on the control.
    void OnHover(const InputEvent& record, bool hit);
    // The tooltip step of every control's OnFrame.
    void UpdateTip();

    CDelegateList& List(int index) { return m_lists[index]; }

    bool m_prevVisible = true;
    bool m_prevDisabled = false;
    bool m_visible = true;
    bool m_parentVisible = true;
    bool m_disabled = false;
    bool m_parentDisabled = false;
    bool m_hovered = false;
    uint32_t m_hoverStart = 0;
    bool m_tipShown = false;
    std::string m_name;
    CCtlBase* m_tip = nullptr;
    float m_tipX = 0, m_tipY = 0;
    CDelegateList m_lists[kEventLists];
};

// The mouse capture of the whole interface: while held, only the capture control and its
// descendants receive mouse input.
struct CtlCapture {
    static IControl* control;
    static bool held;
};

class CCtlBase : public CUINode, public IControl {
public:
    CCtlBase() = default;
    // Destroys the first child and the next sibling (the whole later chain).
    ~CCtlBase() override;

    void Update() override;
    bool Render(CUINode* parent) override;
    virtual void SetParentVisible(bool visible);
    virtual bool IsShown();
    virtual void SetParentEnabled(bool enabled);

    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void OnKeyCommand(uint32_t, uint32_t, uint32_t) override {}
    void OnExtra(uint32_t, uint32_t, uint32_t) override {}
    void OnNotify(uint32_t, uint32_t, uint32_t) override {}

    // Puts the child at the head of the chain.
    void AddChild(CCtlBase* child);
    // Unlinks this control from its parent's chain (its own links stay as they were).
    void Detach();
    // Takes the children off this control without destroying them; they stay chained to
    // each other, so the first child owns the rest.
    void DetachChildren();
    void SetDepth(int32_t depth);
    // Position and size from the rectangle, else the size of the named picture of the
    // current UI folder; false when neither gives a size.
    bool SetRect(const char* picture, const RECT* rect);
    void LocalToScreen(float* x, float* y) const;
    void ScreenToLocal(float* x, float* y) const;
    void RectToScreen(RECT* rect) const;
    bool HitTest(float x, float y) const;
    bool TestCapture();
    // Makes control the capture control while the capture is not held.
    static void SetCaptureControl(IControl* control);
    // Offers the record to this control (not to a root) and to every child.
    bool ProcessInput(const InputEvent& record);

    CCtlBase* GetParent() const { return m_parent; }
    CCtlBase* GetFirstChild() const { return m_firstChild; }
    CCtlBase* GetNextSibling() const { return m_nextSibling; }
    void SetNextSibling(CCtlBase* next) { m_nextSibling = next; }
    int32_t GetLevel() const { return m_level; }
    // The cell that CCtlRef reads; it holds null once the control is destroyed.
    const std::shared_ptr<CCtlBase*>& Self();

    CCtlBase* m_firstChild = nullptr;
    CCtlBase* m_nextSibling = nullptr;
    CCtlBase* m_parent = nullptr;
    uint32_t m_inherit = 5; // 1: transform, 2: colour from the parent, 4: alpha
    int32_t m_level = 0;

private:
    void ReleaseCapture();

    std::shared_ptr<CCtlBase*> m_self;
};

// A control pointer kept outside the tree (a dialog's root, its buttons): it reads null
// once the control is destroyed, whoever destroyed it.
class CCtlRef {
public:
    CCtlRef() = default;
    CCtlRef(CCtlBase* control) { Set(control); }
    CCtlRef& operator=(CCtlBase* control) {
        Set(control);
        return *this;
    }
    CCtlBase* Get() const { return m_cell ? *m_cell : nullptr; }
    operator CCtlBase*() const { return Get(); }
    CCtlBase* operator->() const { return Get(); }

private:
    void Set(CCtlBase* control) { m_cell = control ? control->Self() : nullptr; }

    std::shared_ptr<CCtlBase*> m_cell;
};

// Byte-wise: the range [begin, end) has the text's length and bytes.
bool StrEqualsRange(const char* text, const char* begin, const char* end);
bool StrRangeEquals(const char* begin, const char* end, const char* text);

} // namespace Ctl2D
