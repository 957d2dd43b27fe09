// The player's items.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include "platform/net/Netvio.h"
#include <cstdint>

class CItemBag {
public:
    CItemBag();
    ~CItemBag();
    CItemBag(const CItemBag&) = delete;
    CItemBag& operator=(const CItemBag&) = delete;

    void OnNetMessage(CMsg& msg);
};

extern CItemBag* g_pItemBag;
