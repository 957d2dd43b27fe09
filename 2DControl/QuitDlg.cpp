/*
 * Ties the quit box to the shared system screen: Initialize opens the layout there and hooks its
 * two buttons, whose handlers post the quit message or call Close.
 */
#include "2DControl/QuitDlg.h"

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "platform/window/Window.h"
#include "system/File.h"

CQuitDlg::~CQuitDlg() {
    // At shutdown the manager can be gone first.
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseSystemScreen();
    }
}

void CQuitDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenSystemScreen(kLayout);
    m_closed = false;
    if (Ctl2D::CCtlBase* ok = g_pZorUIMgr->FindControl("Dialog-OK")) {
        ok->List(2).Append(MakeMemberDelegate(this, &CQuitDlg::OnOk));
    }
    if (Ctl2D::CCtlBase* cancel = g_pZorUIMgr->FindControl("Dialog-Cancel")) {
        cancel->List(2).Append(MakeMemberDelegate(this, &CQuitDlg::OnCancel));
    }
}

void CQuitDlg::OnOk(uintptr_t, uintptr_t, uintptr_t) {
    // Posting does not close the box here.
    plat::PostQuitMessage(-1);
}

void CQuitDlg::OnCancel(uintptr_t, uintptr_t, uintptr_t) {
    Close();
}
