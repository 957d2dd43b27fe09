// Whole songs in process: the real playing state from the start message to the room again.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "state/play/Replay.h"
#include "state/play/ScoreFollow.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/CameraMgr.h"
#include "system/MotionLibrary.h"
#include "tests/support/PlayHarness.h"

namespace {

using test::PlayHarness;

struct SongRun {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sent;
    std::vector<ReplayPlayerRecord> records;
};

bool SameRecords(const std::vector<ReplayPlayerRecord>& a,
                 const std::vector<ReplayPlayerRecord>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].place != b[i].place || a[i].step != b[i].step || a[i].position != b[i].position ||
            a[i].length != b[i].length || a[i].score != b[i].score || a[i].life != b[i].life) {
            return false;
        }
    }
    return true;
}

// Plays the song with three players, notes 3, 10 and 20 let pass, up to the results.
SongRun PlayToResults(PlayHarness& h) {
    h.skipped = {3, 10, 20};
    EXPECT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 6; }));
    CStateGameplay* play = h.Play();
    SongRun run;
    if (play == nullptr) {
        return run;
    }
    for (const CMsg& msg : h.AllSent()) {
        run.sent.push_back({msg.GetID(), msg.Body()});
    }
    for (int p = 0; p < 3; ++p) {
        const auto& list = play->replay->Records(p, 0);
        run.records.insert(run.records.end(), list.begin(), list.end());
    }
    return run;
}

TEST(WholeSong, APressScriptGivesTheTableAndTheRoomComesBack) {
    SongRun run;
    {
        PlayHarness h(3);
        run = PlayToResults(h);
        CStateGameplay* play = h.Play();
        ASSERT_NE(play, nullptr);
        ASSERT_NE(play->placeDancers[0], nullptr);

        // Judged: 29 hits in runs of 3, 6, 9 and 11, three misses; life ends full.
        ASSERT_NE(play->resultsDialog, nullptr);
        EXPECT_TRUE(play->resultsDialog->Sent4016());
        EXPECT_EQ(play->replay->GetState(), CReplay::CLOCK);
        EXPECT_EQ(h.ServerScore(0), 2900u);
        EXPECT_NE(h.ServerScore(1), h.ServerScore(2)) << "each other player dances its own way";

        const std::vector<CMsg> ready = h.Sent(4027);
        EXPECT_EQ(ready.size(), 1u);
        const std::vector<CMsg> reports = h.Sent(4014);
        ASSERT_GE(reports.size(), 8u);
        // The first step ends as note 0 is hit: rate 1, the length of group 2 (3 s), full life.
        const CMsg first = play::StepReport(0, 3.0f, {1, 0, 0, 0}, 1, 1000);
        EXPECT_EQ(reports[0].Body(), first.Body());
        // The second holds notes 1-4 with note 3 missed: 3 of 4 reports 0; 1000 - 50 + 6.
        const CMsg second = play::StepReport(1, 0.0f, {3, 0, 0, 1}, 3, 956);
        EXPECT_EQ(reports[1].Body(), second.Body());
        uint32_t perfect = 0, cool = 0, miss = 0, maxCombo = 0;
        int32_t hp = 0;
        for (CMsg report : reports) {
            report.Clear();
            uint32_t step = 0, p = 0, c = 0, b = 0, m = 0;
            float value = 0;
            report >> step;
            play::ReadF32(report, &value);
            report >> p >> c >> b >> m >> maxCombo >> hp;
            perfect += p;
            cool += c;
            miss += m;
        }
        EXPECT_EQ(perfect + cool, 29u);
        EXPECT_EQ(miss, 3u);
        EXPECT_EQ(maxCombo, 11u);
        EXPECT_EQ(hp, 1000);

        const std::vector<CMsg> results = h.Sent(4016);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Body()[0], 0);
        EXPECT_EQ(play->resultsDialog->RevealedRows() <= 3, true);

        // OK: back to the room, whose data is asked for again.
        play->resultsDialog->OnOkClick();
        EXPECT_TRUE(h.RunUntil([&] { return h.CurrentState() == 6; }, 50));
        EXPECT_EQ(h.Sent(3013).size(), 1u);
    }
    // A second run of the same script sends the same bytes and records the same steps.
    {
        PlayHarness again(3);
        const SongRun second = PlayToResults(again);
        ASSERT_EQ(second.sent.size(), run.sent.size());
        for (size_t i = 0; i < run.sent.size(); ++i) {
            EXPECT_EQ(second.sent[i], run.sent[i]) << "message " << i;
        }
        EXPECT_TRUE(SameRecords(second.records, run.records));
        EXPECT_FALSE(run.records.empty());
    }
}

// The song's dance motions are added to the motion library for the song alone: leaving the
// state releases them, as the next song's are added from the start again.
TEST(WholeSong, LeavingReleasesTheSongsMotions) {
    CMotionLibrary motions;
    PlayHarness h(2);
    ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 5; }));
    h.states->ChangeState(6);
    ASSERT_TRUE(h.RunUntil([&] { return h.CurrentState() == 6; }, 50));
    EXPECT_EQ(motions.AddMotionPair("dance_a"), 0u) << "none of the song's left";
}

// The level-9 mission (four items in the bag's upper slots) counts what the lobby's item
// list left in the user model: 4016 carries the mission flag.
TEST(WholeSong, TheLevelNineMissionCountsTheLobbysBag) {
    for (int32_t items : {3, 4}) {
        SCOPED_TRACE(items);
        PlayHarness h(2);
        h.users.GetLocalPlayer()->level = 9;
        h.users.bagSlotItemCount = items;
        ASSERT_TRUE(h.RunUntil([&] { return !h.Sent(4016).empty(); }));
        EXPECT_EQ(h.Sent(4016)[0].Body(), (std::vector<uint8_t>{0, uint8_t(items >= 4)}));
    }
}

TEST(WholeSong, ASoloPlayerWhoDiesReportsOnceAndGetsTheResults) {
    PlayHarness h(1);
    for (int i = 0; i < PlayHarness::kNotes; ++i) {
        h.skipped.insert(i);
    }
    ASSERT_TRUE(
        h.RunUntil([&] { return h.Play() != nullptr && h.Play()->resultsDialog != nullptr; }));
    CStateGameplay* play = h.Play();
    EXPECT_EQ(play->gameOverShow, 3u);
    EXPECT_EQ(play->roundEnd, 1);
    int deaths = 0;
    for (const CMsg& msg : h.Sent(4014)) {
        CMsg copy = msg;
        copy.Clear();
        uint32_t step = 0, zero = 1;
        copy >> step >> zero;
        int32_t hp = 0;
        uint32_t skip = 0;
        for (int i = 0; i < 5; ++i) {
            copy >> skip;
        }
        copy >> hp;
        deaths += hp == -150 ? 1 : 0;
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(play->ownDancer->hp, -150);
    EXPECT_EQ(play->ownDancer->finishState, 3);
}

TEST(WholeSong, HostileMessagesInPlayChangeNothing) {
    PlayHarness h(3);
    ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 5; }));
    CStateGameplay* play = h.Play();
    const int32_t scores[3] = {play->dancers[0]->score, play->dancers[1]->score,
                               play->dancers[2]->score};
    play::PlaceScore s;
    s.place = 1;
    s.group = 1;
    s.score = 99999;
    std::vector<CMsg> whole = {
        play::PlaceScoreMsg(s, false, 0),
        CMsg().ID(4028) << uint32_t{5},
        CMsg().ID(3007) << uint8_t{1},
        CMsg().ID(3006) << int32_t{0},
        CMsg().ID(4036) << uint8_t{1} << uint16_t{2},
        CMsg().ID(4045) << uint8_t{1} << uint16_t{5},
        CMsg().ID(4075) << uint8_t{0} << uint32_t{3},
        CMsg().ID(4071) << uint8_t{0} << uint32_t{3},
        CMsg().ID(2030) << uint32_t{1} << uint32_t{2},
        CMsg().ID(4030) << uint8_t{1},
        CMsg().ID(4018) << uint32_t{1},
    };
    for (const CMsg& full : whole) {
        for (size_t cut = 0; cut < full.Body().size(); ++cut) {
            CMsg msg;
            msg.ID(full.GetID()).SetBody({full.Body().begin(), full.Body().begin() + cut});
            play->OnNetMessage(msg);
        }
    }
    EXPECT_EQ(play->playPhase, 5u);
    EXPECT_EQ(play->playerCount, 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(play->dancers[i], nullptr);
        EXPECT_EQ(play->dancers[i]->score, scores[i]);
    }
    // A place past the players and a length that is not a number are dropped too.
    s.place = 6;
    CMsg far = play::PlaceScoreMsg(s, false, 0);
    play->OnNetMessage(far);
    s.place = 1;
    s.length = std::numeric_limits<float>::quiet_NaN();
    CMsg nan = play::PlaceScoreMsg(s, false, 0);
    play->OnNetMessage(nan);
    EXPECT_EQ(play->dancers[1]->score, scores[1]);
    // Whole, the same score moves the dancer.
    s.length = 1.0f;
    CMsg good = play::PlaceScoreMsg(s, false, 0);
    play->OnNetMessage(good);
    EXPECT_EQ(play->dancers[1]->score, 99999);
}

} // namespace

namespace {

TEST(WholeSong, ASpectatorWatchesReportsNothingAndStillGetsTheResults) {
    test::PlayHarness h(3, 6);
    ASSERT_TRUE(
        h.RunUntil([&] { return h.Play() != nullptr && h.Play()->resultsDialog != nullptr; }));
    CStateGameplay* play = h.Play();
    EXPECT_EQ(play->spectator, 1);
    EXPECT_EQ(play->ownDancer, nullptr);
    EXPECT_EQ(play->ownDisplayIndex, 6);
    EXPECT_TRUE(h.Sent(4014).empty());
    // The replay records every player although the spectator reports nothing.
    EXPECT_EQ(play->replay->GetPlayerCount(), 3u);
    // The results come, but a spectator's replay clock does not start.
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sent(4016).empty(); }, 100));
    h.RunUntil([] { return false; }, 20);
    EXPECT_NE(play->replay->GetState(), CReplay::CLOCK);
}

} // namespace

namespace {

TEST(WholeSong, ResultsForPlacesPastThePlayersAreSkipped) {
    test::PlayHarness h(1);
    for (int i = 0; i < test::PlayHarness::kNotes; ++i) {
        h.skipped.insert(i);
    }
    ASSERT_TRUE(
        h.RunUntil([&] { return h.Play() != nullptr && h.Play()->resultsDialog != nullptr; }));
    CStateGameplay* play = h.Play();
    play->resultsDialog->Show(); // opens: 4016 goes out
    std::vector<ResultRow> rows(3);
    rows[0].place = 9;
    rows[1].place = 200;
    rows[2].place = 0;
    rows[2].rank = 1;
    rows[2].resultScore = 70;
    CMsg results = ResultsMsg(rows, ResultsLayout{});
    play->OnNetMessage(results);
    EXPECT_EQ(play->replay->GetState(), CReplay::CLOCK);
    EXPECT_EQ(h.room.gameStarted, 0);
}

} // namespace

namespace {

// Teams of two (layout 1): the front spot of team 1 goes to its better scorer, who moves
// to the team's front point while the old holder takes the new one's place; team 2's
// equal scores keep their holder.
TEST(WholeSong, ATeamsBetterScorerTakesItsFrontSpot) {
    PlayHarness h(4);
    h.room.teamLayout = 1;
    const uint8_t teams[4] = {1, 1, 2, 2};
    for (int p = 0; p < 4; ++p) {
        h.players[p].team = teams[p];
    }
    h.server.dancers[3] = test::ScriptedDancer(2); // team 2 dances alike: equal scores
    for (int i = 0; i < 8; ++i) {
        h.skipped.insert(i); // the local player (team 1) misses the first step
    }
    ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 5; }));
    CStateGameplay* play = h.Play();
    EXPECT_EQ(play->spotSeat[0], 0);
    EXPECT_EQ(play->spotSeat[1], 2);
    ASSERT_TRUE(h.RunUntil([&] { return play->spotSeat[0] == 1; }));
    for (int i = 0; i < 70; ++i) { // past the second of the move
        h.Frame();
    }
    EXPECT_EQ(play->moveActive[0], 0);
    EXPECT_EQ(play->spotSeat[1], 2) << "equal scores keep the holder";
    EXPECT_EQ(play->spotList[0], 1);
    EXPECT_EQ(play->spotList[1], 2);
    EXPECT_EQ(play->spotList[2], -1);
    const auto at = [&](int place) { return play->dancers[play->seatToDancer[place]]->stagePosition; };
    EXPECT_FLOAT_EQ(at(1).x, -25);
    EXPECT_FLOAT_EQ(at(1).z, 0);
    EXPECT_FLOAT_EQ(at(0).x, -75);
    EXPECT_FLOAT_EQ(at(0).z, 50);
    EXPECT_FLOAT_EQ(at(2).x, 25) << "team 2's holder stays on its front point";
}

} // namespace

namespace {

// The camera's follow point: the own dancer; the watched place's dancer for a spectator or
// a player who is out, left as it was when that place has no dancer; leaving clears it.
TEST(WholeSong, TheCameraFollowsTheOwnOrTheWatchedDancer) {
    CCameraMgr cameras;
    const auto dancerOf = [](CStateGameplay* play, int place) -> const void* {
        return play->dancers[play->seatToDancer[place]];
    };
    {
        PlayHarness h(3, 6);
        ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 5; }));
        CStateGameplay* play = h.Play();
        EXPECT_EQ(cameras.followObject, dancerOf(play, 0)) << "a spectator watches place 0";
        play->watchedPlace = 2;
        h.Frame();
        EXPECT_EQ(cameras.followObject, dancerOf(play, 2));
        play->dancers[play->seatToDancer[2]]->stagePosition = D3DXVECTOR3{12, 0, -30};
        h.Frame();
        EXPECT_FLOAT_EQ(cameras.followPoint.x, 12);
        EXPECT_FLOAT_EQ(cameras.followPoint.z, -30);
        play->watchedPlace = 4; // no player there
        h.Frame();
        EXPECT_EQ(cameras.followObject, dancerOf(play, 2));
        EXPECT_FLOAT_EQ(cameras.followPoint.x, 12);
    }
    {
        PlayHarness h(3);
        ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 5; }));
        CStateGameplay* play = h.Play();
        EXPECT_EQ(cameras.followObject, play->ownDancer);
        play->watchedPlace = 1;
        h.Frame();
        EXPECT_EQ(cameras.followObject, play->ownDancer) << "a living player follows itself";
        play->ownDancer->hp = -150;
        h.Frame();
        EXPECT_EQ(cameras.followObject, dancerOf(play, 1));
        h.states->ChangeState(6);
        ASSERT_TRUE(h.RunUntil([&] { return h.CurrentState() == 6; }, 50));
        EXPECT_EQ(cameras.followObject, nullptr);
    }
}

} // namespace

namespace {

// A player who leaves (3007) and another's combo (4036) during the song, recorded on a
// frame clock an hour from its start, fall due in the view after the song when their play
// time comes: the leaver's dancer leaves the view, the combo shows. Rooms of two and six.
TEST(WholeSong, ALeaverAndACombosEventsFallDueInTheViewAfterTheSong) {
    for (int players : {2, 6}) {
        SCOPED_TRACE(players);
        PlayHarness h(players);
        h.clock.counter += 3600 * test::ExactClock::kCountsPerSecond;
        const uint8_t leaver = 1;
        const auto combo = static_cast<uint8_t>(players - 1);
        ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->stepIndex >= 2; }));
        CStateGameplay* play = h.Play();
        CMsg comboMsg;
        comboMsg.ID(4036) << combo << uint16_t{2};
        h.net->incoming.push_back(comboMsg);
        h.Frame();
        const uint32_t comboAt = play->GetPlayTime();
        for (int i = 0; i < 30; ++i) {
            h.Frame();
        }
        CMsg left;
        left.ID(3007) << leaver << uint8_t{0} << uint8_t{0}; // the place, master and room state
        h.net->incoming.push_back(left);
        h.Frame();
        const uint32_t leftAt = play->GetPlayTime();
        ASSERT_TRUE(h.RunUntil([&] { return play->playPhase == 6; }));
        CReplay* replay = play->replay;
        const auto offset = static_cast<uint32_t>(replay->GetStartOffset());
        ASSERT_GT(offset, 0u);
        // When each event first leaves the pending state, on the view's clock.
        const auto indexOf = [&](int kind) {
            for (size_t i = 0; i < replay->Events().size(); ++i) {
                if (replay->Events()[i].kind == kind) {
                    return static_cast<int>(i);
                }
            }
            return -1;
        };
        const int comboEvent = indexOf(6);
        const int leftEvent = indexOf(1);
        ASSERT_GE(comboEvent, 0);
        ASSERT_GE(leftEvent, 0);
        int64_t comboDue = -1, leftDue = -1;
        ASSERT_TRUE(h.RunUntil(
            [&] {
                const uint32_t now = h.localTime->time - replay->GetClockBase();
                const auto& events = replay->Events();
                if (play->replayStep == 2) {
                    if (comboDue < 0 && events[comboEvent].state != ReplayEvent::PENDING) {
                        comboDue = now;
                    }
                    if (leftDue < 0 && events[leftEvent].state != ReplayEvent::PENDING) {
                        leftDue = now;
                    }
                }
                return comboDue >= 0 && leftDue >= 0;
            },
            1200));
        EXPECT_NEAR(static_cast<double>(comboDue), static_cast<double>(comboAt - offset), 17.0);
        EXPECT_NEAR(static_cast<double>(leftDue), static_cast<double>(leftAt - offset), 17.0);
        h.Frame();
        EXPECT_EQ(replay->GetPlaceState(leaver), CReplay::LEFT);
        ASSERT_NE(play->placeDancers[leaver], nullptr);
        EXPECT_FALSE(play->placeDancers[leaver]->IsRingRunning()) << "the leaver left the view";
        ASSERT_NE(play->placeDancers[combo], nullptr);
        EXPECT_TRUE(play->placeDancers[combo]->IsComboRunning());
        EXPECT_EQ(play->placeDancers[combo]->GetComboLevel(), 2);
    }
}

} // namespace
