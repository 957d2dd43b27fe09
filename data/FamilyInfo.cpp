#include "data/FamilyInfo.h"

CFamilyInfo* g_pFamilyInfo = nullptr;

CFamilyInfo::CFamilyInfo() {
    g_pFamilyInfo = this;
}

CFamilyInfo::~CFamilyInfo() {
    if (g_pFamilyInfo == this) {
        g_pFamilyInfo = nullptr;
    }
}

void CFamilyInfo::OnNetMessage(CMsg& msg) {
    (void)msg;
}
