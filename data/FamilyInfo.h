// The local player's family: its record and the member and applicant lists.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/net/Netvio.h"

struct FamilyRow {
    char name[20] = {};
    uint32_t valueA = 0;
    char text[12] = {};
    uint32_t valueB = 0;
};

struct FamilyRecord {
    char familyName[13] = {};
    char textA[31] = {};
    char textB[101] = {};
    char leaderName[17] = {};
    char textC[14] = {};
    uint32_t valueA = 0;
    uint16_t valueB = 0xFFFF;
    uint16_t valueC = 0;
    uint16_t valueD = 0;
    uint32_t valueE = 0xFFFFFFFF;
    std::vector<FamilyRow> members;
    std::vector<FamilyRow> applicants;

    void Reset() { *this = FamilyRecord{}; }
};

class CFamilyInfo {
public:
    CFamilyInfo();
    ~CFamilyInfo();
    CFamilyInfo(const CFamilyInfo&) = delete;
    CFamilyInfo& operator=(const CFamilyInfo&) = delete;

    // 7505 and 7509 (others, 7507 among them, are ignored); false when dropped.
    bool OnNetMessage(CMsg& msg);
    void Clear() { m_family.Reset(); }

    const FamilyRecord& Family() const { return m_family; }

private:
    bool OnFamilyInfo(CMsg& msg);
    bool OnMemberList(CMsg& msg);

    FamilyRecord m_family;
};

extern CFamilyInfo* g_pFamilyInfo;
