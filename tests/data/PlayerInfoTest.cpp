/*
 * Checks the values of a fresh and a reset player record, the filling of empty clothing slots, and
 * deep copies. The tests set fields directly and read them back. In the copy test the sources are
 * destroyed before the copies are read, so a copy that shared a pet pointer would read freed
 * memory.
 */
#include <gtest/gtest.h>

#include <memory>

#include "data/PlayerInfo.h"

namespace {

TEST(PlayerInfo, AResetRecordHasNoItemsNoPoseAndNoPet) {
    CPlayerInfo p;
    EXPECT_EQ(p.pose, 255);
    EXPECT_FALSE(p.HasPose());
    EXPECT_EQ(p.carriedPetId, -1);
    EXPECT_EQ(p.roomNumber, -1);
    EXPECT_EQ(p.familyId, -1);
    EXPECT_EQ(p.shownPet, nullptr);
    for (int i = 0; i < CPlayerInfo::kPartSlots; ++i) {
        EXPECT_EQ(p.partIds[i], kEmptyItem);
        EXPECT_EQ(p.equippedItems[i], kEmptyItem);
    }
    for (const FunctionItem& f : p.functionItems) {
        EXPECT_EQ(f.bagSlot, -1);
        EXPECT_EQ(f.itemId, kEmptyItem);
    }
    EXPECT_EQ(p.openBill, 1);
    EXPECT_EQ(p.roomFlagA, 1);

    p.pose = 3;
    p.pets[1] = new CPetEntry();
    // shownPet now points into the pets array, so Reset has to clear both pointers; clearing the
    // slot alone would leave shownPet on the old entry.
    p.ShowOwnPet(p.pets[1]);
    p.Reset();
    EXPECT_EQ(p.pose, 255);
    EXPECT_EQ(p.pets[1], nullptr);
    EXPECT_EQ(p.shownPet, nullptr);
}

TEST(PlayerInfo, DefaultPartsFillEmptySlotsBySex) {
    struct Case {
        uint8_t sex;
        int32_t first;
    };
    for (const Case& c : {Case{0, 900007}, Case{1, 900001}, Case{2, 900001}}) {
        CPlayerInfo p;
        p.sex = c.sex;
        // Slot 2 has a part but no equipped item, slot 3 the reverse. The fill copies 4242 into
        // equippedItems[2] and leaves 77 alone. Slot i gets first + i, so slot 5 of sex 0 gets
        // 900012.
        p.partIds[2] = 4242;
        p.equippedItems[3] = 77;
        p.FillDefaultParts();
        EXPECT_EQ(p.partIds[0], c.first);
        EXPECT_EQ(p.partIds[5], c.first + 5);
        EXPECT_EQ(p.partIds[2], 4242); // a slot with an item keeps it
        EXPECT_EQ(p.equippedItems[2], 4242);
        EXPECT_EQ(p.equippedItems[3], 77);
        EXPECT_EQ(p.equippedItems[4], c.first + 4);
        EXPECT_EQ(p.partIds[6], kEmptyItem); // slots 6-10 are not touched
    }
}

TEST(PlayerInfo, CopiesOwnTheirPetsAndShowTheSamePet) {
    auto source = std::make_unique<CPlayerInfo>();
    source->pets[0] = new CPetEntry();
    source->pets[0]->petValue = 1000003;
    source->pets[2] = new CPetEntry();
    source->pets[2]->petLevel = 17;
    source->ShowOwnPet(source->pets[2]);

    CPlayerInfo copy(*source);
    auto roomCopySource = std::make_unique<CPlayerInfo>();
    auto delivered = std::make_unique<CPetEntry>();
    delivered->petValue = 1000009;
    delivered->petLevel = 30;
    roomCopySource->SetRoomPet(std::move(delivered));
    CPlayerInfo roomCopy(*roomCopySource);
    source.reset();
    roomCopySource.reset();

    int defaults = 0;
    for (CPetEntry* pet : copy.pets) {
        ASSERT_NE(pet, nullptr);
        // Slot 0 differs by its value and slot 2 by its level, so six defaults mean that the null
        // slots of the source became default entries.
        defaults += pet->petKind == -1 && pet->petValue == 0 && pet->petLevel == 0 ? 1 : 0;
    }
    EXPECT_EQ(defaults, 6);
    EXPECT_EQ(copy.pets[0]->petValue, 1000003);
    EXPECT_EQ(copy.shownPet, copy.pets[2]);
    EXPECT_EQ(copy.shownPet->petLevel, 17);
    ASSERT_NE(roomCopy.shownPet, nullptr);
    EXPECT_EQ(roomCopy.shownPet->petValue, 1000009);
    EXPECT_EQ(roomCopy.shownPet->petLevel, 30);

    CPlayerInfo assigned;
    assigned = roomCopy;
    EXPECT_EQ(assigned.shownPet->petLevel, 30);
    EXPECT_NE(assigned.shownPet, roomCopy.shownPet);
}

} // namespace
