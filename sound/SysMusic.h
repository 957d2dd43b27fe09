// Audio system and song player.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CSysMusic {
public:
    CSysMusic();
    ~CSysMusic();
    CSysMusic(const CSysMusic&) = delete;
    CSysMusic& operator=(const CSysMusic&) = delete;

    int Init();
    void Update();
    int Shutdown();
};

extern CSysMusic* g_pSysMusic;
