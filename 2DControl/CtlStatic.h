// The plain window: a control showing a picture (one frame or an animation of the picture
// manager, drawn through its background Animation effect) and passing keyboard, wheel and
// mouse records to its event lists.
#pragma once

#include <cstdint>
#include <vector>

#include "2DControl/Control.h"

namespace Ctl2D {

class CEftAnimation;

class CCtlStatic : public CCtlBase {
public:
    CCtlStatic() = default;
    ~CCtlStatic() override;

    virtual void SetPassWheel(bool on) { m_passWheel = on; }
    virtual bool GetPassWheel() { return m_passWheel; }
    virtual void EnableScrollWheel(bool on);
    virtual void SetAnimationElapse(uint32_t ms);
    virtual void SetFrameInterval(int32_t ms) { m_frameInterval = ms; }

    // Places the control, attaches its background animation and adds it under the parent.
    // playCount: repetitions of the animation (-1 for ever).
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent, int32_t playCount);
    bool SetBackground(const char* picture, CCtlBase* parent);
    void StopAnimation();
    void SetAniFrames(std::vector<uint32_t> frames);
    CEftAnimation* GetBackground() const { return m_background; }

    bool OnInput(const InputEvent& record) override;
    void OnFrame() override { UpdateTip(); }

    std::vector<CCtlBase*>& ScrollControls() { return m_scrollControls; }
    // Gives this window's scroll controls the wheel, taking it from the window before.
    void TakeScrollWheel();
    static CCtlStatic* WheelWindow() { return s_wheelWindow; }

protected:
    // Builds the background for the picture; false when building it raised an error.
    bool BuildBackground(const char* picture, int32_t playCount);

    CEftAnimation* m_background = nullptr;
    int32_t m_frameInterval = 0;
    bool m_passWheel = false;
    std::vector<CCtlBase*> m_scrollControls;

private:
    static CCtlStatic* s_wheelWindow;
};

} // namespace Ctl2D
