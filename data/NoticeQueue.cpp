/*
 * Queues the nickname from each message 2047 for display in order of arrival. GetFront copies the
 * oldest name without removing it, so a consumer calls Pop to move on.
 */
#include "data/NoticeQueue.h"

#include "data/MsgReader.h"

CNoticeQueue* g_pNoticeQueue = nullptr;

CNoticeQueue::CNoticeQueue() {
    g_pNoticeQueue = this;
}

CNoticeQueue::~CNoticeQueue() {
    if (g_pNoticeQueue == this) {
        g_pNoticeQueue = nullptr;
    }
}

bool CNoticeQueue::OnNetMessage(CMsg& msg) {
    if (msg.GetID() != 2047) {
        return true;
    }
    CMsgReader r(msg);
    char name[kNameSize];
    r.Text(name); // a longer nickname is shown cut
    // Tested before the append, so a message cut short adds no partial name.
    if (!r.Ok()) {
        return r.Drop("CNoticeQueue::OnNetMessage");
    }
    m_names.emplace_back(name);
    return true;
}

void CNoticeQueue::GetFront(std::string& out) const {
    if (m_names.empty()) {
        out.clear();
    } else {
        out = m_names.front();
    }
}

void CNoticeQueue::Pop() {
    // Popping an empty deque is undefined behaviour, hence the test.
    if (!m_names.empty()) {
        m_names.pop_front();
    }
}
