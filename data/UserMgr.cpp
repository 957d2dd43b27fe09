#include "data/UserMgr.h"

CUserMgr* g_pUserMgr = nullptr;

CUserMgr::CUserMgr() {
    g_pUserMgr = this;
}

CUserMgr::~CUserMgr() {
    if (g_pUserMgr == this) {
        g_pUserMgr = nullptr;
    }
}

void CUserMgr::OnNetMessage(CMsg& msg) {
    (void)msg;
}
