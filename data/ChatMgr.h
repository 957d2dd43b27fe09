// Chat.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CChatMgr {
public:
    CChatMgr();
    ~CChatMgr();
    CChatMgr(const CChatMgr&) = delete;
    CChatMgr& operator=(const CChatMgr&) = delete;
};

extern CChatMgr* g_pChatMgr;
