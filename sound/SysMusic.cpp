#include "sound/SysMusic.h"

CSysMusic* g_pSysMusic = nullptr;

CSysMusic::CSysMusic() {
    g_pSysMusic = this;
}

CSysMusic::~CSysMusic() {
    if (g_pSysMusic == this) {
        g_pSysMusic = nullptr;
    }
}

int CSysMusic::Init() {
    return 1;
}

void CSysMusic::Update() {}

int CSysMusic::Shutdown() {
    return 1;
}
