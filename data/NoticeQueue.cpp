#include "data/NoticeQueue.h"

CNoticeQueue* g_pNoticeQueue = nullptr;

CNoticeQueue::CNoticeQueue() {
    g_pNoticeQueue = this;
}

CNoticeQueue::~CNoticeQueue() {
    if (g_pNoticeQueue == this) {
        g_pNoticeQueue = nullptr;
    }
}

void CNoticeQueue::OnNetMessage(CMsg& msg) {
    (void)msg;
}
