// The item and avatar preview. Temporary: a drag view that records what it was asked to
// show and draws nothing more than its background; the 3-D preview replaces this file.
#pragma once

#include <cstdint>

#include "2DControl/CtlDragView.h"

namespace Ctl2D {

class CCtlAvtShow : public CCtlDragView {
public:
    static constexpr uint32_t kNoItem = 0xFFFFFFFFu;

    bool Create(const char* picture, const RECT* rect, CCtlBase* parent) {
        return CCtlStatic::Create(picture, rect, parent, -1);
    }
    // Drags reach it only while drag turning is set.
    bool OnInput(const InputEvent& record) override {
        return m_dragTurning && CCtlDragView::OnInput(record);
    }
    void ShowItem(uint32_t itemId, bool male) {
        m_item = itemId;
        m_male = male;
        ++m_itemsShown;
    }
    uint32_t GetShownItem() const { return m_item; }

    bool m_dragTurning = false;
    bool m_male = false;
    uint32_t m_item = kNoItem;
    int m_itemsShown = 0;
};

} // namespace Ctl2D
