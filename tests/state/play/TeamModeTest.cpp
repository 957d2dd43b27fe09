// The male-against-female team mode: its rules as tables, and whole four-player team songs
// in process (two rounds, the round switch, the result show and the team results).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "2DControl/CtlNotesShow.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteFile.h"
#include "note/SongMgr.h"
#include "system/PasFile.h"
#include "system/SceneNode.h"
#include "platform/text/Gbk.h"
#include "state/play/Replay.h"
#include "state/play/ReplayReader.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "state/play/TeamRules.h"
#include "tests/support/PlayHarness.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/scenekit/PasWriter.h"

namespace {

using test::PlayHarness;
using Bytes = std::vector<uint8_t>;

TEST(TeamRules, SpotsAndFightersOfFourAndSix) {
    struct Row {
        uint32_t players;
        int32_t slot;
        float x, z, facing, finalFacing;
    };
    const Row rows[] = {{6, 0, -30, -20, 270, 0}, {6, 2, -90, 20, 330, 330},
                        {6, 3, 30, -20, 90, 0},   {6, 5, 90, 20, 55, 55},
                        {4, 0, -30, -20, 270, 0}, {4, 1, -50, 60, 305, 305},
                        {4, 2, 30, -20, 90, 0},   {4, 3, 50, 60, 30, 30}};
    for (const Row& r : rows) {
        play::TeamSpot s;
        ASSERT_TRUE(play::TeamSpotOf(r.players, r.slot, &s)) << r.players << " " << r.slot;
        EXPECT_EQ(s.x, r.x);
        EXPECT_EQ(s.z, r.z);
        EXPECT_EQ(s.facing, r.facing);
        EXPECT_EQ(s.finalFacing, r.finalFacing);
    }
    play::TeamSpot s;
    EXPECT_FALSE(play::TeamSpotOf(4, 4, &s));
    EXPECT_FALSE(play::TeamSpotOf(5, 0, &s));
    EXPECT_FALSE(play::TeamSpotOf(6, -1, &s));

    // Four players fight in (0, 2) then (1, 3); six in (0, 3), (1, 4), (2, 5).
    const int32_t fights[][4] = {{4, 0, 0, 2}, {4, 1, 1, 3}, {6, 0, 0, 3}, {6, 2, 2, 5}};
    for (const auto& f : fights) {
        int32_t a = -1, b = -1;
        play::RoundFighters(static_cast<uint32_t>(f[0]), f[1], &a, &b);
        EXPECT_EQ(a, f[2]);
        EXPECT_EQ(b, f[3]);
    }
    const bool full[6] = {true, true, true, true, false, false};
    const bool hole[6] = {true, false, true, true, true, false};
    EXPECT_TRUE(play::TeamRoomUsable(4, full));
    EXPECT_FALSE(play::TeamRoomUsable(4, hole));
    EXPECT_FALSE(play::TeamRoomUsable(5, full));
}

TEST(TeamRules, RoundOutcomeStepLengthAndBoard) {
    // A higher score with life -150 counts 0; equal scores: both lose.
    EXPECT_EQ(play::FighterScore(true, -150, 900), 0u);
    EXPECT_EQ(play::FighterScore(true, -149, 900), 900u);
    EXPECT_EQ(play::FighterScore(false, 1000, 900), 0u);
    EXPECT_EQ(play::RoundWinner(play::FighterScore(true, -150, 900), 100), 2);
    EXPECT_EQ(play::RoundWinner(300, 300), 0);
    EXPECT_EQ(play::RoundWinner(301, 300), 1);

    EXPECT_FLOAT_EQ(play::TeamStepLength(1.0f, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ(play::TeamStepLength(0.9f, 4.0f), 3.6f);
    EXPECT_FLOAT_EQ(play::TeamStepLength(0.89f, 4.0f), 0.0f);

    // Ties go to the lower slot; a missing dancer has no row.
    const uint32_t scores[6] = {50, 80, 50, 10, 80, 0};
    const bool present[6] = {true, true, true, true, true, false};
    uint8_t ranks[6];
    play::TeamBoardRanks(scores, present, ranks);
    const uint8_t expected[6] = {2, 0, 3, 4, 1, play::kNoSlot};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ranks[i], expected[i]) << i;
    }
}

TEST(TeamRules, TotalsMvpAndLineUp) {
    const bool all[6] = {true, true, true, true, true, true};
    // Team 2 wins; its first best (slot 4, before slot 5 with the same score) is the MVP.
    const uint32_t win2[6] = {10, 20, 30, 5, 40, 40};
    play::TeamTotals t = play::ComputeTeamTotals(6, win2, all);
    EXPECT_EQ(t.total[0], 60u);
    EXPECT_EQ(t.total[1], 85u);
    EXPECT_EQ(t.winner, 2);
    EXPECT_EQ(t.mvp, 4);
    // The MVP and its team's centre exchange spots; the others keep theirs.
    EXPECT_EQ(play::ResultSpotOf(6, 4, t.mvp), 3);
    EXPECT_EQ(play::ResultSpotOf(6, 3, t.mvp), 4);
    EXPECT_EQ(play::ResultSpotOf(6, 5, t.mvp), 5);
    EXPECT_EQ(play::ResultSpotOf(6, 0, t.mvp), 0);

    // A draw: no MVP, everyone keeps its slot. All zero: the first present is best.
    const uint32_t draw[6] = {0, 0, 0, 0, 0, 0};
    t = play::ComputeTeamTotals(4, draw, all);
    EXPECT_EQ(t.winner, 0);
    EXPECT_EQ(t.mvp, play::kNoSlot);
    EXPECT_EQ(t.best[0], 0);
    EXPECT_EQ(t.best[1], 2);
    EXPECT_EQ(play::ResultSpotOf(4, 2, t.mvp), 2);
    // An MVP already on the centre: nobody moves.
    const uint32_t centre[6] = {90, 10, 5, 5, 0, 0};
    t = play::ComputeTeamTotals(4, centre, all);
    EXPECT_EQ(t.mvp, 0);
    EXPECT_EQ(play::ResultSpotOf(4, 0, t.mvp), 0);
    EXPECT_EQ(play::ResultSpotOf(4, 1, t.mvp), 1);
}

TEST(TeamRules, ResultRowsOfFourAndSix) {
    // Four players use entries 0-1 and 3-4; a place past its team's half is skipped.
    EXPECT_EQ(play::TeamResultEntry(4, 0), 0);
    EXPECT_EQ(play::TeamResultEntry(4, 1), 1);
    EXPECT_EQ(play::TeamResultEntry(4, 2), 3);
    EXPECT_EQ(play::TeamResultEntry(4, 3), 4);
    EXPECT_EQ(play::TeamResultEntry(4, 4), play::kNoSlot);
    EXPECT_EQ(play::TeamResultEntry(6, 5), 5);
    EXPECT_EQ(play::TeamResultEntry(6, 200), play::kNoSlot);

    // Team 2's best rank is better: its rows come first, ranks up, equal ranks by score.
    bool draw = true;
    std::vector<int> order = play::TeamResultOrder(
        4, {{0, 3, 100}, {1, 2, 200}, {2, 1, 500}, {3, 1, 600}}, &draw);
    EXPECT_FALSE(draw);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
    // Equal first ranks: a draw, team 1 first; equal records keep their place order.
    order = play::TeamResultOrder(4, {{0, 1, 100}, {1, 1, 100}, {2, 1, 50}, {3, 4, 0}}, &draw);
    EXPECT_TRUE(draw);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(TeamRules, CheerTextsInGbk) {
    EXPECT_STREQ(play::CheerText(1, 9), plat::Gbk("Yo！ Yo！"));
    EXPECT_STREQ(play::CheerText(0, 3), plat::Gbk("等的好累啊～什么时候轮到我？"));
    EXPECT_EQ(play::CheerText(0, 10), nullptr);
}

// ---- whole team songs

// Four players: places 0-1 team 1, 2-3 team 2; the same song each round. The test's server
// answers 4021 with 4022 (3 s later) and 4019 with 4020 to all, beside the harness's own.
struct TeamRoom {
    explicit TeamRoom(bool menAgainstWomen, uint8_t own = 0,
                      const PlayHarness::ArcFiles& files = {})
        : h(4, own, files) {
        h.room.mode = 1;
        for (int p = 0; p < 4; ++p) {
            h.players[p].team = p < 2 ? 1 : 2;
            h.players[p].pose = 255;
            h.room.placeBytesA[p] = h.players[p].team;
            if (menAgainstWomen) {
                h.players[p].sex = p < 2 ? 1 : 0;
            }
        }
        h.room.sexSplit = menAgainstWomen ? 1 : 0;
        h.room.songWords[0] = 0;
        h.room.songWords[1] = 0;
        h.room.SetNoteHeader(1, &h.header);
    }
    void Serve() {
        // The server's clock follows the frame clock.
        h.normalTimer->now = h.localTime->time;
        const auto& sent = h.AllSent();
        for (; served < sent.size(); ++served) {
            const uint16_t id = sent[served].GetID();
            if (id == 4021) {
                CMsg next;
                next.ID(4022) << h.normalTimer->GetTime() + 3000;
                h.net->incoming.push_back(next);
            } else if (id == 4019) {
                CMsg out;
                out.ID(4020) << h.room.ownPlace;
                h.net->incoming.push_back(out);
            }
        }
    }
    bool Run(const std::function<bool()>& done, int limit = 6000) {
        return h.RunUntil(
            [&] {
                Serve();
                return done();
            },
            limit);
    }
    PlayHarness h;
    std::size_t served = 0;
};

std::vector<std::pair<uint16_t, Bytes>> SentOf(const PlayHarness& h) {
    std::vector<std::pair<uint16_t, Bytes>> out;
    for (const CMsg& msg : h.AllSent()) {
        out.push_back({msg.GetID(), msg.Body()});
    }
    return out;
}

bool ResultsFilled(const PlayHarness& h) {
    const CStateGameplay* play = h.Play();
    return play != nullptr && play->resultsDialog != nullptr && play->resultsDialog->Sent4016() &&
           play->replay != nullptr && play->replay->GetState() == CReplay::CLOCK;
}

TEST(TeamSong, TwoRoundsToTheTeamResults) {
    std::vector<std::pair<uint16_t, Bytes>> runs[2];
    for (auto& run : runs) {
        TeamRoom t(false);
        ASSERT_TRUE(t.Run([&] {
            const CStateGameplay* p = t.h.Play();
            return p != nullptr && p->playPhase >= 3;
        }));
        CStateGameplay* play = t.h.Play();
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->roundCount, 2);
        EXPECT_EQ(play->fighterA, play->dancers[0]);
        EXPECT_EQ(play->fighterB, play->dancers[2]);
        EXPECT_EQ(play->ownIsFighter, 1);

        // Round 1: the fighters are the second members.
        ASSERT_TRUE(t.Run([&] { return play->round == 1 && play->playPhase >= 4; }))
            << t.h.CurrentState() << " round " << play->round << " phase " << play->playPhase
            << " ended " << int(play->roundEnded) << " sent " << t.h.AllSent().size();
        EXPECT_EQ(play->fighterA, play->dancers[1]);
        EXPECT_EQ(play->fighterB, play->dancers[3]);
        EXPECT_EQ(play->ownIsFighter, 0);
        EXPECT_EQ(play->teamOut[0], 1);
        EXPECT_EQ(play->teamOut[1], 1);
        // The round walks end on the spots after 1000 ms.
        ASSERT_TRUE(t.Run([&] { return play->swapA.entering < 0 && play->swapB.entering < 0; }));
        EXPECT_EQ(play->dancers[1]->stagePosition.x, -30.0f);
        EXPECT_EQ(play->dancers[0]->stagePosition.x, -50.0f);
        EXPECT_EQ(play->dancers[3]->stagePosition.x, 30.0f);

        ASSERT_TRUE(t.Run([&] { return ResultsFilled(t.h); }));
        EXPECT_EQ(play->teamGameOver, 1);
        EXPECT_EQ(t.h.Sent(4027).size(), 1u);
        EXPECT_EQ(t.h.Sent(4021).size(), 2u);
        EXPECT_EQ(t.h.Sent(4025).size(), 0u) << "no turntable without men against women";
        // Only round 0's fighter reported; its first report is the team form.
        const std::vector<CMsg> reports = t.h.Sent(4014);
        ASSERT_GE(reports.size(), 3u);
        Bytes first = reports[0].Body();
        ASSERT_EQ(first.size(), 32u);
        run = SentOf(t.h);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// After the results the replay view plays the rounds again: the view's own fighters of
// round 0 start with the round's start event and give way to round 1's at its end.
TEST(TeamSong, TheReplayViewFightsTheRoundsAgain) {
    TeamRoom t(false);
    ASSERT_TRUE(t.Run([&] { return ResultsFilled(t.h); }));
    CStateGameplay* play = t.h.Play();
    ASSERT_TRUE(t.Run([&] { return play->replayViewStarted != 0; }));
    EXPECT_EQ(play->fighterA, nullptr) << "the live fighters went with the live dancers";
    EXPECT_EQ(play->fighterB, nullptr);
    EXPECT_EQ(play->viewFighters[0], play->placeDancers[0]);
    EXPECT_EQ(play->viewFighters[1], play->placeDancers[2]);
    EXPECT_EQ(play->replayStep, 0u) << "no step before the round's song";
    ASSERT_TRUE(t.Run([&] { return play->replayStep == 2; })) << "round 0 starts";
    ASSERT_TRUE(t.Run([&] { return play->replayViewRound == 1; }));
    EXPECT_EQ(play->viewFighters[0], play->placeDancers[1]);
    EXPECT_EQ(play->viewFighters[1], play->placeDancers[3]);
    EXPECT_EQ(play->placeDancers[1]->GetFacing(), 270.0f);
    EXPECT_EQ(play->placeDancers[3]->GetFacing(), 90.0f);
}

// Round 1 on a second song whose dance set counts two beats a measure (1000 ms against the
// first song's 500) in groups of three measures: the view after the song starts each
// round's song with the round's start event, at the round's measure and step lengths, and
// its recorded steps one song step later. Both rounds play a short chart (six measures, 12 s),
// so that round 1 comes before the results close themselves.
TEST(TeamSong, TheReplayViewPlaysEachRoundsSongAtItsOwnLengths) {
    scenekit::PasSource dance;
    dance.header = 2;
    for (uint32_t g = 0; g < 6; ++g) {
        scenekit::PasGroupSource group;
        group.first = g;
        group.second = 3;
        group.steps.push_back({"dance_a", 0, 0, 1.0f + static_cast<float>(g)});
        dance.groups.push_back(group);
    }
    TeamRoom t(false, 1, {{"Dance\\vktm0002.dps", scenekit::BuildPasFile(dance)}});
    NoteHeader header = PlayHarness::WriteChart(6, 12);
    t.h.room.SetNoteHeader(0, &header);
    t.h.room.SetNoteHeader(1, &header);
    SongRecord first{};
    t.h.songs.CopySong(0, &first, 1);
    SongRecord second = first;
    second.SetSongId(2);
    second.SetDanceFileName("vktm0002.dps");
    const std::vector<uint8_t> list = chartmaker::BuildSongList({first, second});
    t.h.songs.LoadSongListFromMemory(list.data(), list.size());
    t.h.room.songWords[1] = 1;
    ASSERT_TRUE(t.Run([&] { return ResultsFilled(t.h); }));
    CStateGameplay* play = t.h.Play();
    ASSERT_TRUE(t.Run([&] { return play->replayViewStarted != 0; }));
    // The game is recorded with its game block: its file reads back, a team game of four
    // on the two songs.
    const std::vector<uint8_t> file = play->replay->Serialize();
    ReplayFileData data;
    ASSERT_FALSE(ReadReplayBytes(file.data(), file.size(), 0, &data));
    EXPECT_EQ(data.header[42], 1);
    EXPECT_EQ(data.header[20], 4);
    EXPECT_EQ(data.header[184], 1) << "round 1's song";
    ASSERT_EQ(play->roundDances.size(), 2u);
    EXPECT_EQ(play->roundDances[1]->GetHeaderValue(), 2u) << "round 1 played the second song";
    // Round 0: the first song's lengths from its start event on (the live game ended with
    // round 1's).
    ASSERT_TRUE(t.Run([&] { return play->measureMs == 500; }, 600));
    EXPECT_EQ(play->stepMs, 2000u);
    EXPECT_EQ(play->replayStep, 0u);
    // Round 1 after the round's end: the second song's, its steps a song step later.
    ASSERT_TRUE(t.Run([&] { return play->replayViewRound == 1 && play->measureMs == 1000; }));
    EXPECT_EQ(play->stepMs, 3000u);
    const uint32_t songStart = t.h.localTime->time;
    ASSERT_TRUE(t.Run([&] { return play->replayStep == 2; }, 600));
    EXPECT_NEAR(static_cast<double>(t.h.localTime->time - songStart), 3000.0, 17.0);
    ASSERT_TRUE(t.Run([&] { return play->replayRecordIndex >= 2; }, 600));
    EXPECT_EQ(play->replayStepMs, 3000.0f) << "a recorded step of the second song";
}

// Note skin 11 in a team room: one 3-D board over the chart of the round the local player
// fights in (a spectator: the round of its place's slot), 1.2 a note and 10 lower than the
// other rooms' board; that round's lanes draw only their effects, the other round's draw
// their notes. Slanted over the lower half in the lean view.
TEST(TeamSong, SkinElevenShowsTheOwnRoundOnTheThreeDimensionalBoard) {
    struct Case {
        uint8_t own, subMode;
        size_t round;
        float rootY;
    };
    const float upright = -0.7875f - 10.0f;
    const float slanted = -(1.0f - std::cos(0.87266463f)) * 36.225f - 10.0f;
    const Case cases[] = {
        {0, 0, 0, upright}, {1, 0, 1, upright}, {3, 1, 1, slanted}, {6, 0, 0, upright}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << int{c.own} << " sub-mode " << int{c.subMode});
        TeamRoom t(false, c.own);
        t.h.room.noteSkin = 11;
        t.h.room.subMode = c.subMode;
        ASSERT_TRUE(t.Run([&] {
            const CStateGameplay* p = t.h.Play();
            return p != nullptr && p->playPhase >= 3;
        }));
        CStateGameplay* play = t.h.Play();
        ASSERT_EQ(play->roundNotes.size(), 2u);
        EXPECT_EQ(play->notes3DOn, 1);
        Ctl2D::CCtlNotesShow* board = play->notes3D[0];
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(play->notes3D[1], nullptr);
        EXPECT_TRUE(board->IsLoaded());
        EXPECT_TRUE(board->IsVisible());
        EXPECT_EQ(board->Notes().size(), static_cast<size_t>(PlayHarness::kNotes));
        EXPECT_FLOAT_EQ(board->m_noteScale, 1.2f);
        EXPECT_EQ(board->m_side, c.subMode == 1 ? -1 : 1);
        EXPECT_EQ(board->Height(), c.subMode == 1 ? 300 : 600);
        EXPECT_NEAR(board->Root()->GetLocalPosition().y, c.rootY, 1e-3f);
        for (size_t r = 0; r < 2; ++r) {
            const CNewNote* note = play->roundNotes[r]->GetNote();
            EXPECT_EQ(note->m_notesHidden, r == c.round ? 1 : 0) << "round " << r;
        }
    }
}

TEST(TeamSong, TheLocalFighterOutSendsLifeAndFourNineteenOnce) {
    TeamRoom t(false);
    for (int i = 0; i < PlayHarness::kNotes; ++i) {
        t.h.skipped.insert(i);
    }
    // The revive item worn and counted revives nobody in a team fight.
    CPlayerInfo* me = t.h.users.GetLocalPlayer();
    me->functionItems[15].itemId = 100889;
    me->reviveCount = 2;
    ASSERT_TRUE(t.Run([&] { return !t.h.Sent(4019).empty() && t.h.Play()->teamOut[0] >= 1; }));
    CStateGameplay* play = t.h.Play();
    ASSERT_NE(play, nullptr);
    const std::vector<CMsg> reports = t.h.Sent(4014);
    ASSERT_FALSE(reports.empty());
    Bytes death = reports.back().Body();
    ASSERT_EQ(death.size(), 32u);
    // Step = the group count (6), length 0, life -150.
    EXPECT_EQ(death[0], 6);
    EXPECT_EQ(death[4] | death[5] | death[6] | death[7], 0);
    int32_t life = 0;
    std::memcpy(&life, &death[28], 4);
    EXPECT_EQ(life, -150);
    ASSERT_TRUE(t.Run([&] { return play->round == 1; }));
    EXPECT_EQ(t.h.Sent(4019).size(), 1u);
    EXPECT_TRUE(t.h.Sent(4074).empty());
    EXPECT_EQ(me->reviveCount, 2);
}

TEST(TeamSong, MenAgainstWomenAskForTheTurntableFromTheMaster) {
    TeamRoom t(true);
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->resultStep == 2;
    }));
    CStateGameplay* play = t.h.Play();
    const uint32_t lineUp = play->resultTimer;
    ASSERT_TRUE(t.Run([&] { return !t.h.Sent(4025).empty(); }));
    // 700 ms after the second effect, 3000 ms more: the request goes out once.
    EXPECT_GE(play->resultTimer - lineUp, 3000u);
    const Bytes poses = t.h.Sent(4025)[0].Body();
    ASSERT_EQ(poses.size(), 6u);
    const bool team1Won = play->teamTotal[0] > play->teamTotal[1];
    for (int k = 0; k < 6; ++k) {
        const bool loser = k < 4 && ((team1Won && k >= 2) || (!team1Won && k < 2));
        if (!loser) {
            EXPECT_EQ(poses[k], 255) << k;
        }
    }
    // The turntable's answer, the server's 4026 to every player, lets the show end in the
    // results.
    CMsg answer;
    answer.ID(4026);
    for (int k = 0; k < 4; ++k) {
        answer << poses[static_cast<size_t>(k)];
    }
    t.h.net->incoming.push_back(answer);
    ASSERT_TRUE(t.Run([&] { return play->turnPlateShown != 0; }));
    ASSERT_TRUE(t.Run([&] { return ResultsFilled(t.h); }));
    EXPECT_EQ(t.h.Sent(4025).size(), 1u);
}

// Hostile: each mode message cut at every length, and values the mode drops.
TEST(TeamSong, HostileMessagesChangeNothing) {
    TeamRoom t(false);
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = t.h.Play();
    const auto f32 = [](CMsg& m, float v) { play::WriteF32(m, v); };
    std::vector<CMsg> whole;
    CMsg m;
    m.ID(4015) << uint8_t{1} << uint32_t{0};
    f32(m, 1.0f);
    m << uint32_t{10} << int32_t{900} << uint32_t{0} << uint32_t{0} << uint32_t{0} << uint32_t{0};
    whole.push_back(m);
    m = CMsg{};
    m.ID(4020) << uint8_t{1};
    whole.push_back(m);
    m = CMsg{};
    m.ID(4022) << uint32_t{5};
    whole.push_back(m);
    m = CMsg{};
    m.ID(4028) << uint32_t{5};
    whole.push_back(m);
    m = CMsg{};
    m.ID(4032) << uint8_t{1} << uint8_t{3};
    whole.push_back(m);
    m = CMsg{};
    m.ID(4034) << uint8_t{1} << uint8_t{0} << uint8_t{0};
    f32(m, 1.0f);
    f32(m, 0.0f);
    f32(m, 2.0f);
    whole.push_back(m);
    const int32_t roundBefore = play->round;
    const uint32_t start = play->startTime;
    for (const CMsg& w : whole) {
        const Bytes body = w.Body();
        for (size_t cut = 0; cut < body.size(); ++cut) {
            CMsg c;
            c.ID(w.GetID());
            if (cut > 0) {
                c.WriteData(body.data(), cut);
            }
            play->OnNetMessage(c);
        }
    }
    // Places of 6 or more, a direction above 3, a position not finite.
    for (uint16_t id : {uint16_t{4015}, uint16_t{4020}, uint16_t{4032}, uint16_t{4034}}) {
        for (const CMsg& w : whole) {
            if (w.GetID() != id) {
                continue;
            }
            Bytes body = w.Body();
            body[0] = 6;
            CMsg c;
            c.ID(id).WriteData(body.data(), body.size());
            play->OnNetMessage(c);
        }
    }
    CMsg walk;
    walk.ID(4034) << uint8_t{1} << uint8_t{4} << uint8_t{0};
    f32(walk, 1.0f);
    f32(walk, 0.0f);
    f32(walk, 2.0f);
    play->OnNetMessage(walk);
    CMsg nan;
    nan.ID(4034) << uint8_t{1} << uint8_t{0} << uint8_t{0};
    f32(nan, std::numeric_limits<float>::quiet_NaN());
    f32(nan, 0.0f);
    f32(nan, 0.0f);
    play->OnNetMessage(nan);
    EXPECT_EQ(play->round, roundBefore);
    EXPECT_EQ(play->startTime, start);
    EXPECT_EQ(play->teamOut[0], 0);
    EXPECT_EQ(play->teamOut[1], 0);
    EXPECT_EQ(play->playerCount, 4u);
    EXPECT_EQ(play->teamScores[1], 0u);
    ASSERT_NE(play->dancers[1], nullptr);
    EXPECT_EQ(play->dancers[1]->walking, 0);

    // A 4022 once the game is over does not move past the rounds.
    play->teamGameOver = 1;
    CMsg late;
    late.ID(4022) << uint32_t{7};
    play->OnNetMessage(late);
    EXPECT_EQ(play->round, roundBefore);
    EXPECT_EQ(play->startTime, start);
}

} // namespace

namespace {

// The number row cheers and the arrows walk, for a waiting member only; a pending cheer
// blocks a second cheer and a walk; an arrow going up stops a walk still pending.
TEST(TeamSong, WaitingMembersCheerAndWalkByKeys) {
    for (uint8_t own : {uint8_t{0}, uint8_t{1}}) {
        TeamRoom t(false, own);
        ASSERT_TRUE(t.Run([&] {
            const CStateGameplay* p = t.h.Play();
            return p != nullptr && p->playPhase == 5;
        }));
        CStateGameplay* play = t.h.Play();
        const bool waiting = own == 1;    // round 0's fighters are places 0 and 2
        play->OnShortcutKeyDown(3, 0, 0); // "2": cheer 1
        play->OnShortcutKeyDown(3, 0, 0);
        play->OnShortcutKeyDown(200, 0, 0); // Up while the cheer is pending
        const std::vector<CMsg> cheers = t.h.Sent(4031);
        ASSERT_EQ(cheers.size(), waiting ? 1u : 0u) << int(own);
        EXPECT_TRUE(t.h.Sent(4033).empty());
        if (!waiting) {
            play->OnShortcutKeyUp(203, 0, 0);
            EXPECT_TRUE(t.h.Sent(4033).empty());
            continue;
        }
        EXPECT_EQ(cheers[0].Body(), Bytes{1});
        ASSERT_EQ(t.h.Sent(3011).size(), 1u);
        const std::string line = play::CheerText(play->ownDancer->isMale, 1);
        const Bytes said = t.h.Sent(3011)[0].Body();
        EXPECT_NE(std::string(said.begin(), said.end()).find(line), std::string::npos);

        play->ownDancer->gestureByte = 0;   // the gesture began and ended
        play->OnShortcutKeyDown(203, 0, 0); // Left
        play->OnShortcutKeyUp(203, 0, 0);   // before the echo
        const std::vector<CMsg> walks = t.h.Sent(4033);
        ASSERT_EQ(walks.size(), 2u);
        EXPECT_EQ(walks[0].Body()[0], 1);
        EXPECT_EQ(walks[0].Body()[1], 0);
        EXPECT_EQ(walks[1].Body()[1], 1);
        EXPECT_EQ(walks[1].Body().size(), 14u);
    }
}

} // namespace
