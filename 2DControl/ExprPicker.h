// The chat expression picker: a pop-up menu of 24 expression buttons a page, two pages
// turned by "preexp" and "nextexp". Picking a button fires the result list with the
// expression's number. The controls belong to the state's layout; the picker only binds
// them.
#pragma once

#include <cstdint>

#include "2DControl/Delegate.h"

namespace Ctl2D {
class CCtlBase;
class CCtlLabel;
class CCtlPopMenu;
} // namespace Ctl2D

class CExprPicker {
public:
    static constexpr int kButtons = 24;
    static constexpr int kPageBackgrounds = 2;

    CExprPicker() = default;
    CExprPicker(const CExprPicker&) = delete;
    CExprPicker& operator=(const CExprPicker&) = delete;

    // Binds the named controls (missing ones are left out) and shows page 0, hidden; the
    // page labels are the state's, found through its pop menu's table.
    void Init(Ctl2D::CCtlPopMenu* menu, Ctl2D::CCtlLabel* totalPages,
              Ctl2D::CCtlLabel* currentPage);
    void Show(bool visible);
    void MoveToCursor();
    void ShowPageBackground();

    void OnPrevPage(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnNextPage(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnPick(uintptr_t code, uintptr_t sender, uintptr_t value);

    int GetPage() const { return m_page; }
    int GetPageCount() const;

    // Fired with the picked expression's number.
    CDelegateList m_results;

private:
    void TurnTo(int page);
    // Buttons on the current page (the last page may hold fewer).
    int ButtonsOnPage() const;
    void GiveTips();

    Ctl2D::CCtlPopMenu* m_menu = nullptr;
    Ctl2D::CCtlBase* m_prev = nullptr;
    Ctl2D::CCtlBase* m_next = nullptr;
    Ctl2D::CCtlBase* m_buttons[kButtons] = {};
    Ctl2D::CCtlBase* m_backgrounds[kPageBackgrounds] = {};
    Ctl2D::CCtlLabel* m_currentPage = nullptr;
    Ctl2D::CCtlLabel* m_totalPages = nullptr;
    int m_page = 0;
};
