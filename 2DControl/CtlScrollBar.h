// Scroll bars and the slider: an integer position in a range chosen by dragging a handle
// (a drag view) along a track. Bars add arrow buttons that step and track presses that
// page; the slider snaps to multiples of its page. A position set in a frame is shown, and
// reported on the change list (list of the bar), on the next frame.
#pragma once

#include <cstdint>

#include "2DControl/CtlStatic.h"

namespace plat {
struct XmlNode;
}

namespace Ctl2D {

class CCtlButton;
class CCtlDragView;

class CCtlScrollBar : public CCtlStatic {
public:
    CCtlScrollBar() = default;
    ~CCtlScrollBar() override = default;

    // Arrow buttons and handle from their layout elements (null: without pictures).
    virtual bool CreateULButton(const plat::XmlNode*) { return false; }
    virtual bool CreateDRButton(const plat::XmlNode*) { return false; }
    virtual bool CreateHandle(const plat::XmlNode*) { return false; }
    virtual int32_t PositionAt(float x, float y) = 0;
    virtual void DragHandle(float x, float y) = 0;

    int32_t GetType() override { return CTL_SCROLL; }
    bool OnInput(const InputEvent& record) override;
    void OnNotify(uint32_t code, uint32_t sender, uint32_t value) override;

    void SetRange(int32_t min, int32_t max);
    void SetPos(int32_t pos);
    int32_t GetPos() const { return m_pos; }
    void SetWheelEnabled(bool on) { m_wheel = on; }
    bool IsWheelEnabled() const { return m_wheel; }
    void StepBack();
    void StepForward();
    // The change list: (bar, new position).
    CDelegateList& ChangeList() { return m_changeList; }

    CCtlButton* m_first = nullptr;
    CCtlButton* m_second = nullptr;
    CCtlDragView* m_handle = nullptr;
    bool m_changed = false;
    int32_t m_max = 0;
    int32_t m_min = 0;
    int32_t m_pos = 0;
    int32_t m_page = 1;
    int32_t m_step = 1;
    bool m_wheel = false;
    RECT m_track{};

protected:
    int32_t Clamp(int64_t pos) const;
    void FireChange();
    // ButtonUL, ButtonDR and Handle children, then the missing parts without pictures.
    bool ReadParts(const plat::XmlNode* element);
    // Forwards the clicks of the parts to OnNotify.
    void AttachParts();
    void OnPartClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void Notify(uintptr_t code, uintptr_t sender, uintptr_t value);
    bool CreateArrow(const plat::XmlNode* e, bool first, bool vertical, const char* fn);
    bool MakeHandle(const plat::XmlNode* e, bool vertical, bool required, const char* fn);
    // Where the pointer (screen) moves the handle along one axis, clamped to the track.
    float DraggedHandle(float x, float y, bool vertical) const;
    // Places the handle for the position and fires the change (bars and slider).
    void SettleHandle(bool vertical);
    bool PressOnPart(float x, float y) const;

    CDelegateList m_changeList;
};

class CCtlScrollBarV : public CCtlScrollBar {
public:
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent,
                const plat::XmlNode* element, bool withButtons);
    bool CreateULButton(const plat::XmlNode* e) override;
    bool CreateDRButton(const plat::XmlNode* e) override;
    bool CreateHandle(const plat::XmlNode* e) override;
    int32_t PositionAt(float x, float y) override;
    void DragHandle(float x, float y) override;
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
};

class CCtlScrollBarH : public CCtlScrollBar {
public:
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent,
                const plat::XmlNode* element);
    bool CreateULButton(const plat::XmlNode* e) override;
    bool CreateDRButton(const plat::XmlNode* e) override;
    bool CreateHandle(const plat::XmlNode* e) override;
    int32_t PositionAt(float x, float y) override;
    void DragHandle(float x, float y) override;
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
};

class CCtlSlider : public CCtlScrollBar {
public:
    // The element's first child is the handle's element; a slider must have one.
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent,
                const plat::XmlNode* element);
    bool CreateHandle(const plat::XmlNode* e) override;
    int32_t PositionAt(float x, float y) override;
    void DragHandle(float x, float y) override;
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
};

} // namespace Ctl2D
