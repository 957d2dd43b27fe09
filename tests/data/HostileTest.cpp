// Every message the models handle, cut at every length and broken in every way the
// builders know: the models stay as they were, one warning is logged, and the state does
// not see the message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/data/DataWorld.h"
#include "tests/data/WireBuilders.h"

namespace {

// Copies the raw bytes of v, so a pointer goes in as its address and not as what it points to.
// Texts have to be appended by their own calls, since the bytes of a std::string object are not
// its characters.
template <class T> void Put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Everything the models hold, as bytes (records by address and content).
std::string Snapshot(test::DataWorld& w) {
    std::string s;
    CUserMgr::Iterator it;
    // Address and values both go in, so a record that was removed and made again with equal
    // content still tends to show as a change.
    for (CPlayerInfo* p = w.users.GetFirstUser(&it); p; p = w.users.GetNextUser(&it)) {
        Put(s, p);
        // The cast narrows the copy to the PlayerValues part; the pets hang on pointers and are
        // followed one by one below.
        Put(s, static_cast<const PlayerValues&>(*p));
        for (const CPetEntry* pet : p->pets) {
            if (pet) {
                Put(s, *pet);
            }
        }
        Put(s, p->shownPet);
        if (p->shownPet) {
            Put(s, *p->shownPet);
        }
    }
    Put(s, w.users.GetLocalPlayer());
    const CRoomMgr& r = w.room;
    Put(s, r.roomNumber);
    Put(s, r.ownPlace);
    Put(s, r.ownTeam);
    // The whole array is taken, so a write behind the terminator shows as well.
    s.append(r.roomName, sizeof r.roomName);
    for (uint32_t v : {r.songId, r.sceneId, r.optionWord, r.savedSongId, r.roomValues3037[0],
                       r.roomValues3037[1], r.roomValues3037[2]}) {
        Put(s, v);
    }
    for (uint8_t v :
         {r.sceneByte, r.songLevel, r.roomKind, r.headerByte, r.masterPlace, r.roomStateByte,
          r.pushByte, r.mode, r.subMode, r.showTime, r.levelFilter, r.savedLevel, r.savedFilter,
          r.savedFilterMode1, r.optionBit, r.gameStarted}) {
        Put(s, v);
    }
    // The places are pointers to users, and what they point to is already in the walk above.
    Put(s, r.places);
    Put(s, r.placeStates);
    s += r.roomChatText;
    for (const BagItemRecord& item : w.bag.Items()) {
        Put(s, item);
    }
    const FamilyRecord& f = w.family.Family();
    s.append(f.name, sizeof f.name);
    s.append(f.headName, sizeof f.headName);
    for (const auto* rows : {&f.members, &f.applicants}) {
        // The row count goes first, so a row that moved from the members to the applicants changes
        // the bytes even though the rows read the same.
        Put(s, rows->size());
        for (const FamilyMemberRow& row : *rows) {
            Put(s, row);
        }
    }
    Put(s, f.rank);
    Put(s, w.notices.GetCount());
    // The servers are taken by their channel counts. The 1003 case shows up here because its
    // channel 2 fills an empty server up to three entries.
    Put(s, w.servers.GetServerCount());
    for (int i = 0; i < w.servers.GetServerCount(); ++i) {
        Put(s, w.servers.GetChannelCount(i));
    }
    // The length in front keeps neighbouring texts apart: without it "ab" then "c" would give the
    // same bytes as "a" then "bc".
    Put(s, w.board.Text().size());
    s += w.board.Text();
    Put(s, w.banner.Text().size());
    s += w.banner.Text();
    return s;
}

// A world with something in every model, so a handler that applied anything shows.
void Populate(test::DataWorld& w) {
    CPlayerInfo& me = w.Local("Me");
    // Family information is stored only when it names the local player's family, so the 7505 case
    // for "Stars" needs this name.
    std::strcpy(me.familyName, "Stars");
    CPlayerInfo a;
    std::strcpy(a.name, "A");
    // The cases 2036 and 2064 name A, and with both marks set they meet a record that has
    // something to lose.
    a.isFriend = a.isBlacklisted = 1;
    w.users.AddUser(&a, false, false);
    w.room.places[0] = &me;
    // The place must point at the record the user manager holds; the local variable a is gone when
    // this function returns.
    w.room.places[1] = w.users.FindUser("A");
    // Place 0 is the local player and place 1 is A, which the cases for 3007, 3009, 3022, 3032,
    // 4005 and 4009 act on. Places 2 and 3 stay free for the players that 3003, 3014 and 3004
    // bring.
    w.room.placeStates[0] = w.room.placeStates[1] = 1;
    w.room.ownPlace = 0;
    w.room.sceneId = 3;
    w.bag.Items().push_back(BagItemRecord{1, 2, 3, {}, {}, 4, 5, 6});
}

// A valid message with a label for failures. Beside the message, msg carries the body offsets of
// its counts and of its places, which the tests below overwrite one at a time.
struct Case {
    const char* what;
    wire::Built msg;
    bool entries = false; // a list: a bad name or place drops only its entry
};

// Each message must change something that Snapshot records in a world from Populate, or
// EveryWholeMessageApplies fails. A message added here is picked up by the cut, count and place
// tests without further code.
std::vector<Case> Cases() {
    wire::RoomPlayer p;
    p.name = "Zed";
    p.pet = 9;
    wire::Header h;
    return {
        {"2001", wire::Own2001({})},
        {"2011", wire::UserList2011({{"Ann"}, {"Bo"}}), true},
        {"2032", wire::NameList(2032, {"Ann"}), true},
        {"2060", wire::NameList(2060, {"Ann"}), true},
        {"2034", wire::NameResult(2034, "Ann")},
        {"2036", wire::NameResult(2036, "A")},
        {"2062", wire::NameResult(2062, "Ann")},
        {"2064", wire::NameResult(2064, "A")},
        {"2005", wire::CreateRoom2005(h)},
        {"3001", wire::Text(3001, "renamed")},
        {"3003", wire::RoomList(3003, h, wire::Places({{2, p}})), true},
        {"3014", wire::RoomList(3014, h, wire::Places({{2, p}})), true},
        {"3004", wire::PlayerIn3004(0, 3, p)},
        {"3006", wire::Words(3006, {0})},
        {"3007", wire::PlaceBytes(3007, 1, {0, 0})},
        {"3009", wire::PlaceBytes(3009, 1, {3})},
        {"3022", wire::Move3022(1, 4, 0)},
        {"3026", wire::Words(3026, {5})},
        {"3032", wire::PetChange3032(1, 9)},
        {"3037", wire::Words(3037, {1, 2, 3})},
        {"4001", wire::Bytes(4001, {1, 2, 3, 4, 1, 0, 2})},
        {"4003", wire::Bytes(4003, {9, 0, 0, 0, 1})},
        {"4005", wire::PlaceBytes(4005, 1, {2})},
        {"4007", wire::Bytes(4007, {1, 3, 0, 0})},
        {"4009", wire::PlaceBytes(4009, 1, {1})},
        {"7522", wire::Bytes(7522, {7})},
        {"7001", wire::Bag7001({wire::BagItem{}, wire::BagItem{}})},
        {"7505", wire::Family7505("Stars")},
        {"7509 members", wire::Members7509(1, 1, {{"m"}})},
        {"7509 applicants", wire::Members7509(0, 1, {{"m"}})},
        {"2047", wire::Notice2047("Ann")},
        {"1003", wire::Channels1003({{1, 2}})},
        // Cut at its last byte, a text loses its terminator.
        {"2016", wire::Text(2016, "news")},
        {"2055", wire::Banner2055(2, "Ann", "Bo", "hi")},
    };
}

// Routes msg into a populated world: the models must not change, one warning, no state.
void ExpectDropped(const std::string& what, const CMsg& msg) {
    // A new world for each message, so nothing an earlier one did can hide or cause a change.
    test::DataWorld w;
    Populate(w);
    const std::string before = Snapshot(w);
    // The log is shared by the whole test program, so only the difference from this number means
    // anything.
    const uint32_t warnings = w.Warnings();
    // Route takes a message it may alter, and it clears a 1003, so it gets a copy.
    CMsg copy = msg;
    EXPECT_FALSE(w.Route(copy)) << what;
    // Exactly one: a silent drop fails, and so does a handler that warns and then reads on into a
    // second warning.
    EXPECT_EQ(w.Warnings(), warnings + 1) << what;
    // Compared inside EXPECT_TRUE, so a failure prints the label and not two long runs of raw
    // bytes.
    EXPECT_TRUE(Snapshot(w) == before) << what;
}

// The control for the tests below: a cut message being dropped proves something only if the whole
// one is accepted without a warning and leaves a visible change.
TEST(Hostile, EveryWholeMessageApplies) {
    for (const Case& c : Cases()) {
        test::DataWorld w;
        Populate(w);
        const std::string before = Snapshot(w);
        const uint32_t warnings = w.Warnings();
        CMsg copy = c.msg.msg;
        EXPECT_TRUE(w.Route(copy)) << c.what;
        EXPECT_EQ(w.Warnings(), warnings) << c.what;
        EXPECT_FALSE(Snapshot(w) == before) << c.what;
    }
}

TEST(Hostile, MessagesCutAtEveryLengthAreDropped) {
    for (const Case& c : Cases()) {
        const CMsg& whole = c.msg.msg;
        // Starts with an empty body and stops one byte short of the whole. Lists get no leniency
        // here: if the second name of a 2011 is cut, the first must not be applied either.
        for (std::size_t n = 0; n < whole.Body().size(); ++n) {
            ExpectDropped(std::string(c.what) + " cut at " + std::to_string(n),
                          wire::Cut(whole, n));
        }
    }
}

TEST(Hostile, CountsTheBodyCannotHoldAreDropped) {
    for (const Case& c : Cases()) {
        for (std::size_t at : c.msg.counts) {
            uint32_t count = 0;
            // Copied out with memcpy because the offset need not be aligned for a uint32_t.
            std::memcpy(&count, c.msg.msg.Body().data() + at, 4);
            // One more than the body holds catches a check that is off by one. The large values
            // catch arithmetic that wraps: 0x10000000 entries of 16 bytes come to 0 in 32 bits and
            // would seem to fit.
            for (uint32_t bad : {count + 1, 0x10000000u, 0xFFFFFFFFu}) {
                ExpectDropped(std::string(c.what) + " count " + std::to_string(bad),
                              wire::Patch32(c.msg.msg, at, bad));
            }
        }
    }
}

TEST(Hostile, PlacesOutOfRangeDropTheMessageOrTheirEntry) {
    for (const Case& c : Cases()) {
        for (std::size_t at : c.msg.places) {
            // Places run from 0 to 15, so 16 is the first bad value and 255 the largest a byte can
            // hold.
            for (uint8_t bad : {uint8_t{16}, uint8_t{255}}) {
                const std::string what = std::string(c.what) + " place " + std::to_string(bad);
                CMsg broken = wire::Patch8(c.msg.msg, at, bad);
                if (!c.entries) {
                    ExpectDropped(what, broken);
                    continue;
                }
                // In a list the bad place costs only its entry: one warning is logged and the
                // state still sees the message.
                test::DataWorld w;
                Populate(w);
                const uint32_t warnings = w.Warnings();
                EXPECT_TRUE(w.Route(broken)) << what;
                EXPECT_EQ(w.Warnings(), warnings + 1) << what;
            }
        }
    }
}

// Names that are empty or too long to key a user without cutting.
TEST(Hostile, BadKeyNamesDropTheirEntry) {
    // The limit is 32 bytes, so 33 is the shortest name that is too long.
    for (const std::string& bad : {std::string(), std::string(40, 'n'), std::string(33, 'n')}) {
        wire::OwnInfo own;
        own.name = bad;
        wire::RoomPlayer p;
        p.name = bad;
        // These messages are about one user, so without a usable name nothing is left to apply and
        // the whole message goes.
        for (const wire::Built& single :
             {wire::Own2001(own), wire::NameResult(2034, bad), wire::NameResult(2036, bad),
              wire::NameResult(2062, bad), wire::NameResult(2064, bad),
              wire::PlayerIn3004(0, 3, p)}) {
            ExpectDropped(std::to_string(single.msg.GetID()) + " name of " +
                              std::to_string(bad.size()),
                          single.msg);
        }
        for (const wire::Built& list :
             {wire::UserList2011({{bad}}), wire::NameList(2032, {bad}), wire::NameList(2060, {bad}),
              wire::RoomList(3014, {}, wire::Places({{3, p}}))}) {
            test::DataWorld w;
            Populate(w);
            // The user count is compared and not a snapshot, because a 3014 still applies its room
            // header when its only player is dropped.
            const int users = w.users.GetUserCount();
            const uint32_t warnings = w.Warnings();
            CMsg copy = list.msg;
            EXPECT_TRUE(w.Route(copy)) << list.msg.GetID();
            EXPECT_EQ(w.Warnings(), warnings + 1) << list.msg.GetID();
            EXPECT_EQ(w.users.GetUserCount(), users) << list.msg.GetID();
            // Populate leaves place 3 empty, so a player put there could only come from the bad
            // entry of the 3014.
            EXPECT_EQ(w.room.places[3], nullptr);
        }
    }
    // 32 bytes is still a name.
    test::DataWorld w;
    CMsg longest = wire::NameList(2032, {std::string(32, 'n')}).msg;
    EXPECT_TRUE(w.Route(longest));
    // Stored in small letters and found by capitals: the lookup ignores case.
    EXPECT_NE(w.users.FindUser(std::string(32, 'N').c_str()), nullptr);
}

// Own and owner places of 16 or more read as none.
TEST(Hostile, OwnAndOwnerPlacesOutOfRangeReadAsNone) {
    test::DataWorld w;
    wire::Header h;
    // 16 is the first value past the last place. Kept as it is, it would later index behind the
    // room's places, so it is stored as 255.
    h.ownPlace = 16;
    h.master = 200;
    CMsg list = wire::RoomList(3014, h, wire::Places({})).msg;
    ASSERT_TRUE(w.Route(list));
    EXPECT_EQ(w.room.ownPlace, 255);
    EXPECT_EQ(w.room.masterPlace, 255);
    // The 99 is the new owner that a leaving player's message names; it must become 255 too and
    // not be stored raw.
    CMsg left = wire::PlaceBytes(3007, 2, {99, 0}).msg;
    ASSERT_TRUE(w.Route(left));
    EXPECT_EQ(w.room.masterPlace, 255);
}

} // namespace
