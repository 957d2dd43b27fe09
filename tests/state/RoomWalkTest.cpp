// Walking: arrow keys (as the room screen's key catcher hears them) to walk reports,
// echoes, the spectator camera and the layer order.
#include <cstring>

#include "2DControl/CtlEdit.h"
#include "character/RoomChar.h"
#include "system/Camera.h"
#include "tests/state/RoomFixture.h"
#include "tests/support/Keyboard.h"

namespace roomtest {
namespace {

constexpr uint32_t kUp = 200, kLeft = 203, kRight = 205, kDown = 208;

// Keys only send reports (4033); the character itself starts to walk when the echo (4034) arrives,
// which Echo plays.
class RoomWalk : public RoomWorld {
protected:
    void SetUp() override { SetLocal("own"); }
    // (direction, action) of every 4033 sent since the last ClearSent.
    std::vector<std::pair<int, int>> Walks() {
        std::vector<std::pair<int, int>> out;
        for (const CMsg& m : net->sent) {
            if (m.GetID() == 4033) {
                out.emplace_back(m.Body()[0], m.Body()[1]);
            }
        }
        return out;
    }
    // Action 0 starts a walk and 1 stops it. Height is sent as 0.
    void Echo(uint8_t place, uint8_t dir, uint8_t action, float x, float z) {
        Msg m(4034);
        m << place << dir << action;
        m.F(x).F(0).F(z);
        Deliver(m);
    }
};

TEST_F(RoomWalk, ArrowKeysSendStopsAndStarts) {
    Seat(0, {"own"});
    Enter();
    CRoomChar* me = state->roomChars[0];
    ASSERT_EQ(state->ownRoomChar, me);
    const struct {
        const char* name;
        std::vector<std::pair<bool, uint32_t>> keys; // down?, key, each followed by a frame
        std::vector<std::pair<int, int>> walks;
    } cases[] = {
        {"press up", {{true, kUp}}, {{0, 1}, {0, 0}}},
        {"press and release", {{true, kRight}, {false, kRight}}, {{0, 1}, {3, 0}, {0, 1}}},
        {"other arrow released", {{true, kDown}, {false, kLeft}}, {{0, 1}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to standing with no arrow held (-1). The frame comes before ClearSent, so whatever
        // it sends is not counted for this case.
        me->walking = 0;
        me->walkByte = 0;
        me->walkDirection = 0;
        state->heldDirection = -1;
        Frame();
        ClearSent();
        for (const auto& [down, key] : c.keys) {
            if (down) {
                test::HoldCode(*ui, key);
            } else {
                test::ReleaseCode(*ui, key);
            }
            Frame();
        }
        EXPECT_EQ(Walks(), c.walks);
    }
    ClearSent();
    me->walking = 0;
    me->walkByte = 0;
    state->heldDirection = -1;
    Echo(0, 1, 0, 5, 6);
    EXPECT_EQ(me->walking, 1) << "the echo starts the walk";
    EXPECT_FLOAT_EQ(me->position.x, 5);
    state->heldDirection = 1;
    test::HoldCode(*ui, kUp); // a second arrow while walking
    Frame();
    // The stops now carry direction 1, which the echo set, and the start carries the new arrow's
    // 0.
    EXPECT_EQ(Walks(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {0, 0}}));
}

TEST_F(RoomWalk, ArrowsTypedIntoTheChatEditDoNotWalk) {
    Seat(0, {"own"});
    Enter();
    dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("ChatEdit"))->SetFocus();
    test::HoldCode(*ui, kLeft);
    Frame();
    EXPECT_TRUE(Walks().empty());
    EXPECT_EQ(state->heldDirection, -1);
}

TEST_F(RoomWalk, ASpectatorMovesTheCamera60UnitsASecondWithinBounds) {
    Seat(0, {"boss"});
    Seat(8, {"own"});
    // Must be set before Enter, so that the state is entered as a spectator's.
    room->ownPlace = 8;
    Enter();
    EXPECT_FLOAT_EQ(state->spectatorPosition.x, -50);
    test::HoldCode(*ui, kLeft);
    // Ten frames of 100 ms make one second: -50 - 60 = -110. A second more would reach -170, but
    // the bound holds it at -115.
    for (int i = 0; i < 10; ++i) {
        Frame(100);
    }
    EXPECT_NEAR(state->spectatorPosition.x, -110, 0.01);
    for (int i = 0; i < 10; ++i) {
        Frame(100);
    }
    EXPECT_FLOAT_EQ(state->spectatorPosition.x, -115);
    EXPECT_FLOAT_EQ(g_pCameraMgr->GetCamera()->GetTarget().x, -115);
    test::ReleaseCode(*ui, kUp);
    Frame(100);
    EXPECT_FLOAT_EQ(state->spectatorPosition.x, -115);
    EXPECT_TRUE(Walks().empty());
}

TEST_F(RoomWalk, WalkEchoesOfSpectatorsAndEmptyPlacesAreIgnored) {
    Seat(0, {"own"});
    Seat(9, {"s"});
    Enter();
    // Place 9 has a character that must stay still, 3 has no player, and 200 lies beyond the
    // places, so the number has to be checked before it is used as an index.
    Echo(9, 1, 0, 5, 6);
    Echo(3, 1, 0, 5, 6);
    Echo(200, 1, 0, 5, 6);
    EXPECT_EQ(state->roomChars[9]->walking, 0);
}

TEST_F(RoomWalk, LayersPutEmptyPlacesFirstThenFarthestToNearest) {
    Seat(0, {"own"});
    Seat(2, {"b"});
    Seat(5, {"c"});
    Enter();
    // A greater depth is farther away: 0.9, 0.5, 0.2 gives places 2, 5, 0 in the last three of
    // sixteen entries, behind the empty ones.
    state->roomChars[0]->screenDepth = 0.2f;
    state->roomChars[2]->screenDepth = 0.9f;
    state->roomChars[5]->screenDepth = 0.5f;
    state->SortPlaceLayers();
    const std::vector<int> order(state->layerOrder, state->layerOrder + 16);
    EXPECT_EQ(std::vector<int>(order.end() - 3, order.end()), (std::vector<int>{2, 5, 0}));
}

} // namespace
} // namespace roomtest
