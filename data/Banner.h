// Broadcast banner.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include "platform/net/Netvio.h"
#include <cstdint>

class CBanner {
public:
    CBanner();
    ~CBanner();
    CBanner(const CBanner&) = delete;
    CBanner& operator=(const CBanner&) = delete;

    void Initialize();
    void Shutdown();
    void OnNetMessage(CMsg& msg);
    void Render();
};

extern CBanner* g_pBanner;
