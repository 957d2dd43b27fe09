/*
 * Turns button input into drags: a press inside the view sets that button's flag and holds the
 * capture, moves and the matching release fire on list 2, and both buttons may drag at once.
 */
#include "2DControl/CtlDragView.h"

namespace Ctl2D {

bool CCtlDragView::OnInput(const InputEvent& record) {
    const float px = static_cast<float>(record.b & 0xFFFF);
    const float py = static_cast<float>(record.b >> 16);
    const bool hit = HitTest(px, py);
    // Once the capture is held, a move or release outside the view still gets through, so a drag
    // can leave it; without it the pointer must be inside.
    if (!TestCapture() || (!CtlCapture::held && !hit)) {
        return false;
    }
    const uintptr_t self = reinterpret_cast<uintptr_t>(static_cast<IControl*>(this));
    const bool ownsCapture = CtlCapture::control == static_cast<IControl*>(this);
    switch (record.type) {
    case INPUT_LBUTTON_DOWN:
    case INPUT_RBUTTON_DOWN: {
        if (!hit) {
            break;
        }
        // The press point is kept in local coordinates, while the fired events carry record.b
        // unconverted.
        float lx = px, ly = py;
        ScreenToLocal(&lx, &ly);
        if (record.type == INPUT_LBUTTON_DOWN) {
            m_leftDragging = true;
            m_leftPressX = lx;
            m_leftPressY = ly;
        } else {
            m_rightDragging = true;
            m_rightPressX = lx;
            m_rightPressY = ly;
        }
        CtlCapture::held = true;
        break;
    }
    case INPUT_LBUTTON_UP:
        if (m_leftDragging) {
            m_lists[2].Fire(DRAG_LEFT_END, self, record.b);
            m_leftDragging = false;
            // The hold outlasts this release while the right button still drags, so the second
            // drag keeps getting its moves.
            if (!m_rightDragging && ownsCapture) {
                CtlCapture::held = false;
            }
        }
        break;
    case INPUT_RBUTTON_UP:
        if (m_rightDragging) {
            m_lists[2].Fire(DRAG_RIGHT_END, self, record.b);
            m_rightDragging = false;
            if (!m_leftDragging && ownsCapture) {
                CtlCapture::held = false;
            }
        }
        break;
    case INPUT_MOUSE_MOVE:
        if (m_leftDragging) {
            m_lists[2].Fire(DRAG_LEFT_MOVE, self, record.b);
        }
        if (m_rightDragging) {
            m_lists[2].Fire(DRAG_RIGHT_MOVE, self, record.b);
        }
        if (!m_leftDragging && !m_rightDragging) {
            SetCaptureControl(this);
        }
        break;
    default:
        break;
    }
    return true;
}

} // namespace Ctl2D
