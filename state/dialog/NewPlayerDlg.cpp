#include "state/dialog/NewPlayerDlg.h"

#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"

CNewPlayerDlg::CNewPlayerDlg(const char* nickname, uint8_t sex)
    : m_nickname(nickname ? nickname : ""), m_sex(sex) {}

CNewPlayerDlg::~CNewPlayerDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CNewPlayerDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    m_closed = false;
    if (auto* nick = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("nick"))) {
        nick->SetText(m_nickname.c_str());
    }
    if (Ctl2D::CCtlBase* ok = g_pZorUIMgr->FindControl("OK")) {
        ok->List(2).Append(MakeMemberDelegate(this, &CNewPlayerDlg::OnOk));
    }
}

void CNewPlayerDlg::OnOk(uintptr_t, uintptr_t, uintptr_t) {
    INetHandler* net = g_pKernel ? g_pKernel->GetNetHandler() : nullptr;
    if (net == nullptr) {
        return;
    }
    const bool male = m_sex == 1;
    // Skin 0, shape 1 and the first hair, top, trousers and shoes of the sex.
    CMsg msg;
    msg.ID(1015) << uint8_t{0} << uint8_t{1} << int32_t{male ? 900002 : 900008}
                 << int32_t{male ? 900003 : 900009} << int32_t{male ? 900004 : 900010}
                 << int32_t{male ? 900006 : 900012};
    net->SendMsg(msg, 0, 0);
}

void CNewPlayerDlg::OnNetMessage(CMsg& msg) {
    if (msg.GetID() != 1016) {
        return;
    }
    if (g_pClientConfig) {
        g_pClientConfig->characterCreated = 1;
    }
    Close();
}
