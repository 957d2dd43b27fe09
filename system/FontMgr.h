// Fonts.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CFontMgr {
public:
    CFontMgr();
    ~CFontMgr();
    CFontMgr(const CFontMgr&) = delete;
    CFontMgr& operator=(const CFontMgr&) = delete;

    void Init();
    void Shutdown();
    void SetFactory(class CFontD3DWinFactory* factory);

private:
    class CFontD3DWinFactory* m_factory = nullptr;
};

extern CFontMgr* g_pFontMgr;
