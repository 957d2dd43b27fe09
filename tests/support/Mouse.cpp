#include "tests/support/Mouse.h"

#include <cstdint>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "system/InputEvent.h"

namespace test {

void ClickAt(CZorUIMgr& ui, Ctl2D::CCtlBase& control, float x, float y, bool right) {
    control.LocalToScreen(&x, &y);
    const uint32_t at = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    const uint32_t down = right ? INPUT_RBUTTON_DOWN : INPUT_LBUTTON_DOWN;
    const uint32_t up = right ? INPUT_RBUTTON_UP : INPUT_LBUTTON_UP;
    for (uint32_t type : {uint32_t{INPUT_MOUSE_MOVE}, down, up}) {
        ui.ProcessInput(InputEvent{type, 0, at});
    }
}

void ClickMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control, bool right) {
    ClickAt(ui, control, static_cast<float>(control.Width()) / 2,
            static_cast<float>(control.Height()) / 2, right);
}

} // namespace test
