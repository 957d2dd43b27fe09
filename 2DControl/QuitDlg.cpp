#include "2DControl/QuitDlg.h"

#include "platform/window/Window.h"

void CQuitDlg::OnOkClick() {
    plat::PostQuitMessage(-1);
    Close();
}
