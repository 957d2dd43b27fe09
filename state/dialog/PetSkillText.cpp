/*
 * Builds the one-line skill text of a pet. The kind picks a family from a table, the level picks
 * one of that family's eleven values, and the filled UTF-8 format is converted to GBK as the last
 * step.
 */
#include "state/dialog/PetSkillText.h"

#include <cstdio>

#include "data/PlayerInfo.h"
#include "platform/text/Gbk.h"

namespace {

struct SkillFamily {
    const char* format; // UTF-8, one %d for the band's value
    int values[11];
};

constexpr SkillFamily kSkillExperience{"增加%d%%经验获取", {5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}};
constexpr SkillFamily kSkillShowtime{"Showtime蓄力所需notes减少%d%%",
                                     {5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20}};
constexpr SkillFamily kSkillPerfect{"%d%%概率将Bad或Miss替换成Perfect。",
                                    {5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}};
constexpr SkillFamily kSkillDefence{"%d%%机率抵挡道具攻击", {5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25}};
// Band 9 is 9 (nine tenths) as the game has it, between 91 and 88.
constexpr SkillFamily kSkillDiscount{"购物时享受%d折。", {99, 98, 97, 96, 95, 94, 93, 92, 91, 9, 88}};

// By kind - 1000000.
constexpr const SkillFamily* kSkillByKind[] = {
    &kSkillExperience, &kSkillExperience, &kSkillShowtime, &kSkillPerfect, &kSkillDefence,
    &kSkillDefence,    &kSkillDiscount,   &kSkillDiscount, &kSkillShowtime, &kSkillPerfect,
};

} // namespace

std::string GetPetSkillText(int32_t petKind, int level) {
    const int64_t slot = int64_t{petKind} - 1000000;
    // Both table indexes are checked here, before either is used. Level 50 is the highest allowed
    // because 50 / 5 = 10 is the last entry of values.
    if (slot < 0 || slot >= static_cast<int64_t>(std::size(kSkillByKind)) || level < 0 || level > 50) {
        return {};
    }
    const SkillFamily& family = *kSkillByKind[slot];
    char text[96];
    // Kind 1000002 at level 27 takes the Showtime family and values[27 / 5] = values[5], which is
    // 10.
    std::snprintf(text, sizeof text, family.format, family.values[level / 5]);
    return plat::Utf8ToGbk(text);
}

std::string GetPetSkillText(const CPetEntry& pet) {
    return GetPetSkillText(pet.petKind, pet.petLevel);
}
