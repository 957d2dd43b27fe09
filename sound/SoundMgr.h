// Sound effects, background music and the song channel.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CSoundMgr {
public:
    CSoundMgr();
    ~CSoundMgr();
    CSoundMgr(const CSoundMgr&) = delete;
    CSoundMgr& operator=(const CSoundMgr&) = delete;

    int Init(uint32_t flags, void* window);
    void CreateChannels();
};

extern CSoundMgr* g_pSoundMgr;
