/*
 * Turns a row count into page buttons and a click into a page number. The page numbers live only
 * in the buttons' labels: Layout and SetLabel write them, Label reads them back, and Left and
 * Right work out the next block from them. The pager keeps no total, so callers pass it in, and
 * they fetch or draw the page that Click, Left or Right returns.
 */
#include "state/community/FamilyPager.h"

#include <cstdlib>

#include "2DControl/CtlButton.h"
#include "state/ScreenUi.h"

bool FamilyVisible(const std::string& name) {
    Ctl2D::CCtlBase* c = screenui::Find(name);
    return c != nullptr && c->IsVisible();
}

CFamilyPager::CFamilyPager(FamilyUi::Numbered<Ctl2D::CCtlButton> buttonFormat, int rows)
    : m_format(buttonFormat), m_rows(rows) {}

std::string CFamilyPager::Button(int index) const {
    return ButtonName(index).Text();
}

// Gives 0 for a missing button or a label that is no number, which callers take as no page.
int CFamilyPager::Label(int index) const {
    auto* button = FamilyUi::Find<Ctl2D::CCtlButton>(ButtonName(index));
    return button != nullptr ? std::atoi(button->GetText().c_str()) : 0;
}

void CFamilyPager::SetLabel(int index, int page) {
    FamilyUi::SetText(ButtonName(index), std::to_string(page).c_str());
}

void CFamilyPager::SetCurrent(int index, bool current) {
    if (auto* button = FamilyUi::Find<Ctl2D::CCtlButton>(ButtonName(index))) {
        button->m_textColour = current ? kCurrentColour : kNormalColour;
        button->m_outlineColour = current ? kCurrentOutline : kNormalOutline;
        button->m_outlineStyle = kOutlineStyle;
        button->m_pressed = current;
    }
}

int CFamilyPager::IndexOf(uintptr_t control) const {
    for (int i = 0; i < kButtons; ++i) {
        Ctl2D::CCtlBase* c = screenui::Find(Button(i));
        if (c != nullptr && reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c)) ==
                                control) {
            return i;
        }
    }
    return -1;
}

void CFamilyPager::Layout(int64_t n) {
    for (int i = 0; i < kButtons; ++i) {
        screenui::Show(Button(i), false);
        SetLabel(i, i + 1);
    }
    int shown = 0;
    // With 25 rows at 10 a page, left runs 25, 15, 5, so three buttons show; 0 rows show none.
    for (int64_t left = n; shown < kButtons && left > 0; left -= m_rows) {
        screenui::Show(Button(shown), true);
        SetCurrent(shown, false);
        ++shown;
    }
    if (shown > 0) {
        SetCurrent(0, true);
    }
}

int CFamilyPager::Click(int index) {
    if (index < 0 || index >= kButtons) {
        return 0;
    }
    for (int i = 0; i < kButtons; ++i) {
        SetCurrent(i, false);
    }
    SetCurrent(index, true);
    return Label(index);
}

int CFamilyPager::Left() {
    const int first = Label(0);
    if (first <= kButtons) {
        return 0;
    }
    for (int i = 0; i < kButtons; ++i) {
        // From block 9 to 16, first is 9 and the labels become 1 to 8; page 8 is then clicked.
        SetLabel(i, first - kButtons + i);
        screenui::Show(Button(i), true);
    }
    return Click(kButtons - 1);
}

int CFamilyPager::Right(int64_t n) {
    // A hidden last button means this block already ends the list.
    if (!FamilyVisible(Button(kButtons - 1))) {
        return 0;
    }
    const int last = Label(kButtons - 1);
    // With 10 rows a page, last = 8 and n = 95, 15 rows remain: pages 9 and 10 show, and 9 is
    // returned.
    int64_t remaining = n - static_cast<int64_t>(last) * m_rows;
    if (remaining <= 0) {
        return 0;
    }
    for (int i = 0; i < kButtons; ++i) {
        screenui::Show(Button(i), false);
    }
    for (int i = 0; i < kButtons && remaining > 0; ++i, remaining -= m_rows) {
        SetLabel(i, last + 1 + i);
        screenui::Show(Button(i), true);
    }
    return Click(0);
}
