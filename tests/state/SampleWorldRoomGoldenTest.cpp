// The rooms of the sample's worlds as a player finds them, read through the loopback world:
// the Sample Room of world.txt once its script has brought its five players in, walked,
// chatted, changed their looks and made them ready, each in the clothes and with the pet
// the world gives, and the MoveUp room of world-modes.txt with its own song panel. The room
// pictures' own checks run on both (OpenGL device under Xvfb, every clock stopped but for the
// settling frames).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "state/room/StateRoom.h"
#include "system/ClientConfig.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/RoomPictures.h"
#include "tests/support/SampleWorld.h"
#include "tools/loopback/WorldRoom.h"

namespace {

// The own player's visit to a room of the world, drawn once its script has run: the entry
// reaches the models before the room state is built, each scripted message the models and
// the state at its time, and the room runs on a little after the last. The ready and owner
// marks and the chat bubbles are the ones the script leaves.
void ExpectVisitGolden(const world::World& w, uint32_t number, const char* golden,
                       const std::function<void()>& player = {}) {
    const world::Room* room = w.FindRoom(number);
    ASSERT_NE(room, nullptr) << "room " << number;
    const std::vector<world::VisitMessage> visit = world::RoomVisit(w, number);
    ASSERT_FALSE(visit.empty()) << "room " << number;
    std::vector<std::string> marks{"master" + std::to_string(room->header.master)};
    std::vector<int> speakers;
    for (const world::Seat& s : room->seats) {
        if (s.player.ready != 0) {
            marks.push_back("charready" + std::to_string(s.place));
        }
    }
    for (const world::Event& e : room->events) {
        if (e.kind == world::Event::Ready && e.value != 0) {
            marks.push_back("charready" + std::to_string(e.place));
        } else if (e.kind == world::Event::Chat) {
            speakers.push_back(e.place);
        }
    }
    test::RoomShot shot;
    shot.serverClock = new test::FakeNormalTimer;
    shot.players = 0; // every player comes from the world
    shot.setUp = [&](CRoomMgr&) {
        if (player) {
            player();
        }
        test::TakeOwnPlayer(w);
        ASSERT_TRUE(test::Deliver(visit.front().msg));
    };
    shot.make = [] { return std::make_unique<CStateRoom>(); };
    std::size_t next = 1;
    shot.running = [&](CStateRoom& state, uint32_t ms) {
        for (; next < visit.size() && visit[next].after <= ms; ++next) {
            test::Deliver(visit[next].msg, &state);
        }
    };
    shot.runMs = visit.back().after + 400; // the last walk ends
    for (const std::string& mark : marks) {
        shot.colouredMarks.push_back(mark.c_str());
    }
    shot.golden = golden;
    shot.drawn = [&speakers](CStateRoom& state) { test::ExpectBubblesOverHeads(state, speakers); };
    test::ExpectRoomGolden(shot);
    EXPECT_EQ(next, visit.size()) << "every scripted message delivered";
}

TEST(SampleWorldRoomGolden, TheSampleRoomOnceItsPlayersAreIn) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    world::World w;
    ASSERT_TRUE(test::LoadSampleWorld(w));
    ExpectVisitGolden(w, 100, "world-room");
}

TEST(SampleWorldRoomGolden, TheMoveUpRoom) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    world::World w;
    ASSERT_TRUE(test::LoadSampleWorld(w, {"world-modes.txt"}));
    // A player who has read the level-up help and turned it off: the room, not the help.
    ExpectVisitGolden(w, 128, "world-moveup-room", [] { g_pClientConfig->levelUpHelp = 0; });
}

} // namespace
