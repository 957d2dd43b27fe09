/*
 * Opens two small lobby dialogs on the shared dialog screen and turns their edit fields into a
 * room request or a stored password. Initialize loads the layout, binds OK and Cancel and looks up
 * the edit controls; OnOk reads those controls and then closes; the destructor gives the dialog
 * screen back. An edit field the layout lacks is tolerated: its pointer is null and its text
 * counts as empty.
 */
#include "state/dialog/RoomDialogs.h"

#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"
#include "system/File.h"
#include "system/Kernel.h"

namespace {

using CreateUi = screenui::Controls<driven::kRoomCreate>;
using PasswordUi = screenui::Controls<driven::kPassword>;

// Both dialogs open and close quickly, from a little smaller than full size.
void QuickEffects(uint32_t& fadePeriod, uint32_t& scalePeriod, float& scaleX, float& scaleY) {
    fadePeriod = 140;
    scalePeriod = 140;
    scaleX = scaleY = 0.6f;
}

// Ownership of handler passes in here: a found control takes it into its list, and otherwise it is
// deleted, since nothing else holds it.
void BindButton(const char* name, IDelegate* handler) {
    if (Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name)) {
        c->List(2).Append(handler);
    } else {
        delete handler;
    }
}

} // namespace

CRoomCreateDlg::CRoomCreateDlg() {
    QuickEffects(m_fadePeriod, m_scalePeriod, m_smallScaleX, m_smallScaleY);
}

CRoomCreateDlg::~CRoomCreateDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CRoomCreateDlg::Initialize() {
    if (!g_pZorUIMgr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    BindButton("Dialog-OK", MakeMemberDelegate(this, &CRoomCreateDlg::OnOk));
    BindButton("Dialog-Cancel", MakeMemberDelegate(this, &CRoomCreateDlg::OnCancel));
    m_name = CreateUi::Find<Ctl2D::CCtlEdit>("roomname");
    m_password = CreateUi::Find<Ctl2D::CCtlEdit>("password");
}

void CRoomCreateDlg::OnOk(uintptr_t, uintptr_t, uintptr_t) {
    const std::string typed = m_name ? m_name->GetText() : std::string();
    const std::string password = m_password ? m_password->GetText() : std::string();
    std::string name;
    // An empty name falls back to the local player's name plus a fixed suffix, cut to the 63 bytes
    // that fit in text. Only a typed name goes through the word filter.
    if (typed.empty()) {
        const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
        char text[64];
        std::snprintf(text, sizeof text, plat::Gbk("%s的舞蹈室"), me ? me->name : "");
        name = text;
    } else {
        m_filter.Filter(name, typed.c_str());
    }
    if (g_pKernel && g_pKernel->GetNetHandler()) {
        CMsg msg;
        msg.ID(2004) << name << password;
        g_pKernel->GetNetHandler()->SendMsg(msg, 1, 0);
    }
    Close();
}

CPasswordDlg::CPasswordDlg() {
    QuickEffects(m_fadePeriod, m_scalePeriod, m_smallScaleX, m_smallScaleY);
}

CPasswordDlg::~CPasswordDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CPasswordDlg::Initialize() {
    if (!g_pZorUIMgr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    BindButton("Dialog-OK", MakeMemberDelegate(this, &CPasswordDlg::OnOk));
    BindButton("Dialog-Cancel", MakeMemberDelegate(this, &CPasswordDlg::OnCancel));
    m_password = PasswordUi::Find<Ctl2D::CCtlEdit>("Dialog-Password");
}

void CPasswordDlg::OnOk(uintptr_t, uintptr_t, uintptr_t) {
    // The text is copied before Close, because the owner calls GetPassword later, when the edit
    // control may no longer exist.
    m_passwordText = m_password ? m_password->GetText() : std::string();
    Close();
}
