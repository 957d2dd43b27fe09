// The match playing state's rounds: the five round requests and their answers, the ready
// exchange, the round start times, the next round, the way out of a refused round, and the
// round messages a hostile server may send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "state/match/MatchMessages.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/ScoreReport.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "system/PasFile.h"
#include "tests/state/match/MatchFixture.h"

namespace {

using test::MatchWorld;

TEST(MatchRounds, ThresholdsSongIndexAndClock) {
    struct Case {
        uint32_t notes;
        int32_t first, second, full;
    };
    for (const Case& c : {Case{199, 60, 92, 160}, Case{200, 120, 184, 320}, Case{0, 60, 92, 160},
                          Case{1199, 360, 552, 960}, Case{1200, 420, 644, 1120},
                          Case{100000, 420, 644, 1120}}) {
        const match::RoundThresholds t = match::ThresholdsOfNotes(c.notes);
        EXPECT_EQ(t.first, c.first) << c.notes;
        EXPECT_EQ(t.second, c.second) << c.notes;
        EXPECT_EQ(t.full, c.full) << c.notes;
    }
    EXPECT_EQ(match::SongIndexOf(0x01000005), 5u);
    EXPECT_EQ(match::SongIndexOf(0x02000005), 0x02000005u);
    uint32_t t = 0;
    EXPECT_TRUE(match::StartReached(1000, 1000, &t));
    EXPECT_EQ(t, 0u);
    EXPECT_TRUE(match::StartReached(5, 0xFFFFFFF0u, &t)); // across the wrap
    EXPECT_EQ(t, 21u);
    EXPECT_FALSE(match::StartReached(1000, 1010, &t)); // ahead: waits
}

// Five requests, each after the answer to the one before; the marked-note tables in
// sub-mode 2; 2511; 2506 gives 4027 and 4028 gives 2031.
TEST(MatchRounds, RequestsInOrderThenReadyAndStart) {
    for (uint8_t subMode : {0, 2}) {
        MatchWorld w(2, 0, 0, 0, subMode);
        CStateGameplayMatch& s = w.Start();
        EXPECT_TRUE(s.IsLoading());
        s.MainStep();
        EXPECT_FALSE(s.IsLoading());
        static constexpr uint8_t kLevels[5] = {0, 1, 2, 0, 1};
        for (uint8_t r = 0; r < 5; ++r) {
            ASSERT_EQ(w.Ids(), std::vector<uint16_t>{2503});
            EXPECT_EQ(w.net().sent.back().Body(), std::vector<uint8_t>{r});
            EXPECT_EQ(w.net().flags.back(), 1);
            w.net().sent.clear();
            w.net().flags.clear();
            CMsg answer = w.RoundData(0x01000000u + r, kLevels[r]);
            s.OnNetMessage(answer);
            EXPECT_EQ(s.m_roundSongIndex[r], r);
            EXPECT_EQ(s.m_roundLevel[r], kLevels[r]);
            s.MainStep();
        }
        EXPECT_EQ(w.Ids(), subMode == 2 ? (std::vector<uint16_t>{4068, 2511})
                                        : (std::vector<uint16_t>{2511}));
        if (subMode == 2) {
            EXPECT_EQ(w.net().sent[0].Body().size(), 600u);
        }
        w.net().sent.clear();
        s.MainStep(); // once only
        EXPECT_TRUE(w.net().sent.empty());
        CMsg fifthAgain = w.RoundData(0x01000000u, 0);
        s.OnNetMessage(fifthAgain); // a sixth answer: nothing to load
        EXPECT_TRUE(w.net().sent.empty());

        CMsg ready = w.StartEntries(6);
        s.OnNetMessage(ready);
        EXPECT_EQ(s.m_roundPhase, 2);
        EXPECT_EQ(w.Ids(), std::vector<uint16_t>{4027});
        // Entries are kept only in the normal view of a room without ShowTime.
        EXPECT_EQ(s.m_startEntries.size(), subMode == 0 ? 6u : 0u);
        s.OnNetMessage(ready); // again: ignored
        EXPECT_EQ(w.Ids(), std::vector<uint16_t>{4027});
        w.net().sent.clear();
        CMsg go;
        go.ID(4028) << uint32_t{5000};
        s.OnNetMessage(go);
        EXPECT_EQ(s.m_roundPhase, 3);
        EXPECT_EQ(s.m_roundStartTime, 5000u);
        EXPECT_EQ(w.Ids(), std::vector<uint16_t>{2031});
        CMsg goAgain;
        goAgain.ID(4028) << uint32_t{9000};
        s.OnNetMessage(goAgain);
        EXPECT_EQ(s.m_roundStartTime, 5000u);
    }
}

TEST(MatchRounds, SongListAboveOneLoadsNoChartAndTheRoundEndsAtItsStart) {
    MatchWorld w(2, 0, 0, 0, 0);
    w.room.deviceList = 2;
    CStateGameplayMatch& s = w.Start();
    w.LoadRounds(s);
    for (uint8_t r = 0; r < 5; ++r) {
        EXPECT_EQ(s.m_roundChartLoaded[r], 0);
    }
    s.m_roundPhase = 3;
    s.m_roundStartTime = w.server().now;
    s.MainStep();
    ASSERT_EQ(s.m_roundPhase, 4);
    ASSERT_NE(s.RoundNote(0), nullptr);
    EXPECT_EQ(s.RoundNote(0)->GetState(), CNewNote::STATE_OVER);
}

// The song starts at 0 ms in normal rooms, 5000 ms into an item battle and 6200 ms into a
// ShowTime round; a start ahead of the server clock waits.
TEST(MatchRounds, SongStartTimes) {
    struct Case {
        uint8_t mode, showTime;
        uint32_t startsAt;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{5, 0, 5000}, Case{0, 1, 6200}}) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << " " << int{c.showTime});
        MatchWorld w(2, 0, c.mode, c.showTime, 1); // lean view: no gauge widget
        CStateGameplayMatch& s = w.Start();
        w.LoadRounds(s);
        s.m_roundPhase = 3;
        s.m_roundStartTime = 100000;
        w.server().now = 100000 - 10; // ahead of the clock
        s.MainStep();
        EXPECT_EQ(s.m_roundPhase, 3);
        if (c.startsAt > 0) {
            w.server().now = 100000 + c.startsAt - 1;
            s.MainStep();
            EXPECT_EQ(s.m_roundPhase, 3);
        }
        w.server().now = 100000 + c.startsAt;
        s.MainStep();
        EXPECT_EQ(s.m_roundPhase, 4);
    }
}

// The ShowTime intro: from 800 ms the gauge steps to the second level and the full value,
// 1200 ms apart, then drops to 0; the lean view shows no steps.
TEST(MatchRounds, ShowTimeIntroStepsTheGaugeInTheNormalViewOnly) {
    for (uint8_t subMode : {0, 1}) {
        SCOPED_TRACE(int{subMode});
        MatchWorld w(2, 0, 0, 1, subMode);
        CStateGameplayMatch& s = w.Start();
        w.LoadRounds(s);
        s.m_roundPhase = 3;
        s.m_roundStartTime = 50000;
        uint8_t steps = 0;
        bool dropped = false;
        for (uint32_t t = 0; t < 6200; t += 100) {
            w.server().now = 50000 + t;
            w.local().time += 100;
            s.MainStep();
            steps = std::max(steps, s.m_introStepCount);
            if (t == 700) {
                EXPECT_EQ(s.m_introStepCount, 0); // nothing before 800 ms
            }
            if (s.m_pGauge != nullptr && steps == 3 && s.m_introStepTime == 0) {
                dropped = true;
            }
        }
        EXPECT_EQ(s.m_roundPhase, 3);
        EXPECT_EQ(steps, subMode == 0 ? 3 : 1);
        EXPECT_EQ(dropped, subMode == 0);
        EXPECT_EQ(s.m_pGauge != nullptr, subMode == 0);
        w.server().now = 56200;
        s.MainStep();
        EXPECT_EQ(s.m_roundPhase, 4);
    }
}

// 4021 once a round (a watcher's too); none after the player is out, nor after the fifth
// round. The server's 4022 starts the next round also for a player who is out and did not
// ask (its out animation still showing, its results not yet); none past the fifth round,
// none before the match has started, and a repeat moves nothing.
TEST(MatchRounds, NextRoundOnceAndNoneAfterTheEnd) {
    struct Case {
        uint8_t own, round, eliminated;
        bool asks, moves;
    };
    for (const Case& c :
         {Case{0, 0, 0, true, true}, Case{0, 3, 0, true, true}, Case{0, 4, 0, false, false},
          Case{0, 2, 1, false, true}, Case{7, 1, 0, true, true}, Case{7, 4, 0, false, false}}) {
        SCOPED_TRACE(testing::Message() << "place " << int{c.own} << " round " << int{c.round}
                                        << " out " << int{c.eliminated});
        MatchWorld w(6, c.own, 0, 0, 0);
        CStateGameplayMatch& s = test::Seated(w, 6, c.own);
        CMsg early;
        early.ID(4022) << uint32_t{777};
        s.OnNetMessage(early); // before the match has started
        EXPECT_EQ(s.m_currentRound, 0);
        s.m_currentRound = c.round;
        s.m_eliminated = c.eliminated;
        if (c.eliminated != 0) {
            s.m_outState = 2;
            s.m_outFrameCount = 5;
            s.m_deathTime = w.local().time;
        }
        s.m_roundPhase = 5;
        s.m_songStarted = 1;
        s.RoundNote(c.round)->SetState(CNewNote::STATE_OVER);
        w.net().sent.clear();
        s.MainStep();
        s.MainStep();
        EXPECT_EQ(w.Count(4021), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(w.net().flags.back(), 0);
        }
        CMsg next;
        next.ID(4022) << uint32_t{123456};
        s.OnNetMessage(next);
        EXPECT_EQ(s.m_currentRound, c.moves ? c.round + 1 : c.round);
        if (c.moves) {
            EXPECT_EQ(s.m_roundPhase, 3);
            EXPECT_EQ(s.m_roundStartTime, 123456u);
            EXPECT_EQ(s.m_stepIndex, 0);
            EXPECT_EQ(s.m_nextRoundRequested, 0);
            EXPECT_EQ(s.m_songStarted, c.eliminated) << "a player who is out keeps watching";
            s.OnNetMessage(next); // a repeat moves nothing
            EXPECT_EQ(s.m_currentRound, c.round + 1);
        }
    }
}

// A refused round (result not 0) leaves as the results dialog leaves a match server.
TEST(MatchRounds, RefusedRoundLeavesForTheWebPage) {
    MatchWorld w(2, 0, 0, 0, 0);
    CStateGameplayMatch& s = w.Start();
    s.MainStep();
    w.net().sent.clear();
    CMsg refused;
    refused.ID(2504) << int32_t{3};
    s.OnNetMessage(refused);
    EXPECT_EQ(w.Ids(), std::vector<uint16_t>{1009});
    EXPECT_EQ(s.m_pendingState, 16);
    EXPECT_EQ(w.config.webPageCode, 10);
    s.MainStep();
    s.OnNetMessage(refused);
    EXPECT_EQ(w.Ids(), std::vector<uint16_t>{1009}); // no further request
}

// Round messages cut at every length, an item grid past its body, a short 2506, a rate
// that is not finite and short marked-note tables change nothing.
TEST(MatchRounds, HostileRoundMessagesChangeNothing) {
    for (uint8_t mode : {0, 5}) {
        MatchWorld w(2, 0, mode, 0, 0);
        CStateGameplayMatch& s = w.Start();
        s.MainStep();
        const CMsg whole = w.RoundData(0x01000003, 1);
        for (std::size_t n = 0; n < whole.Body().size(); ++n) {
            CMsg cut;
            cut.ID(2504);
            cut.SetBody(std::vector<uint8_t>(whole.Body().begin(), whole.Body().begin() + n));
            s.OnNetMessage(cut);
            ASSERT_EQ(s.m_requestRound, 0) << n;
            ASSERT_EQ(s.m_roundSongIndex[0], 0u) << n;
        }
        if (mode == 5) {
            CMsg wide = w.RoundData(0x01000003, 1, 200, 200); // 40000 cells in a short body
            s.OnNetMessage(wide);
            EXPECT_EQ(s.m_requestRound, 0);
        }
        s.OnNetMessage(const_cast<CMsg&>(whole));
        EXPECT_EQ(s.m_requestRound, 1);
        if (mode == 5) {
            EXPECT_EQ(w.room.GetRoundGridCell(0, 5, 3), 0x40 | 5); // row 5, column 3
        }
    }
    MatchWorld w(2, 0, 0, 0, 0);
    CStateGameplayMatch& s = w.Start();
    w.LoadRounds(s);
    const CMsg ready = w.StartEntries(6);
    for (std::size_t n = 0; n < ready.Body().size(); ++n) {
        CMsg cut;
        cut.ID(2506);
        cut.SetBody(std::vector<uint8_t>(ready.Body().begin(), ready.Body().begin() + n));
        s.OnNetMessage(cut);
        ASSERT_EQ(s.m_roundPhase, 0) << n;
        ASSERT_TRUE(s.m_startEntries.empty()) << n;
    }
    CMsg score = match::BoardScoreMsg({}, false);
    std::vector<uint8_t> body = score.Body();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(body.data() + 5, &nan, 4);
    score.SetBody(body);
    match::BoardScore read;
    read.score = 77;
    EXPECT_FALSE(match::ReadBoardScore(score, false, &read));
    EXPECT_EQ(read.score, 77u);
    const CMsg st = match::BoardScoreMsg({3, 4, 1.0f, 9, -20, 5, {}, 11}, true);
    EXPECT_EQ(st.Body().size(), 37u);
    CMsg stCopy = st;
    ASSERT_TRUE(match::ReadBoardScore(stCopy, true, &read));
    EXPECT_EQ(read.showTimeBonus, 11u);
    EXPECT_EQ(read.hp, -20);
    CMsg stShort = st;
    stShort.SetBody(std::vector<uint8_t>(st.Body().begin(), st.Body().end() - 1));
    EXPECT_FALSE(match::ReadBoardScore(stShort, true, &read));
}

} // namespace
