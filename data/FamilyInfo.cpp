/*
 * Keeps the local player's family record up to date from two server messages. Both handlers read
 * everything into local copies first and touch m_family only once the reader reports no fault, so
 * a dropped message leaves the record as it was. An accepted 7505 for the player's own family also
 * sends request 7508.
 */
#include "data/FamilyInfo.h"

#include <cstring>
#include <string>

#include "data/MsgReader.h"
#include "data/UserMgr.h"
#include "system/Gbk936.h"
#include "system/Kernel.h"

CFamilyInfo* g_pFamilyInfo = nullptr;

namespace {

constexpr const char* kFamilyInfoWho = "CFamilyInfo::OnNetMessage";
constexpr uint8_t kListMembers = 1;
constexpr uint8_t kListApplicants = 0;

} // namespace

CFamilyInfo::CFamilyInfo() {
    g_pFamilyInfo = this;
}

CFamilyInfo::~CFamilyInfo() {
    if (g_pFamilyInfo == this) {
        g_pFamilyInfo = nullptr;
    }
}

bool CFamilyInfo::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 7505:
        return OnFamilyInfo(msg);
    case 7509:
        return OnMemberList(msg);
    default:
        return true;
    }
}

bool CFamilyInfo::OnFamilyInfo(CMsg& msg) {
    CMsgReader r(msg);
    if (r.Get<int32_t>() != 0) {
        return true;
    }
    const std::string name = r.String();
    // Starts from the current record because 7505 is read here only up to the rank: the creation
    // date, the notice and both lists must survive the move back into m_family.
    FamilyRecord read = m_family;
    std::memset(read.name, 0, sizeof read.name);
    MbsCopy(read.name, sizeof read.name, name.c_str());
    ReadInfo(r, read);
    if (!r.Ok()) {
        return r.Drop(kFamilyInfoWho);
    }
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    // Compares the full name from the message, not the copy cut to fit the record.
    if (!me || name != me->familyName) {
        return true; // another family's information
    }
    m_family = std::move(read);
    if (INetHandler* net = g_pKernel ? g_pKernel->GetNetHandler() : nullptr) {
        CMsg request;
        request.ID(7508);
        net->SendMsg(request, 1, 0);
    }
    return true;
}

// The reads follow the wire order, so reordering them would shift every later field.
void CFamilyInfo::ReadInfo(CMsgReader& r, FamilyRecord& rec) {
    r.Text(rec.headName).Text(rec.slogan).Text(rec.introduction);
    r >> rec.honour >> rec.emblemId >> rec.aux >> rec.memberCount >> rec.rank;
}

void CFamilyInfo::ReadNotice(CMsgReader& r, FamilyRecord& rec) {
    r.Text(rec.noticeTitle).Text(rec.noticeText).Text(rec.noticeTime);
}

bool CFamilyInfo::OnMemberList(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t kind = r.Get<uint8_t>();
    if (kind != kListMembers && kind != kListApplicants) {
        return true;
    }
    const bool members = kind == kListMembers;
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t clear = r.Get<uint8_t>();
    // Smallest row: an empty text takes 1 byte and a number 4, so a member needs 10 bytes and an
    // applicant 6. A count of 5 members with 49 bytes left is a fault, and the loop below then
    // never runs.
    r.Count(count, members ? 1 + 4 + 1 + 4 : 1 + 4 + 1);
    std::vector<FamilyMemberRow> rows;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        FamilyMemberRow row;
        r.Text(row.name);
        r >> row.firstNumber;
        r.Text(row.text);
        if (members) {
            r >> row.secondNumber;
        }
        rows.push_back(row);
    }
    if (!r.Ok()) {
        return r.Drop(kFamilyInfoWho);
    }
    std::vector<FamilyMemberRow>& list = members ? m_family.members : m_family.applicants;
    // A non-zero clear byte starts the list afresh and zero appends, so a list can arrive in
    // several messages. Clearing waits until all rows have been read.
    if (clear != 0) {
        list.clear();
    }
    list.insert(list.end(), rows.begin(), rows.end());
    return true;
}
