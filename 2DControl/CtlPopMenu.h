// The pop-up menu: a window whose child buttons are its items. It opens at the pointer,
// closes when an item reports a click (unless asked to stay open once) and when the left
// button is pressed outside it; that press goes on to what lies below.
#pragma once

#include <cstdint>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlPopMenu : public CCtlStatic {
public:
    CCtlPopMenu() = default;
    ~CCtlPopMenu() override = default;

    // Places the menu at the mouse pointer, left of it and above it where it would reach
    // the right or bottom edge of the 800 x 600 screen.
    void MoveToCursor();
    // The next item notification leaves the menu open.
    void KeepOpenOnce() { m_keepOpenOnce = true; }
    void OnItemNotify(uintptr_t code, uintptr_t sender, uintptr_t value);

    bool OnInput(const InputEvent& record) override;

    bool m_hooked = false;
    bool m_keepOpenOnce = false;

private:
    void CloseMenu();
};

} // namespace Ctl2D
