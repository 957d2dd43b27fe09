#include "state/play/TeachingDlg.h"

#include "ZorUIMgr.h"
#include "system/File.h"

CTeachingDlg::~CTeachingDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CTeachingDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    m_closed = false;
    for (const char* name : {"Quit", "Close"}) {
        if (Ctl2D::CCtlBase* button = g_pZorUIMgr->FindControl(name)) {
            button->List(2).Append(MakeMemberDelegate(this, &CTeachingDlg::OnQuit));
        }
    }
}

void CTeachingDlg::OnQuit(uintptr_t, uintptr_t, uintptr_t) {
    m_result = kCancelled;
    Close();
}
