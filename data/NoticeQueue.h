// Nicknames of players who have just added the local player as a friend, oldest first.
#pragma once

#include <deque>
#include <string>

#include "platform/net/Netvio.h"

class CNoticeQueue {
public:
    static constexpr std::size_t kNameSize = 20; // the nickname's buffer, terminator included

    CNoticeQueue();
    ~CNoticeQueue();
    CNoticeQueue(const CNoticeQueue&) = delete;
    CNoticeQueue& operator=(const CNoticeQueue&) = delete;

    // 2047 only; false when dropped.
    bool OnNetMessage(CMsg& msg);

    int GetCount() const { return static_cast<int>(m_names.size()); }
    // The oldest entry, or empty.
    void GetFront(std::string& out) const;
    void Pop();
    void Clear() { m_names.clear(); }

private:
    std::deque<std::string> m_names;
};

extern CNoticeQueue* g_pNoticeQueue;
