// Own and known users.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include "platform/net/Netvio.h"
#include <cstdint>

class CUserMgr {
public:
    CUserMgr();
    ~CUserMgr();
    CUserMgr(const CUserMgr&) = delete;
    CUserMgr& operator=(const CUserMgr&) = delete;

    void OnNetMessage(CMsg& msg);
};

extern CUserMgr* g_pUserMgr;
