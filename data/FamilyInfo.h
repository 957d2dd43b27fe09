// The local player's family: its record and the member and applicant lists.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/net/Netvio.h"

class CMsgReader;

// One row of the member or applicant list (7509); applicants carry no second number.
struct FamilyMemberRow {
    char name[20] = {};
    uint32_t firstNumber = 0;
    char text[12] = {};
    uint32_t secondNumber = 0;
};

// One family. Copies take every text over its full width and both lists row by row.
struct FamilyRecord {
    static constexpr uint16_t kNoEmblem = 65535;
    static constexpr int32_t kUnranked = -1;

    char name[13] = {};
    char slogan[31] = {};
    char introduction[101] = {};
    char headName[17] = {};
    char creationDate[14] = {}; // wider than the server's 11 bytes: keeps what either keeps
    uint32_t honour = 0;
    uint16_t emblemId = kNoEmblem;
    uint16_t aux = 0; // carried, never shown
    uint16_t memberCount = 0;
    int32_t rank = kUnranked;
    char noticeTitle[40] = {};
    char noticeText[400] = {};
    char noticeTime[256] = {};
    std::vector<FamilyMemberRow> members;
    std::vector<FamilyMemberRow> applicants;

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
    // The family dialog writes the own family's whole 7505 here.
    FamilyRecord& Family() { return m_family; }

    // 7505 after the name: head name through the rank, each text cut to its field.
    static void ReadInfo(CMsgReader& r, FamilyRecord& rec);
    // 7505 after the rank: the notice title, text and time.
    static void ReadNotice(CMsgReader& r, FamilyRecord& rec);

private:
    bool OnFamilyInfo(CMsg& msg);
    bool OnMemberList(CMsg& msg);

    FamilyRecord m_family;
};

extern CFamilyInfo* g_pFamilyInfo;
