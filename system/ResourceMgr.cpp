#include "system/ResourceMgr.h"

CResourceMgr* g_pResourceMgr = nullptr;

CResourceMgr::CResourceMgr() {
    g_pResourceMgr = this;
}

CResourceMgr::~CResourceMgr() {
    if (g_pResourceMgr == this) {
        g_pResourceMgr = nullptr;
    }
}

void CResourceMgr::ReleaseAll() {}
