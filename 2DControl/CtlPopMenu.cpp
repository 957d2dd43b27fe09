/*
 * Places a menu at the pointer and closes it on an item's notification or an outside press, with
 * the item delegates attached when the first input record arrives.
 */
#include "2DControl/CtlPopMenu.h"

#include "ZorUIMgr.h"
#include "system/InputMgrDInput.h"

namespace Ctl2D {

void CCtlPopMenu::MoveToCursor() {
    int32_t x = 0, y = 0;
    if (g_pInputMgr) {
        g_pInputMgr->GetMousePos(x, y);
    }
    const int32_t w = Width(), h = Height();
    // The size is subtracted, not clamped to the edge: at x = 750 a menu 100 wide would reach 850,
    // so it opens at 650.
    if (static_cast<uint32_t>(x + w) >= 800) {
        x -= w;
    }
    if (static_cast<uint32_t>(y + h) >= 600) {
        y -= h;
    }
    m_x = static_cast<float>(x);
    m_y = static_cast<float>(y);
}

void CCtlPopMenu::CloseMenu() {
    SetVisible(false);
    SetEnabled(false);
}

void CCtlPopMenu::OnItemNotify(uintptr_t, uintptr_t, uintptr_t) {
    // The flag is used up by one notification; the next one closes the menu again.
    if (m_keepOpenOnce) {
        m_keepOpenOnce = false;
        return;
    }
    CloseMenu();
    if (g_pZorUIMgr) {
        g_pZorUIMgr->HideTip();
    }
}

bool CCtlPopMenu::OnInput(const InputEvent& record) {
    if (!m_hooked) {
        // Only the items present now; later children are not hooked.
        for (CCtlBase* item = m_firstChild; item != nullptr; item = item->GetNextSibling()) {
            item->List(2).Append(MakeMemberDelegate(this, &CCtlPopMenu::OnItemNotify));
        }
        m_hooked = true;
    }
    const bool inside =
        HitTest(static_cast<float>(record.b & 0xFFFF), static_cast<float>(record.b >> 16));
    OnHover(record, inside);
    if (record.type == INPUT_LBUTTON_DOWN && !inside) {
        CloseMenu();
        return false;
    }
    return inside;
}

} // namespace Ctl2D
