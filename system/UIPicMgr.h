// UI pictures.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CUIPicMgr {
public:
    CUIPicMgr();
    ~CUIPicMgr();
    CUIPicMgr(const CUIPicMgr&) = delete;
    CUIPicMgr& operator=(const CUIPicMgr&) = delete;

    void PreloadCommon();
};

extern CUIPicMgr* g_pUIPicMgr;
