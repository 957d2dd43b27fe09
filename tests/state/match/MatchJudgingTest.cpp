// The match playing state's judging and the others' messages: life per grade, combo and
// miss milestones, the step report in its three forms, death, the item battle's marked
// notes, a place left, the running scores and the friend list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "state/match/MatchMessages.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/PlayRules.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "system/PasFile.h"
#include "tests/state/match/MatchFixture.h"

namespace {

using test::MatchWorld;

using test::Seated;
using test::kGroups;

// Checks how the match state judges the own notes and how it follows the other players. Most tests
// run a table of cases, each in a fresh room with dancers, write the state's fields directly to
// reach a situation, then call one judging method or deliver one message. The result is read from
// the dancers, the state's fields and the messages caught by the fake network, whose bodies are
// compared byte for byte, 16-bit values low byte first. Where several checks share a room, the
// sent messages are cleared in between. The friend names are static and outlive a room, so the
// tests that set them also empty them.
std::vector<uint8_t> U16(uint16_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

TEST(MatchJudging, LifePerGradeByDifficulty) {
    struct Case {
        int difficulty;
        uint8_t grade;
        int32_t change;
    };
    for (const Case& c : {Case{1, 4, 4}, Case{1, 1, -40}, Case{0, 2, -10}, Case{2, 3, 1},
                          Case{7, 4, 2}}) { // 7 keeps difficulty 2's table
        MatchWorld w(2, 0, 0, 0, 0);
        CStateGameplayMatch& s = Seated(w, 2, 0);
        // Loads a known table first: difficulty 7 has none of its own, so grade 4 must still give
        // the +2 of difficulty 2, 500 to 502.
        s.SetHpTable(2);
        s.SetHpTable(c.difficulty);
        // Half of the maximum of 1000 leaves room for both a gain and a loss, so no limit can hide
        // the change.
        s.m_pMyDancer->hp = 500;
        s.JudgeGrade(c.grade);
        EXPECT_EQ(s.m_pMyDancer->hp, 500 + c.change) << c.difficulty << " " << int{c.grade};
    }
    // ShowTime rooms: no life change, and no gauge step during the own ShowTime.
    MatchWorld w(2, 0, 0, 1, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    s.SetHpTable(0);
    s.m_pMyDancer->gaugeMax = 160;
    s.JudgeGrade(4);
    EXPECT_EQ(s.m_pMyDancer->hp, 1000);
    EXPECT_EQ(s.m_pMyDancer->gauge, 2);
    // With the own ShowTime running the gauge stays at the 2 it got from the first note.
    s.m_showTimeActive = 1;
    s.JudgeGrade(1);
    EXPECT_EQ(s.m_pMyDancer->gauge, 2);
    // The log holds the grade less one, so 4 and 1 become 3 and 0, and it goes on filling while
    // the gauge stands still.
    EXPECT_EQ(s.m_gradeLog, (std::vector<uint8_t>{3, 0}));
}

TEST(MatchJudging, ComboAndMissMilestones) {
    struct Case {
        int32_t combo;
        uint16_t id;
        uint16_t value; // 0xFFFF: nothing sent
    };
    // The combo is the count before the note: 99 makes the hundredth and sends 4035 with 0, 49
    // makes the fiftieth and sends 4044 with 4. Combos 600 and 1100 both send 4. From 50 or 1 the
    // note reaches no milestone.
    for (const Case& c : {Case{99, 4035, 0}, Case{599, 4035, 4}, Case{1099, 4035, 4},
                          Case{49, 4044, 4}, Case{799, 4044, 8}, Case{50, 4044, 0xFFFF},
                          Case{1, 4035, 0xFFFF}}) {
        MatchWorld w(2, 0, 0, 0, 0);
        CStateGameplayMatch& s = Seated(w, 2, 0);
        s.m_displayCombo = c.combo;
        s.JudgeGrade(4);
        const std::vector<CMsg> sent = w.Sent(c.id);
        if (c.value == 0xFFFF) {
            EXPECT_TRUE(sent.empty()) << c.combo;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.combo;
            EXPECT_EQ(sent[0].Body(), U16(c.value)) << c.combo;
        }
    }
    // Two good notes in one frame see the same copy: the milestone goes out twice.
    MatchWorld w(2, 0, 0, 0, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    // Both notes start from 49, as JudgeGrade does not move this copy on, so each one counts as
    // the fiftieth.
    s.m_displayCombo = 49;
    s.JudgeGrade(4);
    s.JudgeGrade(3);
    EXPECT_EQ(w.Sent(4044).size(), 2u);
    // The tenth miss; none at -150.
    w.net().sent.clear();
    // The miss judged next is number ten and sends code 0. It also stamps the milestone time with
    // the local clock, which shows that the own milestone is displayed too.
    s.m_pMyDancer->missCount = 9;
    s.JudgeGrade(1);
    ASSERT_EQ(w.Sent(4044).size(), 1u);
    EXPECT_EQ(w.Sent(4044)[0].Body(), U16(0));
    EXPECT_EQ(s.m_milestoneTime, w.local().time);
    w.net().sent.clear();
    s.m_pMyDancer->missCount = 19;
    // Life of -150 means the dancer is out, and the twentieth miss then stays silent.
    s.m_pMyDancer->hp = -150;
    s.JudgeGrade(1);
    EXPECT_TRUE(w.Sent(4044).empty());
}

TEST(MatchJudging, MilestonesOfOthersNameADancerAndACode) {
    MatchWorld w(3, 0, 0, 0, 0);
    CStateGameplayMatch& s = Seated(w, 3, 0);
    struct Case {
        uint8_t place;
        uint16_t code;
        bool shown;
    };
    // Only the first case is shown. Place 0 is the own one, place 4 has no dancer among three,
    // code 9 is not accepted, and place 200 is far outside the table.
    for (const Case& c : {Case{1, 4, true}, Case{0, 4, false}, Case{4, 4, false},
                          Case{2, 9, false}, Case{200, 0, false}}) {
        // The 1 stands for "nothing shown": a shown milestone overwrites it with the clock, which
        // is moved on so that the two differ.
        s.m_milestoneTime = 1;
        w.local().time += 10;
        CMsg msg;
        msg.ID(4045) << c.place << c.code;
        s.OnNetMessage(msg);
        EXPECT_EQ(s.m_milestoneTime != 1, c.shown) << int{c.place} << " " << c.code;
    }
    s.m_milestoneTime = 1;
    // Called directly, past the message handler, to show that ShowMilestone refuses a first
    // argument of 6 and a second of 300 by itself.
    s.ShowMilestone(6, 0, 0);
    s.ShowMilestone(0, 300, 0);
    EXPECT_EQ(s.m_milestoneTime, 1u);
    // 4036 for places naming no dancer shows nothing.
    for (uint8_t place : {2, 5, 6, 255}) {
        CMsg msg;
        msg.ID(4036) << place << uint16_t{1};
        s.OnNetMessage(msg);
    }
}

// The step report: the value of the step two ahead by the hit rate, the step count and 0
// for the last two steps, the ShowTime form with the grade log, none from a spectator.
TEST(MatchJudging, StepReportsByteForByte) {
    struct Case {
        uint32_t counts[4];
        int32_t step;
        float factor; // of the length of step + 2; -1: the last two steps
    };
    // No notes at all count as a full hit rate. Counts of 10, 9, 1, 0 give 0.9 and 4, 4, 1, 1 give
    // nothing. Step 1 is valued by group 3, step 3 by group 5; steps 6 and 7 would need groups 8
    // and 9, which the routine lacks, so they report step 8 with value 0.
    for (const Case& c : {Case{{10, 0, 0, 0}, 1, 1.0f}, Case{{0, 0, 0, 0}, 2, 1.0f},
                          Case{{10, 9, 1, 0}, 3, 0.9f}, Case{{4, 4, 1, 1}, 0, 0.0f},
                          Case{{5, 0, 0, 0}, kGroups - 2, -1}, Case{{5, 0, 0, 0}, kGroups - 1, -1}}) {
        SCOPED_TRACE(c.step);
        MatchWorld w(2, 0, 0, 0, 0);
        CStateGameplayMatch& s = Seated(w, 2, 0);
        std::copy(std::begin(c.counts), std::end(c.counts), s.m_gradeCount);
        s.m_stepIndex = c.step;
        s.m_pMyDancer->maxCombo = 33;
        s.m_pMyDancer->hp = 640;
        s.ReportStep();
        const play::StepCounts counts{c.counts[0], c.counts[1], c.counts[2], c.counts[3]};
        // Taken from the loaded routine rather than written as a number, so the expected value
        // follows the groups built in Seated. The last two cases do not use it.
        const float length = s.m_roundPas[0]->GetGroupLength(static_cast<uint32_t>(c.step + 2));
        const CMsg expected =
            c.factor < 0 ? play::StepReport(kGroups, 0, counts, 33, 640)
                         : play::StepReport(static_cast<uint32_t>(c.step), length * c.factor, counts, 33, 640);
        ASSERT_EQ(w.Sent(4014).size(), 1u);
        EXPECT_EQ(w.Sent(4014)[0].Body(), expected.Body());
        EXPECT_EQ(s.m_stepIndex, c.step + 1);
        // The counts belong to one step; left standing, they would be reported again with the
        // next.
        EXPECT_EQ(s.m_gradeCount[0], 0u);
        if (c.step + 1 < kGroups) {
            // Four units of 500 ms make 2000 ms. After step 7 there is no next group, so no
            // duration is checked.
            EXPECT_EQ(s.m_stepDurationMs, static_cast<int32_t>(4 * 500));
        }
    }
    MatchWorld w(2, 0, 0, 1, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    s.m_gradeCount[0] = 2;
    s.m_gradeLog = {3, 3, 2, 0, 1};
    // In the ShowTime form the gauge takes the place that life has in the normal report, and the
    // grade log follows it.
    s.m_pMyDancer->gauge = 75;
    s.ReportStepShowTime();
    const CMsg expected = play::ShowTimeStepReport(
        0, s.m_roundPas[0]->GetGroupLength(2), {2, 0, 0, 0}, 0, 75, {3, 3, 2, 0, 1});
    ASSERT_EQ(w.Sent(4014).size(), 1u);
    EXPECT_EQ(w.Sent(4014)[0].Body(), expected.Body());
    // The log is emptied once sent, so the next report starts with its own notes.
    EXPECT_TRUE(s.m_gradeLog.empty());

    MatchWorld wl(2, 7, 0, 0, 0);
    CStateGameplayMatch& looker = Seated(wl, 2, 7);
    looker.ReportStep();
    EXPECT_TRUE(wl.Sent(4014).empty());
    // A spectator sends nothing but still moves on a step, which keeps the dancers on screen
    // going.
    EXPECT_EQ(looker.m_stepIndex, 1);
}

// A step of no length (a routine or chart without units) reports nothing.
TEST(MatchJudging, ZeroLengthStepSendsNoReport) {
    MatchWorld w(2, 0, 0, 0, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    s.m_roundPhase = 5;
    // With a duration of 0 a step would be over as soon as it began; three frames must neither
    // report nor advance.
    s.m_stepDurationMs = 0;
    for (int f = 0; f < 3; ++f) {
        w.local().time += 16;
        s.MainStep();
    }
    EXPECT_TRUE(w.Sent(4014).empty());
    EXPECT_EQ(s.m_stepIndex, 0);
}

TEST(MatchJudging, DeathAloneAndOfEveryone) {
    struct Case {
        uint32_t frames;
        uint32_t msToEnd;
    };
    // Without out frames the end comes at once, with no clock time passing; three frames take 900
    // ms, nine turns of the loop below.
    for (const Case& c : {Case{0, 0}, Case{3, 900}}) {
        SCOPED_TRACE(c.frames);
        MatchWorld w(1, 0, 0, 0, 0);
        CStateGameplayMatch& s = Seated(w, 1, 0);
        s.m_roundPhase = 5;
        s.m_outFrames.assign(c.frames, 0);
        s.m_outFrameCount = c.frames;
        s.m_gradeCount[3] = 4;
        s.m_pMyDancer->maxCombo = 12;
        s.m_pMyDancer->hp = -150;
        s.CheckDeath();
        // A second check of the same death must not send a second report.
        s.CheckDeath();
        ASSERT_EQ(w.Sent(4014).size(), 1u);
        EXPECT_EQ(w.Sent(4014)[0].Body(), play::DeathReport(kGroups, {0, 0, 0, 4}, 12, false).Body());
        EXPECT_EQ(s.m_eliminated, 1);
        EXPECT_EQ(s.RoundNote(0)->GetState(), CNewNote::STATE_OVER);
        const uint32_t start = w.local().time;
        // The limit of 5000 ms lets the test fail instead of looping forever when the out
        // animation never ends.
        while (s.m_outState != 3 && w.local().time - start < 5000) {
            w.local().time += 100;
            s.CheckDeath();
        }
        EXPECT_EQ(s.m_outState, 3u);
        EXPECT_EQ(w.local().time - start, c.msToEnd);
    }
    // Three players: one out, the others play on; the last one out ends it for everyone.
    MatchWorld w(3, 0, 0, 0, 0);
    CStateGameplayMatch& s = Seated(w, 3, 0);
    // Another dancer's death only marks that dancer as finished; the own death state stays 0 and
    // nothing is reported.
    s.m_dancers[1]->hp = -150;
    s.CheckDeath();
    EXPECT_EQ(s.m_dancers[1]->finishState, 3);
    EXPECT_EQ(s.m_deathState, 0);
    EXPECT_TRUE(w.Sent(4014).empty());
    s.m_dancers[2]->hp = -150;
    // Now nobody is left. The own death is reported once, although two dancers went out in the
    // same check.
    s.m_pMyDancer->hp = -150;
    s.CheckDeath();
    EXPECT_EQ(w.Sent(4014).size(), 1u);
    EXPECT_EQ(s.m_deathState, 3);
    // The end is spread over several checks: the report goes out in the one before, m_eliminated
    // is set by this one, and the out animation has finished by the next.
    s.CheckDeath();
    EXPECT_EQ(s.m_eliminated, 1);
    s.CheckDeath();
    EXPECT_EQ(s.m_outState, 3u); // no frames: finished at once
}

// A marked note takes a grid item only with an own board row, inside the round's grid, and
// for an item the picture tables hold.
TEST(MatchJudging, MarkedNotesTakeOnlyWhatTheGridHolds) {
    MatchWorld w(2, 0, 5, 0, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    // Width 4 makes two rows: 0x45, 0x00, 0x10, 0x3F and 0x81, 0, 0, 0. Row 1, column 0 is
    // therefore index 4. Of the cells tried, 0x45 and 0x81 are taken and the other three refused.
    w.room.SetRoundGrid(0, 4, {0x45, 0x00, 0x10 | 0x00, 0x3F, 0x81, 0, 0, 0});
    struct Case {
        uint8_t row;
        int32_t column;
        bool taken;
    };
    for (const Case& c : {Case{255, 0, false}, Case{0, 9, false}, Case{0, -1, false},
                          Case{0, 1, false}, Case{0, 2, false}, Case{0, 3, false},
                          Case{0, 0, true},
                          Case{1, 0, true}}) {
        // Dancer 0 is the own one, so this moves the row the note is looked up in; 255 stands for
        // having no row.
        s.m_boardRow[0] = c.row;
        w.net().sent.clear();
        // OnMarkedNote takes the column by pointer, so the constant case value is copied first.
        int32_t column = c.column;
        s.OnMarkedNote(&column);
        EXPECT_EQ(w.Sent(4062).size(), c.taken ? 1u : 0u) << int{c.row} << " " << c.column;
        if (c.taken) {
            // The body is row, column and the grid byte unchanged: 0, 0, 0x45 for the first row.
            const std::vector<uint8_t> body{c.row, 0, static_cast<uint8_t>(c.row == 0 ? 0x45 : 0x81)};
            EXPECT_EQ(w.Sent(4062)[0].Body(), body);
        }
    }
}

// 3007: the own place leaves for the web page; a spectator place loses its record only;
// the last dancer takes a middle index; nothing before round phase 2.
TEST(MatchPlayState, PlaceLeft) {
    struct Case {
        uint8_t place;
        int32_t phase;
        uint32_t dancers;
        uint8_t map[3];
    };
    // When place 1 leaves, dancer 2 moves into index 1 and place 2 now maps to 1, while place 1
    // maps to 255. Place 2 held the last index, so nothing moves. Place 7 has no dancer, phase 1
    // is too early, and place 20 is outside the room; the map stays as it was for these three.
    for (const Case& c : {Case{1, 5, 2, {0, 255, 1}}, Case{2, 5, 2, {0, 1, 255}},
                          Case{7, 5, 3, {0, 1, 2}}, Case{1, 1, 3, {0, 1, 2}},
                          Case{20, 5, 3, {0, 1, 2}}}) {
        SCOPED_TRACE(testing::Message() << int{c.place} << " " << c.phase);
        MatchWorld w(3, 0, 0, 0, 0);
        CStateGameplayMatch& s = Seated(w, 3, 0);
        CPlayerInfo looker;
        w.room.places[7] = &looker;
        // Remembered before the message, to prove that the same dancer object is moved and not a
        // new one made.
        CDancer* last = s.m_dancers[2];
        s.m_roundPhase = c.phase;
        CMsg msg;
        msg.ID(3007) << c.place;
        s.OnNetMessage(msg);
        EXPECT_EQ(s.m_dancerCount, c.dancers);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(s.m_placeToDancer[p], c.map[p]) << p;
        }
        if (c.place == 1 && c.phase == 5) {
            EXPECT_EQ(s.m_dancers[1], last);
            EXPECT_EQ(s.m_dancers[2], nullptr);
        }
        EXPECT_EQ(w.room.places[7] == nullptr, c.place == 7 && c.phase == 5);
        EXPECT_EQ(s.m_myDancerIndex, 0);
        // The looker is destroyed before the room, which must not be left pointing at it.
        w.room.places[7] = nullptr;
    }
}

// 4015: the board score and how another dancer follows: in step, ahead (queued as step + 2)
// or behind; a place without a dancer changes no dancer.
TEST(MatchPlayState, RunningScoresFollowTheSteps) {
    struct Case {
        uint32_t step;
        int32_t local;
        int32_t mark;
        std::size_t queued;
    };
    // The other's step plus 2 is compared with the local step 4: 2 gives 4 and is in step, 3 gives
    // 5 and waits in the queue, 1 gives 3 and is behind. Step 8 is what a player reports for the
    // last two steps; it changes the score but not the dancing.
    for (const Case& c : {Case{2, 4, 2, 0}, Case{3, 4, 1, 1}, Case{1, 4, 0, 0}, Case{8, 4, -1, 0}}) {
        SCOPED_TRACE(c.step);
        MatchWorld w(2, 0, 0, 0, 0);
        CStateGameplayMatch& s = Seated(w, 2, 0);
        s.m_stepIndex = c.local;
        CDancer* other = s.m_dancers[1];
        // A value that none of the three ways of following sets, so an untouched mark can be told
        // apart.
        other->syncMark = -1;
        CMsg msg = match::BoardScoreMsg({1, c.step, 1.5f, 4321, 700, 3, {}, 0}, false);
        s.OnNetMessage(msg);
        EXPECT_EQ(other->score, 4321);
        EXPECT_EQ(other->syncMark, c.mark);
        EXPECT_EQ(s.m_remoteSteps[1].size(), c.queued);
        if (c.queued > 0) {
            EXPECT_EQ(s.m_remoteSteps[1].front().step, c.step + 2);
            EXPECT_EQ(s.m_remoteSteps[1].front().rate, 1.5f);
        }
    }
    MatchWorld w(2, 0, 0, 0, 0);
    CStateGameplayMatch& s = Seated(w, 2, 0);
    // Place 3 is a dancer place that is empty here, and 9 lies beyond the six dancer places.
    for (uint8_t place : {3, 9}) {
        CMsg msg = match::BoardScoreMsg({place, 1, 1.0f, 99, 700, 3, {}, 0}, false);
        s.OnNetMessage(msg);
    }
    EXPECT_EQ(s.m_dancers[1]->score, 0);
    // A rate that is not finite drops the whole message, so the score of 99 is not taken either.
    CMsg bad = match::BoardScoreMsg({1, 1, std::numeric_limits<float>::infinity(), 99, 0, 0, {}, 0}, false);
    s.OnNetMessage(bad);
    EXPECT_EQ(s.m_dancers[1]->score, 0);
}

// 2032 with result 0 replaces the friend names.
TEST(MatchPlayState, FriendListReplacesTheNames) {
    MatchWorld w(2, 0, 0, 0, 0);
    // The list is read without any round loaded, so Start is enough here.
    CStateGameplayMatch& s = w.Start();
    CStateGameplay::FriendNames() = {"old"};
    CMsg list;
    list.ID(2032) << int32_t{0} << uint32_t{2} << "amy" << "bo";
    s.OnNetMessage(list);
    EXPECT_EQ(CStateGameplay::FriendNames(), (std::vector<std::string>{"amy", "bo"}));
    CMsg lying;
    // Announces a million names but carries one; the count must not be believed, and the old names
    // have to survive.
    lying.ID(2032) << int32_t{0} << uint32_t{1000000} << "x";
    s.OnNetMessage(lying);
    CMsg refused;
    refused.ID(2032) << int32_t{1};
    s.OnNetMessage(refused);
    EXPECT_EQ(CStateGameplay::FriendNames(), (std::vector<std::string>{"amy", "bo"}));
    // The list is static and would otherwise leak into the tests that run after this one.
    CStateGameplay::FriendNames().clear();
}

} // namespace

namespace {

// Every message this state reads, cut at every length, in round phases 0, 3 and 5: each
// is dropped whole and the state stays as it was.
TEST(MatchPlayState, CutMessagesChangeNothing) {
    std::vector<CMsg> whole;
    const auto add = [&whole](CMsg m) { whole.push_back(std::move(m)); };
    {
        MatchWorld w(3, 0, 0, 0, 0);
        add(w.RoundData(0x01000002, 1));
    }
    add(MatchWorld::StartEntries(6));
    add(match::BoardScoreMsg({1, 2, 1.0f, 50, 600, 1, {}, 0}, false));
    CMsg m;
    m.ID(3007) << uint8_t{1};
    add(m);
    m = CMsg();
    m.ID(4022) << uint32_t{99};
    add(m);
    m = CMsg();
    m.ID(4028) << uint32_t{99};
    add(m);
    m = CMsg();
    m.ID(4036) << uint8_t{1} << uint16_t{2};
    add(m);
    m = CMsg();
    m.ID(4045) << uint8_t{1} << uint16_t{4};
    add(m);
    m = CMsg();
    // Cut after the first name, this still announces two, so the names may only be replaced once
    // the whole list has been read.
    m.ID(2032) << int32_t{0} << uint32_t{2} << "amy" << "bo";
    add(m);
    m = CMsg();
    m.ID(4069);
    m.SetBody(std::vector<uint8_t>(600, 1));
    add(m);
    for (int32_t phase : {0, 3, 5}) {
        SCOPED_TRACE(phase);
        MatchWorld w(3, 0, 0, 0, 0);
        CStateGameplayMatch& s = Seated(w, 3, 0);
        s.m_roundPhase = phase;
        s.m_nextRoundRequested = 1;
        CStateGameplay::FriendNames() = {"kept"};
        for (const CMsg& full : whole) {
            // Stops one byte short of the full body, so no complete message is ever delivered. For
            // 3007 that leaves only the empty body, for 4022 the lengths 0 to 3.
            for (std::size_t n = 0; n < full.Body().size(); ++n) {
                CMsg cut;
                cut.ID(full.GetID());
                cut.SetBody(std::vector<uint8_t>(full.Body().begin(), full.Body().begin() + n));
                // One state takes all the cuts of a phase in turn, so a change would carry over
                // into the later ones; the assertions stop at the first and name its message id
                // and length.
                s.OnNetMessage(cut);
                ASSERT_EQ(s.m_roundPhase, phase) << full.GetID() << " " << n;
                ASSERT_EQ(s.m_currentRound, 0) << full.GetID() << " " << n;
                ASSERT_EQ(s.m_requestRound, 0) << full.GetID() << " " << n;
                ASSERT_EQ(s.m_dancerCount, 3u) << full.GetID() << " " << n;
                ASSERT_EQ(s.m_dancers[1]->score, 0) << full.GetID() << " " << n;
                ASSERT_EQ(s.m_milestoneTime, 0u) << full.GetID() << " " << n;
                ASSERT_TRUE(s.m_startEntries.empty()) << full.GetID() << " " << n;
                ASSERT_EQ(CStateGameplay::FriendNames(), std::vector<std::string>{"kept"});
            }
        }
        // A cut message must not cause an answer or a new request either.
        EXPECT_TRUE(w.net().sent.empty());
    }
    CStateGameplay::FriendNames().clear();
}

} // namespace
