// The tooltip window: an optional background picture and one wrapped text label. It
// belongs to the control that shows it; the UI manager's tooltip screen only holds it
// while it is on screen.
#pragma once

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlLabel;

class CCtlTip : public CCtlStatic {
public:
    // The label: (0, 0), 59 x 14, opaque black, left, centred vertically, wrapped.
    CCtlTip();
    ~CCtlTip() override = default;

    bool Create(const char* picture, const RECT* rect, CCtlBase* parent);
    // Attaches a 65 % alpha blend to the control without starting it; true.
    static bool AttachAlpha(CCtlBase* control);

    CCtlLabel* GetLabel() const { return m_label; }
    void OnFrame() override { UpdateTip(); }

private:
    CCtlLabel* m_label; // a child: goes with the tooltip
};

} // namespace Ctl2D
