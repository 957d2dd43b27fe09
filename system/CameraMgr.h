// Cameras.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CCameraMgr {
public:
    CCameraMgr();
    ~CCameraMgr();
    CCameraMgr(const CCameraMgr&) = delete;
    CCameraMgr& operator=(const CCameraMgr&) = delete;

    void Init();
    void Update();
    void ApplyViewProjection();
};

extern CCameraMgr* g_pCameraMgr;
