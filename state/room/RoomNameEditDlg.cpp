/*
 * Runs the rename prompt. Initialize opens the layout and binds its two buttons; OnOkClick closes
 * the dialog, reads the edit box and sends the filtered text. The layout is taken down in the
 * destructor, not in OnOkClick, so the edit box is looked up after Close.
 */
#include "state/room/RoomNameEditDlg.h"

#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/room/RoomControls.h"
#include "system/File.h"

using namespace screenui;

namespace {

using RoomNameEditUi = screenui::Controls<driven::kRoomNameEdit>;

} // namespace

CRoomNameEditDlg::CRoomNameEditDlg() {
    // Fades in while it grows from 60 % of its height, quickly.
    m_fade = true;
    m_scale = true;
    m_fadePeriod = kEffectMs;
    m_scalePeriod = kEffectMs;
    m_smallScaleX = 1.0f;
    m_smallScaleY = 0.6f;
}

CRoomNameEditDlg::~CRoomNameEditDlg() {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CRoomNameEditDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen("RoomDlg\\RoomNameEditDlg.xml", true);
    m_closed = false;
    Bind("Cancle", 2, MakeMemberDelegate(static_cast<CDialogBase*>(this), &CDialogBase::Close));
    Bind("OK", 2, MakeMemberDelegate(this, &CRoomNameEditDlg::OnOkClick));
}

void CRoomNameEditDlg::OnOkClick() {
    Close();
    auto* edit = RoomNameEditUi::Find<Ctl2D::CCtlEdit>("RoomName");
    m_name = edit != nullptr ? edit->GetText() : std::string();
    // An empty entry, or an edit box that was not found, sends nothing, though the dialog closes
    // all the same. The test looks at the text as typed, before filtering.
    if (m_name.empty()) {
        return;
    }
    std::string filtered;
    m_filter.Filter(filtered, m_name.c_str());
    m_name = filtered;
    CMsg msg;
    msg.ID(3000) << m_name;
    Send(msg, 1);
}
