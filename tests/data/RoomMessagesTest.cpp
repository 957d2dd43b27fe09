/*
 * Routes server messages built by the wire helpers through a DataWorld and checks what they change
 * in the room, the user list and the local player. The fixtures give a known start: RoomFixture
 * seats three players, SongFixture makes ten songs whose level equals their index. The song tests
 * run the other way: they ask the room for a random song and decode the message it sent. Places 0
 * to 5 are for players and the later ones for spectators, a split that many expected values rest
 * on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/text/Gbk.h"
#include "system/ClientConfig.h"
#include "tests/data/DataWorld.h"
#include "tests/data/WireBuilders.h"

namespace {

using wire::RoomPlayer;

// The pet id goes into both the player part and the pet entry, so the two agree. The default -1
// stands for no carried pet.
RoomPlayer Player(const char* name, uint8_t team = 0, int32_t pet = -1) {
    RoomPlayer p;
    p.name = name;
    p.team = team;
    p.pet = pet;
    p.petEntry.uid = pet;
    return p;
}

// The local player with two pets, the second (uid 88) carried.
CPlayerInfo& LocalWithPets(test::DataWorld& w) {
    CPlayerInfo& me = w.Local("Me");
    for (int i = 0; i < 2; ++i) {
        // A slot that already has an entry keeps it and only gets a new uid, so no entry is
        // overwritten and lost. The uids become 87 and 88.
        if (!me.pets[i]) {
            me.pets[i] = new CPetEntry;
        }
        me.pets[i]->petUid = 87 + i;
    }
    return me;
}

TEST(RoomMessages, EnterRoomFillsHeaderPlacesAndUsers) {
    test::DataWorld w;
    CPlayerInfo& me = LocalWithPets(w);
    CPlayerInfo known;
    std::strcpy(known.name, "Known");
    std::strcpy(known.familyName, "Old");
    w.users.AddUser(&known, false, false);

    wire::Header h;
    h.ownPlace = 0;
    h.master = 1;
    // "ME" and "known" differ in case from the stored "Me" and "Known". Both must match the
    // existing users; otherwise the user count below would be 9 and not 7.
    RoomPlayer own = Player("ME", 1, 88);
    RoomPlayer k = Player("known", 2, 5);
    k.familyName = "New";
    k.petEntry.name = "Rex";
    RoomPlayer fresh = Player("Fresh", 2);
    fresh.familyName = "Clan";
    fresh.parts[0] = 2147483647u; // no hair: the default part
    CMsg msg = wire::RoomList(3003, h,
                              wire::Places({{0, own},
                                            {1, k},
                                            {2, fresh},
                                            {3, Player("P3", 3)},
                                            {5, Player("P5", 3)},
                                            {6, Player("S6")},
                                            {9, Player("S9")}}))
                   .msg;
    ASSERT_TRUE(w.Route(msg));

    EXPECT_EQ(w.room.roomNumber, 31);
    EXPECT_STREQ(w.room.roomName, "Party");
    EXPECT_EQ(w.room.songId, 405u);
    EXPECT_EQ(w.room.sceneId, 7u);
    EXPECT_EQ(w.room.optionBit, 1);
    EXPECT_EQ(w.room.optionWord, 1u);
    EXPECT_EQ(w.room.roomKind, 4);
    EXPECT_EQ(w.room.masterPlace, 1);
    EXPECT_EQ(w.room.savedSongId, (1u << 24) | 405u); // saved before the tag is cleared
    EXPECT_EQ(w.room.sceneByte, 1);
    // Places 0, 1, 2, 3 and 5 count as players, while 6 and 9 are spectators. The teams of the
    // five are 1, 2, 2, 3 and 3, which makes three different teams.
    EXPECT_EQ(w.room.GetPlayerCount(), 5);
    EXPECT_EQ(w.room.GetTeamCount(), 3);
    const int expectTaken[16] = {1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(w.room.placeStates[i], expectTaken[i]) << i;
        EXPECT_EQ(w.room.places[i] != nullptr, expectTaken[i] == 1) << i;
    }
    EXPECT_EQ(w.room.places[0], &me);
    EXPECT_EQ(w.room.places[1], w.users.FindUser("Known"));
    EXPECT_EQ(w.users.GetUserCount(), 7);
    EXPECT_STREQ(w.room.places[1]->familyName, "Old"); // only a new user takes the name
    EXPECT_STREQ(w.room.places[2]->familyName, "Clan");
    // The first part in the message lands in slot 1, not slot 0, so the default there is the male
    // base 900001 plus 1.
    EXPECT_EQ(w.room.places[2]->partIds[1], 900001 + 1); // default hair of a male
    EXPECT_EQ(w.room.places[2]->roomNumber, 31);
    // Own place: the carried pet is one of the local player's; others bring a copy.
    EXPECT_EQ(me.shownPet, me.pets[1]);
    ASSERT_NE(w.room.places[1]->shownPet, nullptr);
    EXPECT_STREQ(w.room.places[1]->shownPet->petName, "Rex");
    EXPECT_EQ(w.room.places[2]->shownPet, nullptr);
}

TEST(RoomMessages, PlayerEnteringForKnownUnknownAndOwnUsers) {
    test::DataWorld w;
    CPlayerInfo& me = LocalWithPets(w);
    CPlayerInfo known;
    std::strcpy(known.name, "Known");
    // Set to a non-zero value so that the last checks can tell a record rebuilt from reset values
    // from one that was merely updated.
    known.rankPosition = 9;
    w.users.AddUser(&known, false, false);
    struct Case {
        const char* name;
        uint8_t place;
        int32_t pet;
    };
    // The rows are a user already in the list, a new one, and the local player under another case.
    // They share one world, so later rows run with the earlier players seated.
    for (const Case& c : {Case{"Known", 2, 5}, Case{"Stranger", 7, -1}, Case{"me", 0, 87}}) {
        RoomPlayer p = Player(c.name, 1, c.pet);
        p.level = 44;
        p.familyName = "F";
        CMsg msg = wire::PlayerIn3004(3, c.place, p).msg;
        ASSERT_TRUE(w.Route(msg)) << c.name;
        CPlayerInfo* user = w.users.FindUser(c.name);
        ASSERT_NE(user, nullptr) << c.name;
        EXPECT_EQ(w.room.places[c.place], user) << c.name;
        EXPECT_EQ(w.room.placeStates[c.place], 1) << c.name;
        EXPECT_EQ(user->level, 44) << c.name;
        EXPECT_EQ(user->team, 1) << c.name;
        EXPECT_EQ(user->inChannel, 1) << c.name;
        // Unlike the room list, which leaves a known user's family name alone, this message sets
        // it for known, new and own users.
        EXPECT_STREQ(user->familyName, "F") << c.name;
        EXPECT_EQ(user->roomNumber, w.room.roomNumber) << c.name;
        EXPECT_EQ(w.room.masterPlace, 3);
    }
    EXPECT_EQ(w.users.FindUser("Known")->rankPosition, 0); // takes the reset values
    EXPECT_EQ(w.users.FindUser("Known")->shownPet->petUid, 5);
    EXPECT_EQ(w.users.FindUser("Stranger")->shownPet, nullptr);
    // Uid 87 belongs to the first own pet, so the local player shows that very entry and not a
    // copy.
    EXPECT_EQ(me.shownPet, me.pets[0]);
}

// A seated room: the local player at 0 and A at 1 are players, B at 7 is a spectator. All three
// start with team 2 and ready 1, so a reset to 0 is visible. The pointers refer to users held by w
// and are valid only as long as it lives.
struct RoomFixture {
    test::DataWorld w;
    CPlayerInfo* me;
    CPlayerInfo* a;
    CPlayerInfo* b;
    RoomFixture() {
        me = &w.Local("Me");
        CPlayerInfo ra, rb;
        std::strcpy(ra.name, "A");
        std::strcpy(rb.name, "B");
        w.users.AddUser(&ra, false, false);
        w.users.AddUser(&rb, false, false);
        // The users are looked up again because ra and rb end with this constructor; pointers to
        // them would dangle in the tests.
        a = w.users.FindUser("A");
        b = w.users.FindUser("B");
        Seat(0, me);
        Seat(1, a);
        Seat(7, b);
        w.room.ownPlace = 0;
        for (CPlayerInfo* p : {me, a, b}) {
            p->team = 2;
            p->ready = 1;
        }
    }
    // Sets the pointer and the state together because the room's counts use different ones:
    // GetTeamCount looks at the pointers, GetPlayerCount at the states.
    void Seat(int place, CPlayerInfo* p) {
        w.room.places[place] = p;
        w.room.placeStates[place] = 1;
    }
};

TEST(RoomMessages, MovesBetweenPlaces) {
    struct Case {
        const char* what;
        uint8_t from, to, master;
        int moverAt; // where the mover ends, -1 when nothing moves
        uint8_t team, ready;
        uint8_t ownPlace;
    };
    // A move between player places keeps team 2 and ready 1. Moving to the master place clears
    // ready, and crossing between player and spectator places in either direction clears team and
    // ready. The own player's row also moves ownPlace from 0 to 5. An empty source or a taken
    // target moves nobody.
    const Case cases[] = {
        {"player to player place", 1, 3, 0, 3, 2, 1, 0},
        {"to the master place", 1, 3, 3, 3, 2, 0, 0},
        {"to a spectator place", 1, 10, 0, 10, 0, 0, 0},
        {"from a spectator place", 7, 4, 0, 4, 0, 0, 0},
        {"own player", 0, 5, 1, 5, 2, 1, 5},
        {"from an empty place", 2, 3, 0, -1, 2, 1, 0},
        {"to a taken place", 1, 7, 0, -1, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomFixture f;
        // Read before routing, because the move clears this place. For the empty-source row it is
        // null, and the check below then expects null again.
        CPlayerInfo* mover = f.w.room.places[c.from];
        CMsg msg = wire::Move3022(c.from, c.to, c.master, 9).msg;
        ASSERT_TRUE(f.w.Route(msg));
        // The master place and the state byte are taken from the message even when the move itself
        // is refused.
        EXPECT_EQ(f.w.room.masterPlace, c.master);
        EXPECT_EQ(f.w.room.roomStateByte, 9);
        EXPECT_EQ(f.w.room.ownPlace, c.ownPlace);
        if (c.moverAt < 0) {
            EXPECT_EQ(f.w.room.places[c.from], mover);
            // The remaining checks read through mover, which may be null here.
            continue;
        }
        EXPECT_EQ(f.w.room.places[c.moverAt], mover);
        EXPECT_EQ(f.w.room.places[c.from], nullptr);
        EXPECT_EQ(f.w.room.placeStates[c.from], 0);
        EXPECT_EQ(f.w.room.placeStates[c.moverAt], 1);
        EXPECT_EQ(mover->team, c.team);
        EXPECT_EQ(mover->ready, c.ready);
        EXPECT_EQ(mover->roomFlagA, 2);
        EXPECT_EQ(mover->roomValues[2], 6);
    }
}

TEST(RoomMessages, PlaceMessages) {
    struct Case {
        const char* what;
        wire::Built msg;
        std::vector<int> empty; // places left empty
        std::vector<std::pair<int, int>> states;
    };
    // A successful leave and the return to the lobby empty the player places but keep spectator 7.
    // The own place ends at 0 after the leave and at 3 after the return. For 3009, state 3 also
    // removes the player, while the unknown state 9 is ignored and the place stays at 1.
    const Case cases[] = {
        {"leave reply", wire::Words(3006, {0}), {0, 1}, {{0, 0}, {1, 0}, {7, 1}}},
        {"failed leave", wire::Words(3006, {2}), {}, {{0, 1}, {1, 1}}},
        {"a place was left", wire::PlaceBytes(3007, 7, {1, 0}), {7}, {{7, 0}}},
        {"closed", wire::PlaceBytes(3009, 4, {2}), {}, {{4, 2}}},
        {"opened keeps the player", wire::PlaceBytes(3009, 1, {0}), {}, {{1, 0}}},
        {"kicked", wire::PlaceBytes(3009, 1, {3}), {1}, {{1, 3}}},
        {"unknown state", wire::PlaceBytes(3009, 1, {9}), {}, {{1, 1}}},
        {"back to the lobby", wire::Words(3010, {}), {0, 1}, {{0, 3}, {1, 0}, {7, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row, since most of these messages unseat players that the next
        // row needs.
        RoomFixture f;
        CMsg msg = c.msg.msg;
        ASSERT_TRUE(f.w.Route(msg));
        for (int p : c.empty) {
            EXPECT_EQ(f.w.room.places[p], nullptr) << p;
        }
        for (const auto& [place, state] : c.states) {
            EXPECT_EQ(f.w.room.placeStates[place], state) << place;
        }
    }
    // Without an own place the kick-back changes no state.
    RoomFixture f;
    // 255 is the value a new room has for no own place.
    f.w.room.ownPlace = 255;
    CMsg back = wire::Words(3010, {}).msg;
    ASSERT_TRUE(f.w.Route(back));
    EXPECT_EQ(f.w.room.placeStates[7], 1);
    // In the table above place 0 ended at 3 because it was the own place. With none, it ends at 0
    // like the other player places.
    EXPECT_EQ(f.w.room.placeStates[0], 0);
}

TEST(RoomMessages, TeamReadyAndPetChanges) {
    RoomFixture f;
    CMsg team = wire::PlaceBytes(4005, 1, {3}).msg;
    CMsg ready = wire::PlaceBytes(4009, 1, {0}).msg;
    // Place 2 is empty in the fixture: the message must still be consumed although there is no
    // player to change.
    CMsg emptyTeam = wire::PlaceBytes(4005, 2, {1}).msg;
    for (CMsg* m : {&team, &ready, &emptyTeam}) {
        ASSERT_TRUE(f.w.Route(*m));
    }
    EXPECT_EQ(f.a->team, 3);
    EXPECT_EQ(f.a->ready, 0);

    wire::Pet pet;
    pet.name = "Kit";
    CMsg carried = wire::PetChange3032(1, 77, pet).msg;
    ASSERT_TRUE(f.w.Route(carried));
    ASSERT_NE(f.a->shownPet, nullptr);
    EXPECT_STREQ(f.a->shownPet->petName, "Kit");
    EXPECT_EQ(f.a->shownPet->petItems[0], 11);
    EXPECT_EQ(f.a->carriedPetId, 77);
    // The message still brings a whole pet entry, but with the carried flag off the pet shown
    // before must go.
    pet.carried = 0;
    CMsg notCarried = wire::PetChange3032(1, 78, pet).msg;
    ASSERT_TRUE(f.w.Route(notCarried));
    EXPECT_EQ(f.a->shownPet, nullptr);
    // With pet id -1 no entry is passed to the builder; the id alone resets carriedPetId.
    CMsg none = wire::PetChange3032(1, -1).msg;
    ASSERT_TRUE(f.w.Route(none));
    EXPECT_EQ(f.a->carriedPetId, -1);
    CMsg emptyPlace = wire::Bytes(3032, {4}).msg; // nothing follows for an empty place
    EXPECT_TRUE(f.w.Route(emptyPlace));
}

TEST(RoomMessages, CreatedRoomSeatsTheLocalPlayer) {
    test::DataWorld w;
    CPlayerInfo& me = w.Local("Me");
    wire::Header h;
    h.ownTeam = 2;
    // Mode 4 is not stored as such: it ends as mode 0 with showTime set to 1. The 4007 message
    // treats it the same way.
    h.mode = 4;
    CMsg msg = wire::CreateRoom2005(h).msg;
    ASSERT_TRUE(w.Route(msg));
    EXPECT_EQ(w.room.places[0], &me);
    EXPECT_EQ(w.room.placeStates[0], 1);
    EXPECT_EQ(me.team, 2);
    EXPECT_EQ(me.roomNumber, 31);
    EXPECT_EQ(me.roomFlagA, 3);
    EXPECT_EQ(me.roomValues[2], 7);
    EXPECT_EQ(w.room.sceneByte, 1);
    EXPECT_EQ(w.room.mode, 0);
    EXPECT_EQ(w.room.showTime, 1);
    CMsg failed = wire::CreateRoom2005(h, 5).msg;
    // Changed from 31 before the failed reply is routed, so a reply that wrongly applied its
    // header would show. The failure still counts as handled.
    w.room.roomNumber = 1;
    EXPECT_TRUE(w.Route(failed));
    EXPECT_EQ(w.room.roomNumber, 1);
}

// The room-name broadcast goes through the word filter into the name and the chat text.
TEST(RoomMessages, RoomNameIsFilteredAndCutOnACharacter) {
    test::DataWorld w;
    CMsg plain = wire::Text(3001, "shit party").msg;
    ASSERT_TRUE(w.Route(plain));
    // Four signs replace the four letters, so the text keeps its length and the rest of the name
    // its position.
    EXPECT_STREQ(w.room.roomName, "#@%* party");
    EXPECT_EQ(w.room.roomChatText, "#@%* party");
    // 24 ASCII bytes and a double-byte character do not fit 25 bytes: the character goes.
    const std::string longName = std::string(24, 'a') + plat::Utf8ToGbk("\xE6\x88\xBF");
    CMsg cut = wire::Text(3001, longName).msg;
    ASSERT_TRUE(w.Route(cut));
    EXPECT_EQ(std::string(w.room.roomName), std::string(24, 'a'));
    // The chat text has no such limit and keeps all 26 bytes.
    EXPECT_EQ(w.room.roomChatText, longName);
}

// Values the screens cannot show are ignored and logged; the rest of the message applies.
TEST(RoomMessages, OutOfRangeValuesKeepTheField) {
    struct Case {
        const char* what;
        wire::Built msg;
    };
    // These match what the loop below puts into the room, so in each variant the single bad value
    // is the one thing that could change the checked fields.
    wire::Header keep; // the fixture's values
    keep.scene = 5;
    keep.mode = 2;
    keep.ownTeam = 1;
    wire::Header badScene = keep;
    badScene.scene = 26;
    badScene.name = "Scene";
    wire::Header badMode = keep;
    badMode.mode = 3;
    wire::Header badTeam = keep;
    badTeam.ownTeam = 4;
    // The rows cover both ways in: the header and player parts of a room list, and the single
    // messages. Team 3 is accepted elsewhere and 4 is refused here; mode 3 is refused although 4
    // has its own meaning.
    const Case cases[] = {
        {"scene", wire::RoomList(3014, badScene, wire::Places({}))},
        {"mode", wire::RoomList(3014, badMode, wire::Places({}))},
        {"own team", wire::RoomList(3014, badTeam, wire::Places({}))},
        {"player team", wire::RoomList(3014, keep, wire::Places({{1, Player("T", 7)}}))},
        {"4003 scene", wire::Bytes(4003, {30, 0, 0, 0, 1})},
        {"4007 mode", wire::Bytes(4007, {9, 3, 0, 1})},
        {"4005 team", wire::PlaceBytes(4005, 0, {4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomFixture f;
        f.w.room.sceneId = 5;
        f.w.room.mode = 2;
        f.w.room.ownTeam = 1;
        // Taken as a base because the log may already hold warnings; exactly one more is allowed
        // per message.
        const uint32_t warnings = f.w.Warnings();
        CMsg msg = c.msg.msg;
        EXPECT_TRUE(f.w.Route(msg));
        EXPECT_EQ(f.w.Warnings(), warnings + 1);
        EXPECT_EQ(f.w.room.sceneId, 5u);
        EXPECT_EQ(f.w.room.mode, 2);
        EXPECT_EQ(f.w.room.ownTeam, 1);
        EXPECT_EQ(f.me->team, 2);
        // Only the player team row brings in T. The bad team 7 does not keep him out: he is seated
        // at place 1 and has team 0.
        if (CPlayerInfo* t = f.w.users.FindUser("T")) {
            EXPECT_EQ(t->team, 0);
            EXPECT_EQ(f.w.room.places[1], t);
        }
    }
    RoomFixture f;
    // The first byte, 9, is refused as a mode; the second still becomes subMode.
    CMsg mode = wire::Bytes(4007, {9, 3, 0, 1}).msg;
    f.w.Route(mode);
    EXPECT_EQ(f.w.room.subMode, 3); // the rest applies
    EXPECT_EQ(f.w.room.showTime, 1);
    CMsg header = wire::RoomList(3014, badScene, wire::Places({})).msg;
    f.w.Route(header);
    EXPECT_STREQ(f.w.room.roomName, "Scene");
}

TEST(RoomMessages, TeamCountCountsDifferentTeamsOfPlayers) {
    RoomFixture f;
    f.me->team = 0;
    f.a->team = 0;
    // B now sits at both 2 and 7, and no state is set for place 2. The count still rises, so it
    // goes by the pointers. Team 0 counts as a team like the others: 0, 0 and 2 give two.
    f.w.room.places[2] = f.b; // teams 0, 0 and 2
    EXPECT_EQ(f.w.room.GetTeamCount(), 2);
    f.w.room.places[2] = nullptr; // place 7 is a spectator
    EXPECT_EQ(f.w.room.GetTeamCount(), 1);
}

// Ten songs where song i has level i, so a sent index tells at once whether it fits the level
// filter. Keyboard songs get all three difficulties, MoveUp and drum songs just difficulty 0.
struct SongFixture {
    test::DataWorld w;
    CSongMgr songs;
    ServerModeLists lists;
    SongFixture() {
        SongRecord empty{};
        songs.KeyboardRecords().assign(10, empty);
        songs.MoveUpRecords().assign(10, empty);
        songs.DrumRecords().assign(10, empty);
        for (int i = 0; i < 10; ++i) {
            for (int d = 0; d < 3; ++d) {
                songs.KeyboardRecords()[i].SetLevel(d, static_cast<uint16_t>(i));
            }
            songs.MoveUpRecords()[i].SetLevel(0, static_cast<uint16_t>(i));
            songs.DrumRecords()[i].SetLevel(0, static_cast<uint16_t>(i));
        }
    }
    // The sent 4000: song index (tag removed), difficulty, speed, filter.
    std::vector<uint32_t> Sent() {
        // An empty result means that nothing was sent, which tests can tell apart from the four
        // values of a real request.
        if (w.net->sent.empty()) {
            return {};
        }
        CMsg m = w.net->sent.back();
        // Clear sets the copy back to the start of its body for reading; the contents stay.
        m.Clear();
        uint32_t song = 0;
        uint8_t difficulty = 0, speed = 0, filter = 0;
        m >> song >> difficulty >> speed >> filter;
        EXPECT_EQ(m.GetID(), 4000);
        // The top byte 1 marks a random choice: song 6 travels as (1 << 24) | 6, and the mask
        // below gives 6 back.
        EXPECT_EQ(song >> 24, 1u);
        return {song & 0xFFFFFF, difficulty, speed, filter};
    }
};

TEST(RoomMessages, RandomSongDrawsWithinTheLevelFilter) {
    struct Case {
        const char* what;
        std::vector<uint32_t> a, b, e, f, g;
        uint8_t subMode;
        uint8_t filter;
        std::vector<uint32_t> allowed; // songs that may be sent; empty: nothing sent
    };
    // The songs in the unused lists are bait. In the MoveUp row lists a and b hold song 1, so a
    // draw from the wrong list would send 1 and not 4. Since level equals index, filter 2 on {1,
    // 2, 6, 9} leaves 6 and 9.
    const Case cases[] = {
        {"any level", {2, 3}, {}, {}, {}, {}, 0, 255, {2, 3}},
        {"levels 5 to 9", {1, 2, 6, 9}, {}, {}, {}, {}, 0, 2, {6, 9}},
        {"level 9 or more", {1, 2, 9}, {}, {}, {}, {}, 0, 5, {9}},
        {"MoveUp falls back from an empty preferred list", {1}, {1}, {4}, {}, {}, 3, 255, {4}},
        {"drum list", {1}, {}, {}, {}, {8}, 4, 3, {8}},
        {"empty list sends nothing", {}, {}, {}, {}, {}, 0, 255, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several seeds give different draws. The checks accept any song that fits, so they do not
        // depend on which one a seed picks.
        for (unsigned seed : {1u, 2u, 3u}) {
            SongFixture s;
            s.lists.a = c.a;
            s.lists.b = c.b;
            s.lists.e = c.e;
            s.lists.f = c.f;
            s.lists.g = c.g;
            s.w.room.subMode = c.subMode;
            s.w.room.levelFilter = c.filter;
            // The room kind comes back as the speed in the sent message, checked below.
            s.w.room.roomKind = 6;
            std::srand(seed);
            s.w.room.RequestRandomSong(s.lists, 0, 0, 0);
            const std::vector<uint32_t> sent = s.Sent();
            if (c.allowed.empty()) {
                EXPECT_TRUE(sent.empty());
                continue;
            }
            ASSERT_EQ(sent.size(), 4u);
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), sent[0]), c.allowed.end())
                << sent[0];
            // Sub-modes 3 and 4 have one difficulty, so it must be 0; keyboard songs may use 0 to
            // 2.
            EXPECT_LT(sent[1], c.subMode >= 3 ? 1u : 3u);
            EXPECT_EQ(sent[2], 6u);
            EXPECT_EQ(sent[3], c.filter);
        }
    }
}

// When no song can fit, the first draw is sent after a bounded number of draws.
TEST(RoomMessages, RandomSongWithoutAFitSendsTheFirstDraw) {
    SongFixture s;
    s.lists.a = {1, 2, 3};
    s.w.room.levelFilter = 5; // level 9 or more: none
    // Replays the draws in the order the room makes them: the preferred-list chance, the song,
    // then the difficulty. Seeding again with 7 gives the room the same sequence. An added or
    // reordered rand call in RequestRandomSong would break this test even if its choice were still
    // valid.
    std::srand(7);
    std::rand(); // the preferred-list chance
    const uint32_t first = s.lists.a[static_cast<std::size_t>(std::rand()) % 3];
    const uint32_t difficulty = static_cast<uint32_t>(std::rand() % 3);
    std::srand(7);
    s.w.room.RequestRandomSong(s.lists, 0, 0, 0);
    const std::vector<uint32_t> sent = s.Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], first);
    EXPECT_EQ(sent[1], difficulty);
}

} // namespace
