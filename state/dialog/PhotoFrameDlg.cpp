/*
 * Opens the photo frame's screen without the dialog shade, leaves visible the window that matches
 * the index, and closes the screen again on destruction.
 */
#include "state/dialog/PhotoFrameDlg.h"

#include <cstdio>

#include "ZorUIMgr.h"
#include "system/File.h"

CPhotoFrameDlg::~CPhotoFrameDlg() {
    // Only a frame that was opened holds the dialog screen.
    if (IsCreated() && g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CPhotoFrameDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen("PhotoFrameDlg\\PhotoFrameDlg.xml", true);
    g_pZorUIMgr->ShowDialogShade(false);
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "PhotoWin%d", i + 1);
        Ctl2D::CCtlBase* window = g_pZorUIMgr->FindControl(name);
        if (window == nullptr) {
            continue;
        }
        // Index 0 matches PhotoWin1. An index outside 0-2 matches none, so the windows found are
        // hidden and m_shown stays -1.
        window->SetVisible(i == m_index);
        if (i == m_index) {
            m_shown = i;
        }
    }
}
