// A match end to end, headless: the in-process loopback server speaking the sample world,
// the real network library and state manager; the match lobby seats the player in a match
// room, the room's countdown starts the match, five rounds with presses through the input
// mapper (the own score counting up on the screen), the end motions, the results and the
// dialog's timed close to the web page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/Replay.h"
#include "state/play/StatisticDlg.h"
#include "system/StateMgr.h"
#include "tests/state/match/WorldRoad.h"
#include "tools/loopback/WorldRoom.h"

namespace {

using roadtest::RoadRecord;

struct RoomKind {
    uint8_t kind; // the world's match room: 0 normal, 1 ShowTime, 2 item battle
};

class MatchEndToEnd : public roadtest::WorldRoad {
protected:
    // The world with the player's match seat at place 0 of a room of the kind; its lobby
    // seats and its room starts after a short wait.
    void Start(uint8_t kind) {
        WorldRoad::Start(5, false, [kind](world::World& w) {
            w.match.seats = {world::MatchSeat{"dancer1", kind, 0}};
            w.match.seatAfter = 1000;
            w.match.endIn = 2000;
            w.match.lockAfter = 0;
            w.match.unlockAfter = 0;
        });
    }

    // The match lobby to the web page after the results; the record of what was sent.
    void Road(const RoomKind& k, RoadRecord& record) {
        ASSERT_NO_FATAL_FAILURE(Start(k.kind));
        Send(CMsg().ID(2000));
        ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
        states->ChangeState(4);
        ASSERT_TRUE(RunUntil([&] { return Running(7); }))
            << "state " << states->GetCurrentStateId();
        EXPECT_EQ(room->ownPlace, 0);
        ASSERT_TRUE(RunUntil([&] { return Running(11) && Match() != nullptr; }))
            << "state " << states->GetCurrentStateId() << " 4041 " << seen.ids[4041];
        for (uint8_t r = 0; r < 5; ++r) {
            ASSERT_TRUE(RunUntil([&] {
                return Match()->m_currentRound == r && Match()->m_roundPhase == 5;
            })) << "round "
                << int(r) << " now " << int(Match()->m_currentRound) << " phase "
                << int(Match()->m_roundPhase) << " 4022 " << seen.ids[4022];
            ASSERT_NE(Match()->m_pMyDancer, nullptr);
            if (r == 1) {
                ASSERT_NO_FATAL_FAILURE(ExpectOwnScoreCountsUp());
            }
        }
        EXPECT_GT(Match()->m_outFrameCount, 0u) << "the out animation of the sample pack";
        ASSERT_TRUE(RunUntil([&] { return Match()->m_pResultDlg != nullptr; }))
            << "result phase " << int(Match()->m_resultPhase) << " 4018 " << seen.ids[4018];
        EXPECT_EQ(Match()->m_resultMotionsDone, Match()->m_dancerCount) << "every end motion";
        ASSERT_TRUE(RunUntil([&] { return seen.ids[4018] == 1; }));
        EXPECT_GT(Match()->m_pMyDancer != nullptr ? Match()->m_pMyDancer->score : 1, 0);
        // The six players' rows of 4018, each shown.
        ASSERT_TRUE(RunUntil([&] { return Match()->m_pResultDlg->RevealedRows() == 6; }))
            << "rows " << Match()->m_pResultDlg->RevealedRows();
        EXPECT_TRUE(Match()->PlaybackRunning()) << "the recorded match plays behind the results";
        record.replay = Match()->m_pReplay->Events();
        // Nobody presses OK: the dialog closes itself.
        ASSERT_TRUE(RunUntil([&] { return Running(16); }))
            << "state " << states->GetCurrentStateId();
        record.sent = SentThroughTheLeave();
        EXPECT_EQ(roadtest::CountOf(record.sent, 1009), 1u);
        Stop();
    }
};

TEST_F(MatchEndToEnd, NormalRoomTwiceTheSame) {
    roadtest::ExpectSameTwice([this](RoadRecord& r) { Road(RoomKind{0}, r); });
}

TEST_F(MatchEndToEnd, ShowTimeRoomTwiceTheSame) {
    roadtest::ExpectSameTwice([this](RoadRecord& r) { Road(RoomKind{1}, r); });
}

TEST_F(MatchEndToEnd, ItemBattleRoomTwiceTheSame) {
    roadtest::ExpectSameTwice([this](RoadRecord& r) { Road(RoomKind{2}, r); });
}

} // namespace
