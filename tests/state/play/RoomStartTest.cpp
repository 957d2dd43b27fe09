// The room's start reply hands the song over to the playing state.
#include <gtest/gtest.h>

#include <cstring>

#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NoteFile.h"
#include "state/StateRoom.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/support/FakeServices.h"

namespace {

// Feeds the room state a 4011 reply and follows the result into the room and on to the next state.
// The state is never handed the room or the state manager, so these must exist before it does.
// Each truncated body goes in first, while the room is still untouched, so any partial write would
// show in the checks that follow. The complete reply then fills the room, and one MainStep turns
// it into a request for state 10.
TEST(RoomStart, TheStartReplyFillsTheRoomAndLeadsToPlay) {
    auto* net = new test::FakeNetHandler;
    net->connected = true;
    CKernel kernel(new test::FakeNormalTimer, new test::FakeLocalTime, net);
    CStateMgr states;
    CRoomMgr room;
    CPlayerInfo a, b;
    std::strcpy(a.name, "Mira");
    a.team = 2;
    std::strcpy(b.name, "Kai");
    b.pose = 3;
    room.places[0] = &a;
    room.places[3] = &b;
    room.deviceList = 1;

    CMsg reply;
    reply.ID(4011) << int32_t{0};
    uint8_t header[2][NoteHeader::kSize];
    std::memset(header[0], 0xA0, sizeof header[0]);
    std::memset(header[1], 0xB0, sizeof header[1]);
    reply.WriteData(header[0], sizeof header[0]).WriteData(header[1], sizeof header[1]);

    CStateRoom state;
    // Cut anywhere, the reply changes nothing.
    for (size_t cut = 0; cut < reply.Body().size(); ++cut) {
        CMsg shortMsg;
        shortMsg.ID(4011).SetBody({reply.Body().begin(), reply.Body().begin() + cut});
        state.OnNetMessage(shortMsg);
    }
    EXPECT_EQ(state.nextStateId, -1);
    EXPECT_EQ(room.noteHeaders[0], nullptr);

    state.OnNetMessage(reply);
    ASSERT_NE(room.noteHeaders[0], nullptr);
    // The reply carries both headers, and deviceList 1 selects the second, filled with 0xB0.
    EXPECT_EQ(room.noteHeaders[0]->bytes[0], 0xB0); // keyboard lists: chart B
    EXPECT_EQ(room.placeNames[0], "Mira");
    EXPECT_EQ(room.placeBytesA[0], 2);
    // Place 1 has no player, so its byte becomes 255 rather than a team.
    EXPECT_EQ(room.placeBytesA[1], 255);
    EXPECT_EQ(b.pose, 255);
    EXPECT_EQ(room.gameStartByte, 1);
    state.MainStep();
    EXPECT_EQ(states.GetRequestedStateId(), 10u);
}

} // namespace
