#include "system/Eft3DMgr.h"

CEft3DMgr* g_pEft3DMgr = nullptr;

CEft3DMgr::CEft3DMgr() {
    g_pEft3DMgr = this;
}

CEft3DMgr::~CEft3DMgr() {
    if (g_pEft3DMgr == this) {
        g_pEft3DMgr = nullptr;
    }
}

void CEft3DMgr::Load() {}

void CEft3DMgr::Update() {}

void CEft3DMgr::Render(int pass) {
    (void)pass;
}

void CEft3DMgr::ReleaseResources() {}
