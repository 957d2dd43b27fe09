#include "system/FontMgr.h"

CFontMgr* g_pFontMgr = nullptr;

CFontMgr::CFontMgr() {
    g_pFontMgr = this;
}

CFontMgr::~CFontMgr() {
    if (g_pFontMgr == this) {
        g_pFontMgr = nullptr;
    }
}

void CFontMgr::Init() {}

void CFontMgr::Shutdown() {}

void CFontMgr::SetFactory(class CFontD3DWinFactory* factory) {
    m_factory = factory;
}
