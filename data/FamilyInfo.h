// Family model.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include "platform/net/Netvio.h"
#include <cstdint>

class CFamilyInfo {
public:
    CFamilyInfo();
    ~CFamilyInfo();
    CFamilyInfo(const CFamilyInfo&) = delete;
    CFamilyInfo& operator=(const CFamilyInfo&) = delete;

    void OnNetMessage(CMsg& msg);
};

extern CFamilyInfo* g_pFamilyInfo;
