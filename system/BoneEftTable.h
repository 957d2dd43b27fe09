// Bone-attached effects.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CBoneEftTable {
public:
    CBoneEftTable();
    ~CBoneEftTable();
    CBoneEftTable(const CBoneEftTable&) = delete;
    CBoneEftTable& operator=(const CBoneEftTable&) = delete;
};

extern CBoneEftTable* g_pBoneEftTable;
