// The drag view: a window that turns drags into events on its click list (list 2) with
// the pointer position packed as x | y << 16: 32 a move with the left button held, 33
// the left release after it, 34 and 35 the same for the right button.
#pragma once

#include <cstdint>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

enum DragCode : uint32_t {
    DRAG_LEFT_MOVE = 32,
    DRAG_LEFT_END = 33,
    DRAG_RIGHT_MOVE = 34,
    DRAG_RIGHT_END = 35,
};

class CCtlDragView : public CCtlStatic {
public:
    CCtlDragView() = default;
    ~CCtlDragView() override = default;

    bool OnInput(const InputEvent& record) override;
    void OnFrame() override {}

    bool m_leftDragging = false;
    bool m_rightDragging = false;
    float m_leftPressX = 0, m_leftPressY = 0;
    float m_rightPressX = 0, m_rightPressY = 0;
};

} // namespace Ctl2D
