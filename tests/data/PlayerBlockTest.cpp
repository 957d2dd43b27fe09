// The player block of 2038: fields in their places, the details only when they are on
// the wire, pets beyond eight read and dropped, and a cut block always a fault.
#include <gtest/gtest.h>

#include "data/MsgReader.h"
#include "data/PlayerBlock.h"
#include "data/UserMgr.h"
#include "tests/data/WireBuilders.h"

namespace {

bool Read(CMsg msg, CPlayerInfo& out) {
    CMsgReader r(msg);
    // The message has a 4-byte number in front of the player block, which must be taken off before
    // ReadPlayerBlock starts.
    r.Get<int32_t>();
    ReadPlayerBlock(r, out);
    return r.Ok();
}

TEST(PlayerBlock, FieldsLandInTheRecord) {
    wire::Profile p;
    p.partner = "Mira";
    p.coupleKind = 7;
    p.background = 200001;
    p.medals = 0x2001;
    p.puzzles[7] = 0xfff;
    // With the other results added, the sum of games would pass the largest int32_t; it must stop
    // there and not turn negative.
    p.wins = INT32_MAX;
    p.pets = {wire::Pet{}};
    p.pets[0].items[0] = 1040001;
    CPlayerInfo t;
    ASSERT_TRUE(Read(wire::Profile2038(p).msg, t));
    EXPECT_STREQ(t.name, "Kai");
    EXPECT_STREQ(t.partnerName, "Mira");
    EXPECT_EQ(t.coupleLevel, 7);
    EXPECT_EQ(t.level, 12);
    EXPECT_EQ(t.charm, 30);
    EXPECT_EQ(t.isListed, 0);
    EXPECT_EQ(t.gamesPlayed, INT32_MAX); // no wrap
    EXPECT_EQ(t.coolCount, 30);
    EXPECT_EQ(t.missCount, 10);
    EXPECT_EQ(t.functionItems[0].itemId, 200001);
    EXPECT_EQ(t.danPoints, 500);
    EXPECT_EQ(t.danGrade, 2);
    // The field is signed, so the bits are compared as unsigned.
    EXPECT_EQ(static_cast<uint16_t>(t.profileShort), 0x2001);
    EXPECT_EQ(t.partIds[5], 5004);
    EXPECT_EQ(t.partIds[0], 900001); // the default parts filled in
    EXPECT_STREQ(t.familyName, "Stars");
    EXPECT_STREQ(t.familyTitle, "note");
    EXPECT_EQ(t.openInvite, 1);
    EXPECT_EQ(t.age, 20);
    EXPECT_STREQ(t.constellation, "Leo");
    EXPECT_EQ(t.yPoints, 8);
    EXPECT_EQ(t.badgeValues[7], 0xfff);
    EXPECT_EQ(t.companionHours, 90);
    EXPECT_EQ(t.luck, 42);
    ASSERT_EQ(t.petCount, 1);
    ASSERT_EQ(t.shownPet, t.pets[0]);
    EXPECT_EQ(t.pets[0]->petValue, 1000003);
    EXPECT_EQ(t.pets[0]->petKind, 1000003) << "the type";
    EXPECT_EQ(t.pets[0]->petUid, 77) << "the pet id";
    EXPECT_EQ(t.pets[0]->petItems[0], 1040001);
    EXPECT_EQ(t.pets[0]->petItems[2], 13);
}

TEST(PlayerBlock, ClosedDetailsAreAbsentUnlessTheBlockIsTheLocalPlayers) {
    // Read is not handed this manager, yet its local player decides whether the details are read,
    // so it has to live through both calls.
    CUserMgr users;
    CPlayerInfo me;
    std::snprintf(me.name, sizeof me.name, "Mira");
    users.AddUser(&me, true, true);
    wire::Profile p;
    p.openDetails = 0;
    // The details are not on the wire at all. A reader that took them anyway would read age and
    // city from the bytes of later fields, and the 31 and 999 would not come out right.
    p.details = false;
    p.further = 31;
    p.luck = 999;
    CPlayerInfo t;
    ASSERT_TRUE(Read(wire::Profile2038(p).msg, t));
    EXPECT_EQ(t.age, 0);
    EXPECT_STREQ(t.city, "");
    EXPECT_EQ(t.yPoints, 31);
    EXPECT_EQ(t.luck, 999);
    // openDetails is still 0; only the name now matches the local player, and that alone makes the
    // reader expect the details.
    p.name = "Mira";
    p.details = true;
    CPlayerInfo own;
    ASSERT_TRUE(Read(wire::Profile2038(p).msg, own));
    EXPECT_STREQ(own.city, "Town");
    EXPECT_EQ(own.yPoints, 31);
}

TEST(PlayerBlock, NoFamilyEmptiesTheNameAndNinePetsKeepEight) {
    wire::Profile p;
    p.inFamily = 0;
    // The ninth pet finds no room in the record, but its bytes must still be read, or the fields
    // behind it would shift.
    p.pets.assign(9, wire::Pet{});
    p.pets[8].name = "Ninth";
    p.further = 0;
    CPlayerInfo t;
    ASSERT_TRUE(Read(wire::Profile2038(p).msg, t));
    EXPECT_STREQ(t.familyName, "");
    EXPECT_EQ(t.familyId, -1);
    EXPECT_EQ(t.petCount, 8);
    EXPECT_NE(t.pets[7], nullptr);
}

TEST(PlayerBlock, EveryCutIsAFaultAndLongTextsAreCut) {
    wire::Profile p;
    p.pets = {wire::Pet{}};
    p.name = std::string(40, 'n');
    p.city = std::string(20, 'c');
    const CMsg whole = wire::Profile2038(p).msg;
    // Starts at 4 because the number in front of the block takes the first four bytes; from there
    // each cut falls inside the block.
    for (std::size_t n = 4; n < whole.Body().size(); ++n) {
        CPlayerInfo t;
        EXPECT_FALSE(Read(wire::Cut(whole, n), t)) << n;
    }
    CPlayerInfo t;
    ASSERT_TRUE(Read(whole, t));
    EXPECT_EQ(std::strlen(t.name), 32u);
    EXPECT_EQ(std::strlen(t.city), 12u);
    // The name lost 8 characters and the city 8, but the reader stepped over the full texts, so
    // the level behind the name is still 12.
    EXPECT_EQ(t.level, 12);
}

} // namespace
