#include "data/PlayerBlock.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "data/MsgReader.h"
#include "data/UserMgr.h"

namespace {

// Smallest wire size of one pet of the block (empty texts).
constexpr std::size_t kBlockPetMinBytes = 4 + 1 + 4 + 4 + 1 + 1 + 1 + 4 + 2 + 2 + 2 + 12 + 1;
// The text fields' sizes on the wire.
constexpr std::size_t kFamilyTextBytes = 260;
// A family value meaning no family.
constexpr int16_t kNoFamilyValue = -1;

bool IsLocalName(const char* name) {
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    return me != nullptr && std::strcmp(me->name, name) == 0;
}

} // namespace

void ReadPlayerBlock(CMsgReader& r, CPlayerInfo& t) {
    r.Text(t.name);
    r >> t.sex;
    r.Text(t.partnerName);
    r >> t.coupleLevel;
    t.coupleLevelIn = t.coupleLevel;
    r >> t.level >> t.experience >> t.gCoins >> t.mCoins >> t.charm >> t.mvpCount >> t.isListed;
    r >> t.wins >> t.draws >> t.losses;
    const int64_t games = int64_t{t.wins} + t.draws + t.losses;
    t.gamesPlayed = static_cast<int32_t>(games > INT32_MAX   ? INT32_MAX
                                         : games < INT32_MIN ? INT32_MIN
                                                             : games);
    // The judged counts in the places 2001 gives them.
    r >> t.perfectCount >> t.coolCount >> t.goodCount >> t.missCount;
    r >> t.bodySize >> t.skinTone >> t.functionItems[0].itemId;
    r >> t.danPoints >> t.danGrade >> t.weeklyScore >> t.profileShort;
    for (int slot : PlayerValues::kBasicPartSlots) {
        r >> t.partIds[slot];
    }
    for (int32_t& item : t.equippedItems) {
        r >> item;
    }
    r.Text(t.familyName, kFamilyTextBytes);
    r >> t.familyId >> t.familyByte >> t.familyContribution >> t.familyPost;
    if (t.familyPost == 0) {
        t.familyName[0] = '\0';
        t.familyId = kNoFamilyValue;
    }
    r.Text(t.familyTitle, kFamilyTextBytes);
    r >> t.openBill >> t.openInvite >> t.openInfo;
    if (t.openInfo != 0 || IsLocalName(t.name)) {
        r >> t.age;
        r.Text(t.city);
        r.Text(t.qqText);
        r.Text(t.constellation);
    } else {
        t.age = 0;
        t.city[0] = t.qqText[0] = t.constellation[0] = '\0';
    }
    r >> t.yPoints;
    for (uint16_t& mask : t.badgeValues) {
        r >> mask;
    }
    r >> t.companionHours >> t.luck >> t.reservedValuesF[0];
    const uint8_t petCount = r.Get<uint8_t>();
    r.Count(petCount, kBlockPetMinBytes);
    t.ShowOwnPet(nullptr);
    for (int i = 0; i < petCount && r.Ok(); ++i) {
        auto pet = std::make_unique<CPetEntry>();
        int32_t type = 0;
        int32_t further = 0; // the server's; nothing here reads it
        r >> pet->petUid;
        r.Text(pet->petName);
        r >> type >> further;
        // The type names the animal (its skill) and is the preview's object id, as in the
        // pet list.
        pet->petKind = pet->petValue = type;
        r.Text(pet->petExpiry);
        r >> pet->carried >> pet->petLevel >> pet->petExp >> pet->fullness >> pet->mood >>
            pet->actionPoints >> pet->petItems[2] >> pet->petItems[1] >> pet->petItems[0] >>
            pet->petState;
        if (i >= CPlayerInfo::kPetSlots) {
            continue; // read to stay in step, not kept
        }
        delete t.pets[i];
        t.pets[i] = pet.release();
        if (t.pets[i]->carried == 1) {
            t.ShowOwnPet(t.pets[i]);
        }
    }
    t.petCount = petCount < CPlayerInfo::kPetSlots ? petCount : CPlayerInfo::kPetSlots;
    t.FillDefaultParts();
}
