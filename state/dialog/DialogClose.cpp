/*
 * Gives Esc and the close buttons one shared way to end a dialog.
 */
#include "state/dialog/DialogClose.h"

#include "2DControl/Control.h"
#include "2DControl/DialogBase.h"

namespace {

// The click list of a button.
constexpr int kCloseClickList = 2;

} // namespace

void CloseDialog(CDialogBase& dialog) { dialog.Close(); }

void BindCloseButton(Ctl2D::CCtlBase* button, CDialogBase& dialog) {
    if (button == nullptr) {
        return;
    }
    // The delegate refers to the dialog itself, so the dialog must still exist when the button is
    // clicked.
    button->List(kCloseClickList).Append(MakeMemberDelegate(&dialog, &CDialogBase::Close));
}
