// What a player sees of a six-player room: avatars on the room scene, name tags, the
// owner's and the ready marks, a chat bubble and the six previews; and what a spectator
// sees of a match room: five players, the countdown at 01:15, the match mode's mark and
// the hidden song; and of a stage room: the costume opponent in place 0 beside two players
// and the countdown. In each, every preview frames its player's head, and the player's name
// and the place's marks stand over the preview; in rooms of six and two and in the stage
// room, every chat bubble stands over its speaker's head, clear of every head; and in
// every one, nothing of the screen's panels stands over a dancer or a bubble (OpenGL
// device under Xvfb, every clock stopped).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "character/Avatar.h"
#include "character/RoomChar.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/room/StateMatchRoom.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "state/room/StateRoom.h"
#include "system/MotionLibrary.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/Outfits.h"
#include "tests/support/RoomPictures.h"

namespace roomtest {
namespace {

class MatchServerClock : public test::FakeNormalTimer {
public:
    uint32_t GetTime() override { return 200000; }
};

using test::ExpectBubblesOverHeads;
using test::ExpectRoomGolden;
using test::RoomShot;
using test::Say;

// Kai's line comes as the room's chat message (his bubble and the list's first line); Ivy's
// is wider than the list and wraps, between words and between Chinese characters.
TEST(RoomGolden, SixPlayersWithTagsMarksABubblePreviewsAndTwoChatLines) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    RoomShot shot;
    shot.serverClock = new test::FakeNormalTimer;
    shot.make = [] { return std::make_unique<CStateRoom>(); };
    shot.entered = [](CStateRoom& state) {
        const std::string lines[2][2] = {
            {"Kai", "Hi!"},
            {"Ivy", plat::Utf8ToGbk("大家好! Pick the sample song and press start when you "
                                    "are ready, 我们一起跳舞吧!")}};
        for (const auto& [sender, text] : lines) {
            Say(state, sender.c_str(), text);
        }
    };
    shot.colouredMarks = {"master0", "charready2", "charready3"};
    shot.golden = "room-six";
    shot.drawn = [](CStateRoom& state) {
        ExpectBubblesOverHeads(state, {1, 2});
        for (int p = 0; p < 6; ++p) { // each in its own clothes
            ASSERT_NE(state.roomChars[p], nullptr) << p;
            EXPECT_TRUE(
                test::WearsItsItems(*state.roomChars[p]->GetAvatar(), *g_pRoomMgr->places[p]));
        }
    };
    ExpectRoomGolden(shot);
}

// Every player of a room of six says a line, and the two of a room of two, standing near
// and far, at the sides and in the middle: each bubble stands over its speaker's head,
// clear of every head, as the room's camera shows them.
TEST(RoomGolden, BubblesStandOverTheirSpeakersHeads) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    const char* names[6] = {"Mira", "Kai", "Ivy", "Nox", "Sol", "Ren"};
    {
        SCOPED_TRACE("six");
        RoomShot shot;
        shot.serverClock = new test::FakeNormalTimer;
        // Around the own player in the middle, near and far, to both sides.
        const float spots[6][2] = {{-20, 25}, {-75, 0}, {-70, 44}, {30, 44}, {40, 5}, {5, 42}};
        std::memcpy(shot.spots, spots, sizeof spots);
        shot.make = [] { return std::make_unique<CStateRoom>(); };
        shot.entered = [&names](CStateRoom& state) {
            for (const char* name : names) {
                Say(state, name, std::string("Hi from ") + name);
            }
        };
        shot.drawn = [](CStateRoom& state) { ExpectBubblesOverHeads(state, {0, 1, 2, 3, 4, 5}); };
        ExpectRoomGolden(shot);
    }
    {
        SCOPED_TRACE("two");
        RoomShot shot;
        shot.serverClock = new test::FakeNormalTimer;
        shot.ownPlace = 4;
        const int placeOf[2] = {4, 1};
        std::copy(std::begin(placeOf), std::end(placeOf), shot.placeOf);
        shot.players = 2;
        // The own player at the front on the left of the floor, the other at the back on
        // the right.
        const float spots[2][2] = {{-75, 0}, {5, 44}};
        std::memcpy(shot.spots, spots, sizeof spots);
        shot.make = [] { return std::make_unique<CStateRoom>(); };
        shot.entered = [&names](CStateRoom& state) {
            Say(state, names[1], "Over here!");
            Say(state, names[0], plat::Utf8ToGbk("我在这里, right here by the camera"));
        };
        shot.drawn = [](CStateRoom& state) { ExpectBubblesOverHeads(state, {4, 1}); };
        ExpectRoomGolden(shot);
    }
}

// The own player at a back corner of the floor, the others in front of him as near as the
// floor lets them: the camera keeps him in the middle, the nearest feet stay over the player
// panels, and every one who stands on the screen stands clear of the panels, bubble included.
TEST(RoomGolden, TheFloorsCornersKeepTheDancersClearOfThePanels) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    for (const float side : {80.0f, -80.0f}) {
        SCOPED_TRACE(testing::Message() << "own player at x " << side);
        RoomShot shot;
        shot.serverClock = new test::FakeNormalTimer;
        shot.players = 3;
        const float spots[3][2] = {{side, 45}, {side, 0}, {side * 5 / 8, 0}};
        std::memcpy(shot.spots, spots, sizeof spots);
        shot.make = [] { return std::make_unique<CStateRoom>(); };
        shot.entered = [](CStateRoom& state) {
            Say(state, "Kai", "Right in front");
            Say(state, "Ivy", "Over here");
        };
        shot.drawn = [](CStateRoom& state) { ExpectBubblesOverHeads(state, {1, 2}); };
        ExpectRoomGolden(shot);
    }
}

TEST(MatchRoomGolden, CountdownMatchMarkAndHiddenSong) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    RoomShot shot;
    shot.serverClock = new MatchServerClock;
    // A spectator's camera starts at his seat looking straight ahead: seat 9's faces the
    // players' floor.
    shot.ownPlace = 9;
    const int placeOf[6] = {9, 0, 1, 2, 3, 4};
    std::copy(std::begin(placeOf), std::end(placeOf), shot.placeOf);
    const float spots[6][2] = {{0, 0}, {-77, 15}, {-2, 40}, {19, 0}, {51, 30}, {71, 10}};
    std::memcpy(shot.spots, spots, sizeof spots);
    shot.setUp = [](CRoomMgr& room) {
        room.currentServer = 5;
        room.MatchMode = 1;
    };
    shot.make = [] { return std::make_unique<CStateMatchRoom>(); };
    shot.entered = [](CStateRoom& state) {
        CMsg clock2501;
        clock2501.ID(2501) << uint32_t{200000 + 75500};
        clock2501.Clear();
        state.OnNetMessage(clock2501);
    };
    shot.colouredMarks = {"charready0", "charready1", "charready2", "charready3", "charready4"};
    shot.golden = "match-room";
    ExpectRoomGolden(shot);
}

// The stage room as a spectator sees it: the costume opponent in place 0 and two players,
// the countdown running.
RoomShot StageShot() {
    RoomShot shot;
    shot.serverClock = new MatchServerClock;
    shot.ownPlace = 9; // the seat whose view faces the players' floor
    const int placeOf[6] = {9, 0, 1, 2, 3, 4};
    std::copy(std::begin(placeOf), std::end(placeOf), shot.placeOf);
    const float spots[4][2] = {{0, 0}, {-77, 15}, {-2, 40}, {21, 0}};
    std::memcpy(shot.spots, spots, sizeof spots);
    shot.players = 4;
    shot.setUp = [](CRoomMgr& room) { room.currentServer = 6; };
    shot.seated = [](CRoomMgr& room) {
        // The opponent: the first costume's name, crowned hair and gown.
        CPlayerInfo& queen = *room.places[0];
        std::snprintf(queen.name, sizeof queen.name, "%s", CMotionLibrary::kCostumeNames[0]);
        queen.sex = 0;
        queen.equippedItems[1] = 20111;
        queen.equippedItems[2] = 20112;
    };
    shot.make = [] { return std::make_unique<CStateMatchRoom_Stage>(); };
    shot.entered = [](CStateRoom& state) {
        CMsg clock2501;
        clock2501.ID(2501) << uint32_t{200000 + 75500};
        clock2501.Clear();
        state.OnNetMessage(clock2501);
    };
    shot.colouredMarks = {"master0", "charready1", "charready2"};
    return shot;
}

TEST(StageRoomGolden, CostumeOpponentInPlaceZeroAndCountdown) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    RoomShot shot = StageShot();
    shot.golden = "stage-room";
    ExpectRoomGolden(shot);
}

// The stage room moves its players itself: their bubbles stand over their heads there too.
TEST(StageRoomGolden, BubblesStandOverTheirSpeakersHeads) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    RoomShot shot = StageShot();
    const auto countdown = shot.entered;
    shot.entered = [countdown](CStateRoom& state) {
        countdown(state);
        Say(state, "Ivy", "Ready when you are");
        Say(state, "Nox", plat::Utf8ToGbk("加油!"));
    };
    shot.drawn = [](CStateRoom& state) { ExpectBubblesOverHeads(state, {1, 2}); };
    ExpectRoomGolden(shot);
}

} // namespace
} // namespace roomtest
