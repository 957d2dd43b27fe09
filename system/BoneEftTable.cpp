#include "system/BoneEftTable.h"

CBoneEftTable* g_pBoneEftTable = nullptr;

CBoneEftTable::CBoneEftTable() {
    g_pBoneEftTable = this;
}

CBoneEftTable::~CBoneEftTable() {
    if (g_pBoneEftTable == this) {
        g_pBoneEftTable = nullptr;
    }
}
