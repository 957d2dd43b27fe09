// Resource cache of skeletons, models and motions.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CResourceMgr {
public:
    CResourceMgr();
    ~CResourceMgr();
    CResourceMgr(const CResourceMgr&) = delete;
    CResourceMgr& operator=(const CResourceMgr&) = delete;

    void ReleaseAll();
};

extern CResourceMgr* g_pResourceMgr;
