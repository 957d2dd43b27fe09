/*
 * Shows a help card whose tick box is tied to levelUpHelp in the client config. Initialize sets
 * the box from that value, and OnCheck stores the box and writes the config file.
 */
#include "state/dialog/MoveUpHelpDlg.h"

#include "ZorUIMgr.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"
#include "system/ClientConfig.h"
#include "system/File.h"

namespace {

using MoveUpHelpUi = screenui::Controls<driven::kMoveUpHelp>;

} // namespace

CMoveUpHelpDlg::CMoveUpHelpDlg() {
    m_fade = m_rotation = m_scale = true;
}

CMoveUpHelpDlg::~CMoveUpHelpDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CMoveUpHelpDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    screenui::Bind("ButtonOK", 2, MakeMemberDelegate(this, &CMoveUpHelpDlg::OnOk));
    screenui::Bind("CheckMoveUpHelp", 2, MakeMemberDelegate(this, &CMoveUpHelpDlg::OnCheck));
    // The box is the reverse of the setting: 0 shows it ticked. Without a config it is unticked.
    MoveUpHelpUi::SetPushed("CheckMoveUpHelp",
                            g_pClientConfig != nullptr && g_pClientConfig->levelUpHelp == 0);
}

void CMoveUpHelpDlg::OnCheck(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig == nullptr) {
        return;
    }
    // Mirrors the test in Initialize, ticked storing 0 and unticked 1, so a reopened card shows
    // the same box.
    g_pClientConfig->levelUpHelp = MoveUpHelpUi::IsPushed("CheckMoveUpHelp") ? 0 : 1;
    // An unwritable file writes nothing and says nothing.
    g_pClientConfig->WriteConfigFile();
}
