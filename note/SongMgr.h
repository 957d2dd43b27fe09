// Song lists.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CSongMgr {
public:
    CSongMgr();
    ~CSongMgr();
    CSongMgr(const CSongMgr&) = delete;
    CSongMgr& operator=(const CSongMgr&) = delete;

    void Init();
};

extern CSongMgr* g_pSongMgr;
