// Server notices.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include "platform/net/Netvio.h"
#include <cstdint>

class CNoticeQueue {
public:
    CNoticeQueue();
    ~CNoticeQueue();
    CNoticeQueue(const CNoticeQueue&) = delete;
    CNoticeQueue& operator=(const CNoticeQueue&) = delete;

    void OnNetMessage(CMsg& msg);
};

extern CNoticeQueue* g_pNoticeQueue;
