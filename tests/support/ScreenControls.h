// What a test reads of the screen by a control's name, any name as any kind (the states
// reach their own controls through their screens' tables).
#pragma once

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"

namespace test {

// The control of that name as T, null when it is missing or of another kind.
template <class T> T* Find(const std::string& name) {
    return g_pZorUIMgr != nullptr ? dynamic_cast<T*>(g_pZorUIMgr->FindControl(name)) : nullptr;
}

// A check box's check, or a button's pressed look.
inline bool IsPushed(const std::string& name) {
    if (auto* check = Find<Ctl2D::CCtl3StateButton>(name)) {
        return check->IsChecked();
    }
    auto* button = Find<Ctl2D::CCtlButton>(name);
    return button != nullptr && button->m_pressed;
}

// An edit box's text, "" when it is missing.
inline std::string EditText(const std::string& name) {
    auto* edit = Find<Ctl2D::CCtlEdit>(name);
    return edit != nullptr ? edit->GetText() : std::string();
}

} // namespace test
