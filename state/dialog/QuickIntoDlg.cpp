/*
 * Lets the player pick one of nine room choices from a list that shows four rows at a time. A
 * click or a turn of the wheel ends in Choose, which keeps the choice flags, the labels and the
 * two mode bytes in step. Scrolling moves the whole row block and hides the rows outside the
 * window. Joining only raises a flag and closes the dialog, so the owner has to read the flag and
 * the mode bytes afterwards.
 */
#include "state/dialog/QuickIntoDlg.h"

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"
#include "system/File.h"

namespace {

using QuickIntoUi = screenui::Controls<driven::kQuickInto>;

// Room mode and sub-mode by choice.
constexpr uint8_t kQuickModes[CQuickIntoDlg::kChoices][2] = {
    {255, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 2}, {4, 0}, {5, 0}, {6, 0}, {0, 3},
};

std::string QuickCheck(int i) {
    return screenui::Named("check_%d", i);
}

} // namespace

CQuickIntoDlg::CQuickIntoDlg() = default;

CQuickIntoDlg::~CQuickIntoDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CQuickIntoDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    screenui::Bind("dlg_cancel", 2, MakeMemberDelegate(this, &CQuickIntoDlg::OnClose));
    screenui::Bind("dlg_close", 2, MakeMemberDelegate(this, &CQuickIntoDlg::OnClose));
    screenui::Bind("quickinto", 8, MakeMemberDelegate(this, &CQuickIntoDlg::OnWheel));
    for (int i = 0; i < kChoices; ++i) {
        screenui::Bind(QuickCheck(i), 2, MakeMemberDelegate(this, &CQuickIntoDlg::OnChoice));
        screenui::Bind(QuickCheck(i), 5, MakeMemberDelegate(this, &CQuickIntoDlg::OnHover));
        screenui::Bind(QuickCheck(i), 3, MakeMemberDelegate(this, &CQuickIntoDlg::OnJoin));
        screenui::Show(screenui::Named("checklabel%d", i), false);
    }
    if (auto* bar = QuickIntoUi::Find<Ctl2D::CCtlScrollBar>("checkscroll")) {
        // Nine choices less four visible rows leave the positions 0 to 5.
        bar->SetRange(0, kChoices - kShownRows);
        bar->ChangeList().Append(MakeMemberDelegate(this, &CQuickIntoDlg::OnScroll));
    }
    if (Ctl2D::CCtlBase* rows = screenui::Find("quickrows")) {
        // OnScroll computes each position from this layout value, so it has to be read before the
        // first call below.
        m_rowsY = rows->m_y;
    }
    // Only the picture of the first row changes; nothing is chosen yet, so Chosen still returns
    // -1.
    SetRowPicture(0);
    OnScroll(0, 0);
}

int CQuickIntoDlg::Chosen() const {
    for (int i = 0; i < kChoices; ++i) {
        if (chosen[i] != 0) {
            return i;
        }
    }
    return -1;
}

int CQuickIntoDlg::ChoiceOf(uintptr_t control) const {
    for (int i = 0; i < kChoices; ++i) {
        Ctl2D::CCtlBase* c = screenui::Find(QuickCheck(i));
        // Converted to IControl before comparing, because the event passes the address of that
        // base.
        if (c != nullptr && control == reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c))) {
            return i;
        }
    }
    return -1;
}

void CQuickIntoDlg::SetRowPicture(int index) {
    auto* check = QuickIntoUi::Find<Ctl2D::CCtlStatic>({"check_%d", index});
    if (check == nullptr || check->GetBackground() == nullptr) {
        return;
    }
    const std::string folder = GetCurrentUIFolder();
    SetCurrentUIFolder("lobbydlg\\QuickIntoDlg\\");
    check->GetBackground()->SetAnimation(screenui::Named("mode%dtrue.an", index).c_str());
    SetCurrentUIFolder(folder);
}

// The index must be within 0 to 8, which both callers check. Setting all rows in one pass keeps
// exactly one flag raised.
void CQuickIntoDlg::Choose(int index) {
    for (int i = 0; i < kChoices; ++i) {
        chosen[i] = i == index ? 1 : 0;
        screenui::Show(screenui::Named("checklabel%d", i), i == index);
        QuickIntoUi::SetPushed({"check_%d", i}, i == index);
        SetRowPicture(i);
    }
    // Choice 4, for example, gives mode 0 with sub-mode 2, and choice 0 gives 255, any mode.
    mode = kQuickModes[index][0];
    subMode = kQuickModes[index][1];
}

void CQuickIntoDlg::OnChoice(uintptr_t, uintptr_t control, uintptr_t) {
    const int i = ChoiceOf(control);
    if (i >= 0) {
        Choose(i);
    }
}

void CQuickIntoDlg::OnHover(uintptr_t control, uintptr_t leaving) {
    const int i = ChoiceOf(control);
    // Reacts only when the pointer enters, and leaves the chosen row alone.
    if (i >= 0 && leaving == 0 && chosen[i] == 0) {
        SetRowPicture(i);
    }
}

void CQuickIntoDlg::OnWheel(uintptr_t, uintptr_t notches) {
    // The count arrives unsigned; the casts bring its sign back. Only the sign matters, so a fast
    // turn still moves by one choice, downwards for negative values.
    const int32_t step = static_cast<int32_t>(static_cast<intptr_t>(notches));
    const int current = Chosen();
    if (current < 0 || step == 0) {
        return;
    }
    const int next = step < 0 ? current + 1 : current - 1;
    // The list stops at both ends instead of wrapping round.
    if (next < 0 || next >= kChoices) {
        return;
    }
    Choose(next);
    // Distance from the top row, modulo nine, so a row above the window also counts as outside. At
    // scroll 0, choice 4 gives 4 and scrolls to 1; at scroll 2, choice 1 gives 8 and scrolls back
    // to 1.
    if ((next - m_scroll + kChoices) % kChoices >= kShownRows) {
        const int32_t position = step < 0 ? m_scroll + 1 : m_scroll - 1;
        if (auto* bar = QuickIntoUi::Find<Ctl2D::CCtlScrollBar>("checkscroll")) {
            bar->SetPos(position);
        }
        // Called directly so that the rows move even when the layout has no scroll bar.
        OnScroll(0, static_cast<uintptr_t>(position));
    }
}

void CQuickIntoDlg::OnScroll(uintptr_t, uintptr_t position) {
    const int32_t a = static_cast<int32_t>(position);
    if (a < 0 || a > kChoices - kShownRows) {
        return;
    }
    m_scroll = a;
    if (Ctl2D::CCtlBase* rows = screenui::Find("quickrows")) {
        // Measured from the layout position, not the current one, so repeated calls do not add up.
        // Position 5 lifts the rows by 345 and shows rows 5 to 8.
        rows->m_y = m_rowsY - static_cast<float>(kRowHeight * a);
    }
    for (int i = 0; i < kChoices; ++i) {
        screenui::Show(screenui::Named("dlg_%d", i), (i - a + kChoices) % kChoices < kShownRows);
    }
}

void CQuickIntoDlg::OnJoin(uintptr_t, uintptr_t) {
    // Set before closing, since the owner reads it once the dialog is closed.
    confirmed = true;
    Close();
}
