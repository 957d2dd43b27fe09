/*
 * Checks how the user list places, finds, updates and drops player records, and how server
 * messages fill them. The placement tests call AddUser on a bare CUserMgr and read the order back
 * through its iterator. The message tests build a wire message, route it through a DataWorld and
 * then look at the records in its users. Many results hang on the local record: its partner name
 * steers placement, and speakers are used up from it. Records are held by pointer in several
 * tests, because an update must not move them in memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/UserMgr.h"
#include "tests/data/DataWorld.h"
#include "tests/data/WireBuilders.h"

namespace {

// strncpy fills the rest of the copied range with zeros but leaves the last byte as the record's
// constructor set it. By default the user is listed and outside the channel.
CPlayerInfo Rec(const char* name, uint8_t isListed = 1, uint8_t inChannel = 0) {
    CPlayerInfo r;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.isListed = isListed;
    r.inChannel = inChannel;
    return r;
}

// Returns the names in list order as stored, so a comparison also shows whether an update replaced
// the spelling of a name.
std::vector<std::string> Order(CUserMgr& users) {
    std::vector<std::string> names;
    CUserMgr::Iterator it;
    for (CPlayerInfo* p = users.GetFirstUser(&it); p; p = users.GetNextUser(&it)) {
        names.emplace_back(p->name);
    }
    return names;
}

using Names = std::vector<std::string>;

// Where AddUser puts a user: list before, the user, and the list after.
TEST(UserMgr, PlacesUsersByPartnerListingAndReplace) {
    struct Case {
        const char* what;
        Names before;
        const char* partnerOfLocal; // of the first user, made local
        CPlayerInfo rec;
        // False in each row, as the local user is already set: it is the first name of the list
        // before.
        bool makeLocal;
        bool fullReplace;
        Names after;
    };
    // The spelling tells the two updates apart. A full replace with "C" puts "C" at the head,
    // before the local user, while a plain update with "B" leaves the entry in place and still
    // spelled "b".
    const Case cases[] = {
        {"new user at the end", {"me", "b"}, "", Rec("c"), false, false, {"me", "b", "c"}},
        {"partner right after the first",
         {"me", "b", "c"},
         "c",
         Rec("c"),
         false,
         false,
         {"me", "c", "b"}},
        {"partner into an almost empty list", {"me"}, "p", Rec("p"), false, false, {"me", "p"}},
        {"unlisted near the head",
         {"me", "b", "c"},
         "",
         Rec("c", 0),
         false,
         false,
         {"me", "c", "b"}},
        {"unlisted after a partner in the channel",
         {"me", "p", "b"},
         "p",
         Rec("x", 0),
         false,
         false,
         {"me", "p", "x", "b"}},
        {"full replace to the head", {"me", "b", "c"}, "", Rec("C"), false, true, {"C", "me", "b"}},
        {"known user keeps its place",
         {"me", "b", "c"},
         "",
         Rec("B"),
         false,
         false,
         {"me", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserMgr users;
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            // The users start listed and in the channel. The partner row needs the latter: an
            // unlisted user goes behind the partner there, giving me, p, x, b. The record r ends
            // with each pass, so the list must hold its own copy.
            CPlayerInfo r = Rec(c.before[i].c_str(), 1, 1);
            users.AddUser(&r, i == 0, false);
        }
        // Set after the first users are in, so that none of them is moved by the partner rule and
        // the list starts exactly as the row says.
        std::strncpy(users.GetLocalPlayer()->partnerName, c.partnerOfLocal, 16);
        users.AddUser(&c.rec, c.makeLocal, c.fullReplace);
        EXPECT_EQ(Order(users), c.after);
    }
}

// A known user's record moves and is overwritten in place: pointers to it stay good.
TEST(UserMgr, AKnownUsersRecordKeepsItsAddress) {
    CUserMgr users;
    CPlayerInfo me = Rec("me");
    users.AddUser(&me, true, false);
    CPlayerInfo b = Rec("b");
    users.AddUser(&b, false, false);
    // Names are matched without regard to case, so "B" finds the record added as "b".
    CPlayerInfo* held = users.FindUser("B");
    CPlayerInfo update = Rec("b", 0);
    update.level = 30;
    // The full replace moves the record to the head, giving b, me, yet held must still point to
    // it. An update that removed and created the record anew would leave held dangling.
    users.AddUser(&update, false, true);
    EXPECT_EQ(users.FindUser("b"), held);
    EXPECT_EQ(held->level, 30);
    EXPECT_EQ(Order(users), (Names{"b", "me"}));
    // Its own record as the source.
    users.AddUser(held, false, true);
    EXPECT_EQ(users.FindUser("b"), held);
    // Still two users: adding a known name does not create a second entry, even when the source is
    // the list's own record.
    EXPECT_EQ(users.GetUserCount(), 2);
}

// An announced user (a list entry, a room's player) lands where AddUser puts the reset
// record holding the announced values, and a known user takes what it would take of it.
TEST(UserMgr, AnnouncedUsersGoWhereTheirResetRecordsWould) {
    struct Case {
        const char* what;
        const char* name;
        uint8_t isListed;
    };
    const Case cases[] = {
        {"new, listed", "new", 1},      {"new, unlisted", "new", 0},
        {"known, listed", "B", 1},      {"known, unlisted", "b", 0},
        {"the partner, known", "p", 1}, {"the partner, unlisted", "P", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists get the same four users. One then takes a full record and the other the short
        // announced form, and the results are compared field by field.
        CUserMgr byRecord, announced;
        for (CUserMgr* users : {&byRecord, &announced}) {
            for (const char* name : {"me", "b", "p", "c"}) {
                CPlayerInfo r = Rec(name, 1, 1);
                // Level, rank and family start with values of their own, so that for a known user
                // it shows which are overwritten and which are kept. The announced form sets no
                // rank or family, and both ways must treat them alike.
                r.level = 7;
                r.rankPosition = 9;
                r.familyId = 3;
                std::strcpy(r.familyName, "Stars");
                users->AddUser(&r, std::strcmp(name, "me") == 0, false);
            }
            // Set after the four users are in, so p is still in third place when the tested call
            // comes. Only that call can move it up.
            std::strcpy(users->GetLocalPlayer()->partnerName, "p");
        }
        // Fields not set below keep their constructor values. This is the reset record that the
        // announced form stands for.
        CPlayerInfo rec;
        std::strcpy(rec.name, c.name);
        rec.level = 40;
        rec.sex = 1;
        rec.isListed = c.isListed;
        rec.inChannel = 1;
        rec.roomNumber = 12;
        rec.functionItems[1].itemId = 200007;
        rec.mvpCount = 5;
        const CPlayerInfo* a = byRecord.AddUser(&rec, false, false);
        CUserMgr::Announced user;
        user.name = c.name;
        user.level = 40;
        user.sex = 1;
        user.isListed = c.isListed;
        user.inChannel = 1;
        user.roomNumber = 12;
        // Corresponds to functionItems[1].itemId in the record above; the announced form carries
        // this single item.
        user.listedItem = 200007;
        user.mvpCount = 5;
        const CPlayerInfo* b = announced.AddUser(user);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Order(announced), Order(byRecord));
        // The returned pointer must be the entry in the list, not a copy.
        EXPECT_EQ(b, announced.FindUser(c.name));
        EXPECT_STREQ(b->name, a->name);
        EXPECT_EQ(b->level, a->level);
        EXPECT_EQ(b->sex, a->sex);
        EXPECT_EQ(b->isListed, a->isListed);
        EXPECT_EQ(b->inChannel, a->inChannel);
        EXPECT_EQ(b->roomNumber, a->roomNumber);
        EXPECT_EQ(b->functionItems[1].itemId, a->functionItems[1].itemId);
        EXPECT_EQ(b->mvpCount, a->mvpCount);
        EXPECT_EQ(b->rankPosition, a->rankPosition);
        EXPECT_EQ(b->familyId, a->familyId);
        EXPECT_STREQ(b->familyName, a->familyName);
        EXPECT_EQ(b->onlineFlag, a->onlineFlag);
    }
}

TEST(UserMgr, NamesFoldOnlySingleByteLetters) {
    // Two double-byte characters whose trail bytes are 'a' and 'A'.
    const std::string lower = "\x81\x61";
    // In GBK a byte from 0x81 on leads a pair, and the second byte may look like a letter. Folding
    // byte by byte would turn 81 41 into 81 61 and make two different names equal, so the byte
    // after a lead byte must be skipped.
    const std::string upper = "\x81\x41";
    EXPECT_EQ(FoldUserName(("Ab" + upper).c_str()), "ab" + upper);
    CUserMgr users;
    CPlayerInfo r = Rec(lower.c_str());
    users.AddUser(&r, false, false);
    EXPECT_NE(users.FindUser(lower.c_str()), nullptr);
    EXPECT_EQ(users.FindUser(upper.c_str()), nullptr);
    // An unknown name gives null, which differs from the record found for the stored name.
    EXPECT_NE(users.FindUser("X"), users.FindUser(lower.c_str()));
}

TEST(UserMgr, OwnInformationFillsTheLocalRecord) {
    test::DataWorld w;
    // The bag is filled before the message is routed, because the item in equippedItems[3],
    // 123456, is looked up here while the message is handled.
    w.bag.Items().push_back(BagItemRecord{7, 123456, 1, {}, {}, 0, 0, 0});
    wire::OwnInfo o;
    // The family name leads to the request 7504 checked at the end. The next test leaves it out
    // and expects nothing to be sent.
    o.familyName = "Stars";
    wire::Pet second;
    second.uid = 78;
    // Not carried, so the shown pet stays the first one, uid 77, although two pets are read.
    second.carried = 0;
    o.pets.push_back(second);
    CMsg msg = wire::Own2001(o).msg;
    ASSERT_TRUE(w.Route(msg));

    CPlayerInfo* me = w.users.GetLocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(me->name, "Alice");
    EXPECT_EQ(me->coupleLevel, o.coupleLevel);
    EXPECT_EQ(me->level, o.level);
    EXPECT_EQ(me->losses, o.losses);
    EXPECT_EQ(me->goodCount, o.good);
    EXPECT_EQ(me->missCount, o.miss);
    EXPECT_EQ(me->mCoins, o.mCoins);
    EXPECT_EQ(me->itemSlots, o.itemSlots);
    EXPECT_EQ(me->skinTone, o.skinTone);
    EXPECT_EQ(me->functionItems[1].bagSlot, 4);
    EXPECT_EQ(me->functionItems[3].bagSlot, 6);
    EXPECT_EQ(me->functionItems[5].itemId, 0); // pair 5 without a bag slot
    EXPECT_EQ(me->rankPosition, o.rank);
    EXPECT_EQ(me->partIds[1], 5001);
    EXPECT_EQ(me->partIds[5], 5004);
    EXPECT_EQ(me->partIds[0], 900007); // female default face
    // Basic items by sex where the bag slot is -2; the bag fills slot 3.
    EXPECT_EQ(me->equippedItems[1], 2013);
    EXPECT_EQ(me->equippedItems[2], 2014);
    EXPECT_EQ(me->equippedItems[5], 2015);
    EXPECT_EQ(me->equippedItems[3], 123456);
    EXPECT_EQ(me->equippedItems[0], 900007);
    EXPECT_STREQ(me->familyName, "Stars");
    EXPECT_STREQ(me->familyTitle, "elder");
    EXPECT_EQ(me->danGrade, o.danGrade);
    EXPECT_EQ(me->badgeValues[7], 8);
    EXPECT_EQ(me->luck, o.luck);
    EXPECT_EQ(me->carriedPetId, 77);
    EXPECT_EQ(me->petCount, 2);
    ASSERT_NE(me->pets[1], nullptr);
    EXPECT_EQ(me->pets[1]->petUid, 78);
    // shownPet points into the record's own pets, so a change to that pet is seen through both.
    EXPECT_EQ(me->shownPet, me->pets[0]);
    EXPECT_EQ(me->pets[0]->petExtra[2], 3);
    EXPECT_EQ(me->storageSlots[3], 4);
    EXPECT_EQ(me->onlineMinutes, 600);
    // The family is asked for.
    ASSERT_EQ(w.net->sent.size(), 1u);
    EXPECT_EQ(w.net->sent[0].GetID(), 7504);
}

TEST(UserMgr, OwnInformationForAKnownNameUpdatesItInPlace) {
    test::DataWorld w;
    CPlayerInfo& me = w.Local("Me");
    CPlayerInfo bob = Rec("Bob");
    w.users.AddUser(&bob, false, false);
    CPlayerInfo* held = w.users.FindUser("Bob");
    wire::OwnInfo o;
    o.name = "bob";
    o.level = 55;
    CMsg msg = wire::Own2001(o).msg;
    ASSERT_TRUE(w.Route(msg));
    // The message names a user other than the local one, so it updates that user and does not make
    // him local.
    EXPECT_EQ(w.users.GetLocalPlayer(), &me);
    EXPECT_EQ(w.users.FindUser("Bob"), held);
    EXPECT_EQ(held->level, 55);
    EXPECT_TRUE(w.net->sent.empty()); // no family
}

TEST(UserMgr, MoreThanEightPetsAreReadAndTheFirstEightKept) {
    test::DataWorld w;
    wire::OwnInfo o;
    o.pets.assign(10, wire::Pet{});
    for (int i = 0; i < 10; ++i) {
        o.pets[i].uid = 100 + i;
        // The uids run from 100 to 109 and only the last pet is carried. The eighth kept pet is
        // therefore 107, and the carried one falls outside the eight.
        o.pets[i].carried = i == 9 ? 1 : 0;
    }
    // Checked at the end to show that the two surplus pets are still read from the message.
    // Stopping after eight would leave their bytes to be taken for the values that follow.
    o.onlineMinutes = 4321;
    CMsg msg = wire::Own2001(o).msg;
    ASSERT_TRUE(w.Route(msg));
    const CPlayerInfo* me = w.users.GetLocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->petCount, 8);
    EXPECT_EQ(me->pets[7]->petUid, 107);
    EXPECT_EQ(me->shownPet, nullptr); // the carried one was the tenth
    EXPECT_EQ(me->onlineMinutes, 4321);
}

TEST(UserMgr, ListMessagesMarkFriendsAndBlackList) {
    test::DataWorld w;
    w.Local("Me");
    CPlayerInfo known = Rec("Known", 1, 1);
    known.isListed = 1;
    w.users.AddUser(&known, false, false);

    CMsg users =
        wire::UserList2011({{"Known", 20, 0, 0, 5, 200007}, {"Fresh", 3, 1, 1, -1, 7}}).msg;
    ASSERT_TRUE(w.Route(users));
    const CPlayerInfo* k = w.users.FindUser("known");
    EXPECT_EQ(k->level, 20);
    EXPECT_EQ(k->roomNumber, 5);
    EXPECT_EQ(k->functionItems[1].itemId, 200007);
    EXPECT_EQ(k->isListed, 1); // a known user keeps its listing byte
    const CPlayerInfo* f = w.users.FindUser("Fresh");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->inChannel, 1);
    EXPECT_EQ(f->onlineFlag, 1);

    // The steps run in order on one world, and later ones build on earlier ones: Pal becomes a
    // friend in the first, so 2062 must clear that mark as well as set the black list one. Names
    // not yet known, such as Pal, New and Foe, get a record.
    struct Step {
        wire::Built msg;
        const char* name;
        uint8_t isFriend;
        uint8_t isBlacklisted;
    };
    const Step steps[] = {
        {wire::NameList(2032, {"Known", "Pal"}), "Pal", 1, 0},
        {wire::NameList(2032, {"Known"}), "Known", 1, 0},
        {wire::NameResult(2036, "KNOWN"), "Known", 0, 0},
        {wire::NameResult(2034, "New"), "New", 1, 0},
        {wire::NameResult(2062, "Pal"), "Pal", 0, 1},
        {wire::NameResult(2064, "Pal"), "Pal", 0, 0},
        {wire::NameList(2060, {"Foe"}), "Foe", 0, 1},
        {wire::NameResult(2034, "Other", 3), "Foe", 0, 1}, // failed: nothing added
        {wire::NameList(2032, {"Nobody"}, 1), "Foe", 0, 1},
    };
    for (const Step& s : steps) {
        // Routing needs a message it can change, and the step is const, so a copy is sent.
        CMsg m = s.msg.msg;
        EXPECT_TRUE(w.Route(m)) << m.GetID();
        const CPlayerInfo* u = w.users.FindUser(s.name);
        ASSERT_NE(u, nullptr) << s.name;
        EXPECT_EQ(u->isFriend, s.isFriend) << m.GetID() << " " << s.name;
        EXPECT_EQ(u->isBlacklisted, s.isBlacklisted) << m.GetID() << " " << s.name;
    }
    // The two failed steps look at Foe just to have a record to test. What they must not do is
    // shown here: neither name was added.
    EXPECT_EQ(w.users.FindUser("Other"), nullptr);
    EXPECT_EQ(w.users.FindUser("Nobody"), nullptr);
    // Message 11011 is accepted, as Route returns true, but it leaves the number of users
    // unchanged.
    CMsg ignored = wire::Words(11011, {1, 2}).msg;
    const int before = w.users.GetUserCount();
    EXPECT_TRUE(w.Route(ignored));
    EXPECT_EQ(w.users.GetUserCount(), before);
}

TEST(UserMgr, ConsumeSpeakerUsesUpSpeakersAndHorns) {
    struct Case {
        int32_t speaker;
        int32_t horn;
        int32_t count; // of each
        bool speakerLeft;
        bool hornLeft;
        int32_t smallLeft;
        int32_t bigLeft;
    };
    // Speaker 100000 is paid from smallSpeakerCount: from 2 to 1 it stays equipped, from 1 to 0
    // its place is emptied. In the first row that count stays 1 and itemCounts[0] falls to 0
    // instead. In the last row the horn place is empty from the start.
    const Case cases[] = {
        {100140, 100070, 1, false, false, 1, 0},
        {100000, 100891, 2, true, true, 1, 2},
        {100000, kEmptyItem, 1, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        CUserMgr users;
        // Called before a user exists, so it must return without touching a local record.
        users.ConsumeSpeaker(); // no local record: nothing
        CPlayerInfo r = Rec("me");
        users.AddUser(&r, true, true);
        CPlayerInfo& me = *users.GetLocalPlayer();
        me.functionItems[3] = {5, c.speaker};
        me.functionItems[2] = {6, c.horn};
        me.smallSpeakerCount = c.count;
        // Each count gets the same stock, so the row's count holds whichever entry an item draws
        // on.
        for (int32_t& n : me.itemCounts) {
            n = c.count;
        }
        users.ConsumeSpeaker();
        EXPECT_EQ(me.functionItems[3].itemId != kEmptyItem, c.speakerLeft) << c.speaker;
        EXPECT_EQ(me.functionItems[2].itemId != kEmptyItem, c.hornLeft) << c.horn;
        EXPECT_EQ(me.smallSpeakerCount, c.smallLeft) << c.speaker;
        EXPECT_EQ(me.itemCounts[0], c.bigLeft) << c.speaker;
        // A used-up speaker must also lose its bag slot, or the place would still refer to a bag
        // item that is gone.
        if (!c.speakerLeft) {
            EXPECT_EQ(me.functionItems[3].bagSlot, -1);
        }
    }
}

TEST(UserMgr, RemovingAUserEmptiesItsRoomPlace) {
    test::DataWorld w;
    CPlayerInfo& me = w.Local("Me");
    CPlayerInfo b = Rec("b");
    w.users.AddUser(&b, false, false);
    w.room.places[0] = &me;
    // The room holds plain pointers to the list's records, so removing a user has to reach into
    // the room as well; otherwise place 7 would keep pointing to a removed record.
    w.room.places[7] = w.users.FindUser("b");
    w.room.placeStates[7] = 1;
    w.users.RemoveUser("B");
    EXPECT_EQ(w.room.places[7], nullptr);
    // The state goes back to 0 together with the pointer, so the place does not count as taken
    // with nobody in it.
    EXPECT_EQ(w.room.placeStates[7], 0);
    // Clear has to do the same for the users still there, the local one in place 0 included, and
    // also forget the local player.
    w.users.Clear();
    EXPECT_EQ(w.room.places[0], nullptr);
    EXPECT_EQ(w.users.GetLocalPlayer(), nullptr);
}

} // namespace
