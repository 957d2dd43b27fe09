// Whether a shown label under a control (the control itself included) reads a text: what a
// player reads on a board.
#pragma once

#include <string>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"

namespace test {

inline bool ShowsText(Ctl2D::CCtlBase& c, const std::string& text) {
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(&c);
    if (label != nullptr && label->IsShown() && label->GetText() == text) {
        return true;
    }
    for (Ctl2D::CCtlBase* child = c.GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        if (ShowsText(*child, text)) {
            return true;
        }
    }
    return false;
}

} // namespace test
