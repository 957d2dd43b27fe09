#include "system/UIPicMgr.h"

CUIPicMgr* g_pUIPicMgr = nullptr;

CUIPicMgr::CUIPicMgr() {
    g_pUIPicMgr = this;
}

CUIPicMgr::~CUIPicMgr() {
    if (g_pUIPicMgr == this) {
        g_pUIPicMgr = nullptr;
    }
}

void CUIPicMgr::PreloadCommon() {}
