// Mail.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CMailBox {
public:
    CMailBox();
    ~CMailBox();
    CMailBox(const CMailBox&) = delete;
    CMailBox& operator=(const CMailBox&) = delete;
};

extern CMailBox* g_pMailBox;
