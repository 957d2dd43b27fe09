// 3-D effects.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CEft3DMgr {
public:
    CEft3DMgr();
    ~CEft3DMgr();
    CEft3DMgr(const CEft3DMgr&) = delete;
    CEft3DMgr& operator=(const CEft3DMgr&) = delete;

    void Load();
    void Update();
    void Render(int pass);
    void ReleaseResources();
};

extern CEft3DMgr* g_pEft3DMgr;
