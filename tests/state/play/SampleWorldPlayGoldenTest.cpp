// The songs of the sample's worlds as the player sees them, started from the room the world
// gives: the room state holds the room once its script has run (the players, their clothes,
// pets and looks, the room's scene), takes the world's start answer with the chart header
// of the room's kind and leads into the playing state. The Sample Room of world.txt in the
// middle of measure 5, and the MoveUp room of world-modes.txt in the middle of its song
// (OpenGL device under Xvfb, every clock exact).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "platform/window/WindowSdl.h"
#include "state/StateBase.h"
#include "state/play/StateGameplay.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayPictures.h"
#include "tests/support/SampleWorld.h"
#include "tools/loopback/WorldPlay.h"
#include "tools/loopback/WorldRoom.h"

namespace {

constexpr uint32_t kRoomState = 6;

const CNewNote* NoteOf(const CStateGameplay* play) {
    return play != nullptr && play->noteController != nullptr ? play->noteController->GetNote()
                                                              : nullptr;
}

// The room of the world as its visit leaves it, in the room state, started by the world's
// answer; the picture once the song has reached tick `at`.
void ExpectSongGolden(const world::World& w, uint32_t number, uint32_t at, const char* golden) {
    const world::Room* room = w.FindRoom(number);
    ASSERT_NE(room, nullptr) << "room " << number;
    const std::vector<world::VisitMessage> visit = world::RoomVisit(w, number, true);
    ASSERT_FALSE(visit.empty()) << "room " << number;
    const std::vector<uint8_t> header = world::StartHeader(w, room->header.subMode);
    ASSERT_FALSE(header.empty()) << "the chart header of sub-mode " << int{room->header.subMode};
    test::PlayPictures pictures(
        [&](CRoomMgr&) {
            test::TakeOwnPlayer(w);
            for (const world::VisitMessage& m : visit) {
                test::Deliver(m.msg);
            }
        },
        kRoomState);
    ASSERT_TRUE(pictures.Ready());
    bool started = false;
    pictures.SetServe([&](uint32_t, const std::vector<CMsg>&) {
        std::vector<CMsg> out;
        const IState* state = pictures.State();
        if (!started && pictures.CurrentState() == kRoomState && state != nullptr &&
            state->GetPhase() == STATE_RUNNING) {
            started = true;
            out.push_back(
                world::StartReply(0, header, header, room->header.mode, room->header.subMode));
        }
        return out;
    });
    // The room fades out as it is drawn before the playing state takes over.
    ASSERT_TRUE(pictures.RunUntil([&] {
        if (pictures.CurrentState() == kRoomState) {
            pictures.Draw();
        }
        const CNewNote* note = NoteOf(pictures.Play());
        return note != nullptr && note->GetPosition() >= at;
    }));
    const CStateGameplay* play = pictures.Play();
    EXPECT_EQ(play->playPhase, 5u);
    EXPECT_EQ(g_pRoomMgr->roomNumber, static_cast<int32_t>(number));
    // The own dancer wears what the world's bag puts on it.
    const CPlayerInfo* me = g_pRoomMgr->places[g_pRoomMgr->ownPlace];
    ASSERT_NE(me, nullptr);
    for (int slot = 0; slot < 11; ++slot) {
        for (const world::BagItem& item : w.bag) {
            if (item.slot == w.player.equipSlots[slot]) {
                EXPECT_EQ(me->equippedItems[slot], static_cast<int32_t>(item.id))
                    << "slot " << slot;
            }
        }
    }
    // The player's frame follows one drawn: what the board draws depends on what the frame
    // before found (the MoveUp board shows once a frame has found its page).
    pictures.Draw();
    test::ExpectGolden(golden, pictures.Draw());
}

// The middle of measure 5 (192 ticks a measure).
TEST(SampleWorldPlayGolden, TheSampleRoomsSongOnItsStage) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    world::World w;
    ASSERT_TRUE(test::LoadSampleWorld(w));
    ExpectSongGolden(w, 100, 5 * 192 + 96, "world-play");
}

TEST(SampleWorldPlayGolden, TheMoveUpRoomsSong) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    world::World w;
    ASSERT_TRUE(test::LoadSampleWorld(w, {"world-modes.txt"}));
    ExpectSongGolden(w, 128, 5 * 192 + 96, "world-moveup-play");
}

} // namespace
