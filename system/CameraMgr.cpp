#include "system/CameraMgr.h"

CCameraMgr* g_pCameraMgr = nullptr;

CCameraMgr::CCameraMgr() {
    g_pCameraMgr = this;
}

CCameraMgr::~CCameraMgr() {
    if (g_pCameraMgr == this) {
        g_pCameraMgr = nullptr;
    }
}

void CCameraMgr::Init() {}

void CCameraMgr::Update() {}

void CCameraMgr::ApplyViewProjection() {}
