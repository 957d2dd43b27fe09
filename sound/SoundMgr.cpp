#include "sound/SoundMgr.h"

CSoundMgr* g_pSoundMgr = nullptr;

CSoundMgr::CSoundMgr() {
    g_pSoundMgr = this;
}

CSoundMgr::~CSoundMgr() {
    if (g_pSoundMgr == this) {
        g_pSoundMgr = nullptr;
    }
}

int CSoundMgr::Init(uint32_t flags, void* window) {
    (void)flags;
    (void)window;
    return 1;
}

void CSoundMgr::CreateChannels() {}
