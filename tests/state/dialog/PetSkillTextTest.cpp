// The pet skill text: each family at the band edges, and the kinds and levels without one.
#include <gtest/gtest.h>

#include "data/PlayerInfo.h"
#include "platform/text/Gbk.h"
#include "state/dialog/PetSkillText.h"

namespace {

TEST(PetSkillText, FamiliesByKindAndBandsByLevel) {
    struct Case {
        int32_t kind;
        int level;
        const char* text;
    };
    // Kinds go in pairs or threes to a family, and levels in bands of five. For experience the
    // figure is 5 + 2 * (level / 5): level 49 gives 5 + 18 = 23 and level 50 gives 25. Levels
    // below 0 or above 50 and kinds outside 1000000 to 1000009 have no text.
    const Case cases[] = {
        {1000000, 0, "增加5%经验获取"},
        {1000001, 4, "增加5%经验获取"},
        {1000000, 5, "增加7%经验获取"},
        {1000000, 49, "增加23%经验获取"},
        {1000000, 50, "增加25%经验获取"},
        {1000000, 51, ""},
        {1000002, 0, "Showtime蓄力所需notes减少5%"},
        {1000008, 34, "Showtime蓄力所需notes减少12%"},
        {1000008, 50, "Showtime蓄力所需notes减少20%"},
        {1000003, 5, "7%概率将Bad或Miss替换成Perfect。"},
        {1000009, 50, "25%概率将Bad或Miss替换成Perfect。"},
        {1000004, 4, "5%机率抵挡道具攻击"},
        {1000005, 49, "23%机率抵挡道具攻击"},
        {1000006, 0, "购物时享受99折。"},
        {1000007, 45, "购物时享受9折。"},
        {1000007, 50, "购物时享受88折。"},
        {1000006, 51, ""},
        {999999, 10, ""},
        {1000010, 10, ""},
        {-1, 0, ""},
        {1000000, -1, ""},
    };
    for (const Case& c : cases) {
        // The function returns GBK, while the table is written in UTF-8.
        EXPECT_EQ(plat::GbkToUtf8(GetPetSkillText(c.kind, c.level)), c.text)
            << c.kind << " level " << c.level;
    }
    // The overload takes kind and level from the entry; level 10 gives 5 + 2 * 2 = 9.
    CPetEntry pet;
    pet.petKind = 1000004;
    pet.petLevel = 10;
    EXPECT_EQ(GetPetSkillText(pet), plat::Utf8ToGbk("9%机率抵挡道具攻击"));
}

} // namespace
