#include "note/SongMgr.h"

CSongMgr* g_pSongMgr = nullptr;

CSongMgr::CSongMgr() {
    g_pSongMgr = this;
}

CSongMgr::~CSongMgr() {
    if (g_pSongMgr == this) {
        g_pSongMgr = nullptr;
    }
}

void CSongMgr::Init() {}
