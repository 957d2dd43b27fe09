// The close operation shared by the lobby, community and item dialogs: their close
// buttons and Esc end the dialog through the base and nothing else (the base's own Esc
// clicks a default control that no layout sets). The owner sees the closed flag and
// deletes the dialog.
#pragma once

class CDialogBase;

namespace Ctl2D {
class CCtlBase;
}

// Starts closing the dialog; a dialog's OnEscape calls it.
void CloseDialog(CDialogBase& dialog);
// Binds CloseDialog to the button's click; a null button binds nothing.
void BindCloseButton(Ctl2D::CCtlBase* button, CDialogBase& dialog);
