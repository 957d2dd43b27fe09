// The compiled-in bone-effect table.
#include <gtest/gtest.h>

#include "system/BoneEftTable.h"

// Checks that building the table sets the global pointer, that its two keys yield four and three
// entries in a fixed order, and that an unknown key yields null.
TEST(BoneEftTable, TwoKeysWithFourAndThreeEntriesAndNoTerminator) {
    {
        CBoneEftTable table;
        EXPECT_EQ(g_pBoneEftTable, &table);
        EXPECT_EQ(table.KeyCount(), 2u);
        const auto* first = table.Find(300000);
        const auto* second = table.Find(300001);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(table.Find(300002), nullptr);
        ASSERT_EQ(first->size(), 4u);
        ASSERT_EQ(second->size(), 3u);
        for (const auto* group : {first, second}) {
            for (const BoneEftEntry& e : *group) {
                // An id of -1 here would be an end marker stored as if it were an entry.
                EXPECT_NE(e.id, -1);
                EXPECT_FALSE(e.bone.empty());
            }
        }
        EXPECT_EQ((*first)[0].bone, "Bip01_R_UpperArm");
        EXPECT_EQ((*first)[0].rotation, D3DXVECTOR3(0, 0, 45));
        EXPECT_EQ((*first)[3].bone, "Bip01_L_Calf");
        const int ids[3] = {12, 11, 10};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ((*second)[static_cast<size_t>(i)].id, ids[i]);
        }
        EXPECT_EQ((*second)[2].bone, "Bip01");
        EXPECT_EQ((*second)[2].scale, D3DXVECTOR3(20, 20, 20));
    }
    // The block has ended, so destroying the table has cleared the global pointer.
    EXPECT_EQ(g_pBoneEftTable, nullptr);
}
