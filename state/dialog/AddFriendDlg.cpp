/*
 * Takes a nickname and sends it as a friend request, then closes without waiting for a reply. The
 * constructor only sets the effects; Initialize opens the layout and binds the buttons, and the
 * destructor closes the dialog screen.
 */
#include "state/dialog/AddFriendDlg.h"

#include <string>

#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/dialog/DialogControls.h"
#include "system/File.h"

namespace {

using AddFriendUi = screenui::Controls<driven::kAddFriend>;

constexpr int kAddFriendClickList = 2;

} // namespace

CAddFriendDlg::CAddFriendDlg() {
    // A 140 ms fade and a scale from 0.6, as the friend notice.
    m_fade = true;
    m_fadePeriod = 140;
    m_scale = true;
    m_fullScaleX = m_fullScaleY = 1.0f;
    m_smallScaleX = m_smallScaleY = 0.6f;
    m_scalePeriod = 140;
}

CAddFriendDlg::~CAddFriendDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CAddFriendDlg::OnEscape() {
    CloseDialog(*this);
}

void CAddFriendDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        // Without a UI manager nothing is opened or bound.
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    m_closed = false;
    screenui::Bind("Dialog-AddFriend", kAddFriendClickList,
                   MakeMemberDelegate(this, &CAddFriendDlg::OnSend));
    BindCloseButton(screenui::Find("Dialog-Cancel"), *this);
    // Undoes the archive selection made above once the layout is open.
    ClearCurrentArc();
}

void CAddFriendDlg::OnSend(uintptr_t, uintptr_t, uintptr_t) {
    const std::string name = AddFriendUi::EditText("Dialog-PlayerName");
    if (name.empty()) {
        screenui::Box(1, "请输入玩家昵称");
        // Returns before anything is sent and leaves the dialog open, so the player can type a
        // name.
        return;
    }
    CMsg msg;
    msg.ID(2033) << name.c_str();
    screenui::Send(msg, 1);
    CloseDialog(*this);
}
