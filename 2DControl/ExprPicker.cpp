/*
 * Runs a paged menu of expression buttons on controls looked up by name. Init binds the controls
 * and hooks the click handlers, so it comes before the other calls. The handlers share m_page: the
 * two page buttons go through TurnTo, which brings background, page number, buttons and tips into
 * line with it, and OnPick combines it with the button's place to get the expression's number.
 * Controls that were not found stay null and are passed over.
 */
#include "2DControl/ExprPicker.h"

#include <cstdio>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "ZorUIMgr.h"
#include "data/ChatMgr.h"

using Ctl2D::CCtlBase;
using Ctl2D::CCtlLabel;
using Ctl2D::IControl;

namespace {

constexpr uint32_t kPageOutlineColour = 0xFF5D1F00u;
constexpr int32_t kPageOutlineStyle = 2;

CCtlBase* Find(const char* name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void ShowControl(CCtlBase* control, bool on) {
    if (control != nullptr) {
        control->SetVisible(on);
        control->SetEnabled(on);
    }
}

} // namespace

// Rounds up: 25 expressions give (25 + 23) / 24 = 2 pages. An empty set still counts as one page,
// which keeps the page handlers from dividing by zero.
int CExprPicker::GetPageCount() const {
    const int count = CChatMgr::GetExpressionCount();
    return count > 0 ? (count + kButtons - 1) / kButtons : 1;
}

// With 30 expressions page 0 shows 24 buttons and page 1 the remaining 6.
int CExprPicker::ButtonsOnPage() const {
    const int left = CChatMgr::GetExpressionCount() - m_page * kButtons;
    return left < 0 ? 0 : left > kButtons ? kButtons : left;
}

void CExprPicker::Init(Ctl2D::CCtlPopMenu* menu, Ctl2D::CCtlLabel* totalPages,
                       Ctl2D::CCtlLabel* currentPage) {
    m_menu = menu;
    ShowControl(m_menu, false);
    m_prev = Find("preexp");
    // The delegates carry this picker's address, so it has to stay alive as long as the buttons
    // can be clicked.
    if (m_prev != nullptr) {
        m_prev->List(2).Append(MakeMemberDelegate(this, &CExprPicker::OnPrevPage));
    }
    m_next = Find("nextexp");
    if (m_next != nullptr) {
        m_next->List(2).Append(MakeMemberDelegate(this, &CExprPicker::OnNextPage));
    }
    char name[32];
    for (int i = 0; i < kPageBackgrounds; ++i) {
        std::snprintf(name, sizeof(name), "ExpBg%d", i);
        m_backgrounds[i] = Find(name);
        if (m_backgrounds[i] != nullptr) {
            m_backgrounds[i]->SetVisible(false);
        }
    }
    for (int i = 0; i < kButtons; ++i) {
        std::snprintf(name, sizeof(name), "BtExpSel_%d", i);
        m_buttons[i] = Find(name);
        if (m_buttons[i] != nullptr) {
            m_buttons[i]->List(2).Append(MakeMemberDelegate(this, &CExprPicker::OnPick));
        }
    }
    m_page = 0;
    ShowPageBackground();
    m_totalPages = totalPages;
    m_currentPage = currentPage;
    if (m_totalPages != nullptr) {
        m_totalPages->SetLabelNumber(GetPageCount());
    }
    if (m_currentPage != nullptr) {
        // Pages count from 0 in the code and from 1 on the label.
        m_currentPage->SetLabelNumber(m_page + 1);
    }
    for (CCtlLabel* label : {m_totalPages, m_currentPage}) {
        if (label != nullptr) {
            label->m_outlineColour = kPageOutlineColour;
            label->m_outlineStyle = kPageOutlineStyle;
        }
    }
    GiveTips();
}

void CExprPicker::Show(bool visible) {
    ShowControl(m_menu, visible);
}

void CExprPicker::MoveToCursor() {
    if (m_menu != nullptr) {
        m_menu->MoveToCursor();
    }
}

// There are two backgrounds, so a page from number 2 on would show none.
void CExprPicker::ShowPageBackground() {
    for (int i = 0; i < kPageBackgrounds; ++i) {
        if (m_backgrounds[i] != nullptr) {
            m_backgrounds[i]->SetVisible(i == m_page);
        }
    }
}

void CExprPicker::GiveTips() {
    std::string command;
    const int shown = ButtonsOnPage();
    for (int i = 0; i < shown; ++i) {
        if (m_buttons[i] != nullptr) {
            CChatMgr::GetExpressionCommand(i + m_page * kButtons, command);
            m_buttons[i]->SetTipText(command.c_str());
        }
    }
}

void CExprPicker::TurnTo(int page) {
    m_page = page;
    ShowPageBackground();
    // The click that turned the page is one of the menu's items: the menu stays open.
    if (m_menu != nullptr) {
        m_menu->KeepOpenOnce();
    }
    if (m_currentPage != nullptr) {
        m_currentPage->SetLabelNumber(m_page + 1);
    }
    // Hiding the whole set first clears buttons left from a fuller page; those that have an
    // expression on this page then come back.
    for (CCtlBase* button : m_buttons) {
        ShowControl(button, false);
    }
    const int shown = ButtonsOnPage();
    for (int i = 0; i < shown; ++i) {
        ShowControl(m_buttons[i], true);
    }
    GiveTips();
}

void CExprPicker::OnPrevPage(uintptr_t, uintptr_t, uintptr_t) {
    const int pages = GetPageCount();
    // Adding the page count before subtracting keeps the dividend from going negative: from page 0
    // of 2, (0 + 2 - 1) % 2 is 1, the last page.
    TurnTo((m_page + pages - 1) % pages);
}

void CExprPicker::OnNextPage(uintptr_t, uintptr_t, uintptr_t) {
    TurnTo((m_page + 1) % GetPageCount());
}

void CExprPicker::OnPick(uintptr_t, uintptr_t sender, uintptr_t) {
    const int shown = ButtonsOnPage();
    // The sender arrives as the address of the IControl part, which may differ from the CCtlBase
    // address, hence the cast before comparing. Button 3 on page 1 fires 3 + 24 = 27.
    for (int i = 0; i < shown; ++i) {
        if (m_buttons[i] != nullptr && sender == reinterpret_cast<uintptr_t>(
                                                      static_cast<IControl*>(m_buttons[i]))) {
            m_results.Fire1(static_cast<uintptr_t>(i + m_page * kButtons));
            return;
        }
    }
}
