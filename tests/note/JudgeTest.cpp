// Presses, releases and passed notes into grades: the windows of each device at several
// tempos, long-note releases, the combo rule, the hit run and the perfect streak.
#include <gtest/gtest.h>

#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "system/Random.h"
#include "tests/note/NewNoteTest.h"

namespace {

using notetest::LongEnd;
using notetest::LongStart;
using notetest::Stage;
using notetest::Tap;

constexpr int32_t kNoteTick = 192; // measure 1, step 0

struct WindowCase {
    uint8_t device; // room deviceList: 1 keyboard, 0 dance mat
    int32_t offset; // press position minus the note's tick
    uint32_t grade;
};

// At each window boundary and one tick beyond; outer + 1 late is left to the miss check.
const WindowCase kWindowCases[] = {
    {1, 0, 4},  {1, -5, 4}, {1, 5, 4},   {1, -6, 3}, {1, 6, 3},   {1, 10, 3}, {1, -11, 2},
    {1, 11, 2}, {1, 16, 2}, {1, -17, 1}, {1, 17, 1}, {1, -20, 1}, {1, 20, 1}, {1, 21, 1},
    {0, 0, 4},  {0, -6, 4}, {0, 6, 4},   {0, -7, 3}, {0, 7, 3},   {0, 15, 3}, {0, -16, 2},
    {0, 16, 2}, {0, 20, 2}, {0, -21, 1}, {0, 21, 1}, {0, -25, 1}, {0, 25, 1}, {0, 26, 1},
};

TEST(Judge, EachDeviceGradesByItsWindowsAtEveryTempo) {
    for (const float bpm : {90.0f, 120.0f, 150.0f}) {
        for (const WindowCase& c : kWindowCases) {
            SCOPED_TRACE(testing::Message()
                         << "bpm " << bpm << " device " << int{c.device} << " offset " << c.offset);
            Stage stage;
            stage.room.deviceList = c.device;
            const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 2, bpm);
            CNewNote& note = stage.Begin(song);
            const uint64_t tick = Stage::TickCounts(bpm);
            ASSERT_TRUE(stage.RunTo(kNoteTick + c.offset, tick));
            note.JudgeKeyDown(0, true);
            EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{c.grade});
            EXPECT_TRUE(note.Pending(0).empty());
        }
    }
}

TEST(Judge, ANoteLeftOuterPlusOneTicksIsMissedOnce) {
    for (const uint8_t device : {uint8_t{1}, uint8_t{0}}) {
        Stage stage;
        stage.room.deviceList = device;
        const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 2);
        CNewNote& note = stage.Begin(song);
        const int32_t outer = note.GetJudgeWindow(CNewNote::WINDOW_OUTER);
        const uint64_t tick = Stage::TickCounts(120.0f);
        ASSERT_TRUE(stage.RunTo(kNoteTick + outer, tick));
        EXPECT_TRUE(stage.judges.grades.empty()) << "still pressable at the outer window";
        ASSERT_TRUE(stage.RunTo(kNoteTick + outer + 1, tick));
        EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{1});
        EXPECT_EQ(note.m_laneWord[0], Tap()) << "an unplayed note still sets the lane's sound";
        ASSERT_TRUE(stage.RunTo(kNoteTick + 60, tick));
        EXPECT_EQ(stage.judges.grades.size(), 1u);
    }
}

TEST(Judge, APressTakesTheNearerOfTwoNotesEvenTheLaterOne) {
    Stage stage;
    // Taps at 192 and 204 on lane 0 (16 steps of 12 ticks).
    std::vector<uint32_t> words(16, 0);
    words[0] = Tap();
    words[1] = Tap(2);
    const std::string song = stage.WriteChart({{1, 2, words}}, 2);
    CNewNote& note = stage.Begin(song);
    ASSERT_TRUE(stage.RunTo(199, Stage::TickCounts(120.0f)));
    ASSERT_EQ(note.Pending(0).size(), 2u);
    note.JudgeKeyDown(0, true);
    ASSERT_EQ(note.Pending(0).size(), 1u);
    EXPECT_EQ(note.Pending(0)[0].tick, 0) << "the later note (5 away) was taken, not 7 away";
    EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{4});
}

struct ReleaseCase {
    uint8_t device;
    int32_t startOffset;   // press of the start
    int32_t releaseOffset; // release minus the end tick; 99: never released
    std::vector<uint32_t> grades;
    int32_t heldState; // after the end has passed
};

// A long note from 192 to 288 on lane 1.
const ReleaseCase kReleaseCases[] = {
    {1, 0, 0, {4, 4}, HeldNote::RELEASED},
    {1, 0, -4, {4, 4}, HeldNote::RELEASED},
    {1, 0, 5, {4, 3}, HeldNote::RELEASED}, // a release needs less than 5 for perfect
    {1, 0, -10, {4, 3}, HeldNote::RELEASED},
    {1, 0, 11, {4, 2}, HeldNote::MISSED_END},
    {1, 0, -16, {4, 2}, HeldNote::MISSED_END},
    {1, 0, -17, {4, 1}, HeldNote::RELEASED_LATE},
    {1, 0, -60, {4, 1}, HeldNote::RELEASED_LATE},
    {1, 0, 99, {4, 1}, HeldNote::MISSED_END}, // held past the end
    {1, 11, 0, {2, 1}, HeldNote::MISSED_END}, // started outside the third window: broken
    {1, 10, 0, {3, 4}, HeldNote::RELEASED},
    {0, 0, 0, {4}, HeldNote::HOLDING}, // the mat grades the start only
    {0, 0, 99, {4}, HeldNote::HOLDING},
};

TEST(Judge, LongNoteReleasesAreGradedAgainstTheEnd) {
    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(testing::Message() << "device " << int{c.device} << " start " << c.startOffset
                                        << " release " << c.releaseOffset);
        Stage stage;
        stage.room.deviceList = c.device;
        const std::string song = stage.WriteChart({{1, 3, {LongStart(), LongEnd()}}}, 2);
        CNewNote& note = stage.Begin(song);
        const uint64_t tick = Stage::TickCounts(120.0f);
        ASSERT_TRUE(stage.RunTo(192 + c.startOffset, tick));
        ASSERT_EQ(note.HeldList().size(), 1u) << "the board follows the note before it is due";
        note.JudgeKeyDown(1, true);
        if (c.releaseOffset != 99) {
            ASSERT_TRUE(stage.RunTo(288 + c.releaseOffset, tick));
            note.JudgeKeyUp(1);
        }
        ASSERT_TRUE(stage.RunTo(288 + 30, tick));
        EXPECT_EQ(stage.judges.grades, c.grades);
        if (c.heldState == HeldNote::RELEASED || c.heldState == HeldNote::MISSED_END) {
            EXPECT_TRUE(note.HeldList().empty()) << "a finished note leaves the board's list";
        } else {
            ASSERT_EQ(note.HeldList().size(), 1u);
            EXPECT_EQ(note.HeldList()[0].state, c.heldState);
        }
    }
}

TEST(Judge, TheFirstHitAfterABreakDoesNotRaiseTheCombo) {
    Stage stage;
    // Taps every 24 ticks on lane 0 from 192.
    const std::string song =
        stage.WriteChart({{1, 2, {Tap(), Tap(), Tap(), Tap(), Tap(), Tap(), Tap(), Tap()}}}, 2);
    CNewNote& note = stage.Begin(song);
    struct Step {
        int32_t offset;
        uint32_t grade, hitRun, combo, streak;
    };
    const Step steps[] = {
        {0, 4, 1, 0, 1},  {0, 4, 2, 1, 2}, {8, 3, 3, 2, 2},   {12, 2, 0, 0, 2},
        {-3, 4, 1, 0, 3}, {2, 4, 2, 1, 4}, {-18, 1, 0, 0, 4}, {0, 4, 1, 0, 5},
    };
    const uint64_t tick = Stage::TickCounts(120.0f);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(stage.RunTo(192 + 24 * i + steps[i].offset, tick));
        note.JudgeKeyDown(0, true);
        ASSERT_EQ(stage.judges.grades.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(stage.judges.grades.back(), steps[i].grade);
        EXPECT_EQ(note.m_hitRun, steps[i].hitRun);
        EXPECT_EQ(note.m_combo, steps[i].combo);
        EXPECT_EQ(note.m_perfectStreak, steps[i].streak);
    }
}

TEST(Judge, EachComboHundredSpeaksOnceUpToFiveHundred) {
    Stage stage;
    // 16 taps a measure, 13 measures: 208 notes; auto-play hits all.
    std::vector<chartmaker::ChartRecordSource> records;
    for (uint32_t m = 1; m <= 13; ++m) {
        records.push_back({m, 2, std::vector<uint32_t>(16, Tap())});
    }
    const std::string song = stage.WriteChart(records, 14);
    CNewNote& note = stage.Begin(song);
    note.SetAutoFlags(1);
    stage.RunTo(15 * 192 - 1, Stage::TickCounts(120.0f), 20000);
    EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>(208, 4));
    EXPECT_EQ(note.m_combo, 207u);
    EXPECT_EQ(stage.sounds.voices, (std::vector<int>{4, 3})) << "VOICE_0008 at 100, 0007 at 200";
}

TEST(Judge, AMarkedNoteReportsItsMarkToTheRoomModesList) {
    for (const uint8_t mode : {uint8_t{5}, uint8_t{6}}) {
        Stage stage;
        stage.room.mode = mode;
        const std::string song = stage.WriteChart({{1, 2, {Tap(), Tap()}}}, 2);
        CNewNote& note = stage.Begin(song);
        note.Chart().Record(1, 2)->marks = {4, 2};
        const uint64_t tick = Stage::TickCounts(120.0f);
        ASSERT_TRUE(stage.RunTo(192 + 8, tick)); // cool
        note.JudgeKeyDown(0, true);
        ASSERT_TRUE(stage.RunTo(288 + 12, tick)); // bad: no mark
        note.JudgeKeyDown(0, true);
        EXPECT_EQ(stage.judges.grades, (std::vector<uint32_t>{3, 2}));
        EXPECT_EQ(stage.judges.marks, (std::vector<uint32_t>{4, 0}));
        EXPECT_EQ(mode == 5 ? stage.judges.marks5 : stage.judges.marks6, std::vector<int32_t>{3});
        EXPECT_TRUE((mode == 5 ? stage.judges.marks6 : stage.judges.marks5).empty());
    }
}

// Leaves the shared generator so that its next pet draw is (not) below the chance.
void SteerPetDraw(int32_t chance, bool success) {
    for (;;) {
        auto copy = GameRandom();
        const int32_t r = static_cast<int32_t>((copy() >> 17) % 100);
        if ((r <= chance) == success) {
            return;
        }
        GameRandom()();
    }
}

TEST(Judge, AHelpingPetTurnsSomeBadPressesIntoPerfects) {
    struct Case {
        int32_t pet;
        uint8_t level;
        bool lucky;
        int32_t chance;
        uint32_t grade;
        int sound;
    };
    const Case cases[] = {
        {1000003, 54, true, 25, 4, 128}, {1000009, 0, true, 5, 4, 130},
        {1000003, 54, false, 25, 2, -1}, {1000003, 55, true, -1, 2, -1},
        {1000001, 10, true, -1, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pet " << c.pet << " level " << int{c.level});
        Stage stage;
        CUserMgr users;
        CPlayerInfo own;
        users.AddUser(&own, true, true);
        CPlayerInfo& player = *users.GetLocalPlayer();
        CPetEntry pet;
        pet.petValue = c.pet;
        pet.petLevel = c.level;
        player.shownPet = &pet;
        const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 2);
        stage.controller.Create();
        CNewNote& note = *stage.controller.GetNote();
        note.SetSoundSink(&stage.sounds);
        NoteHeader header = stage.header;
        ASSERT_TRUE(note.LoadNote(song.c_str(), &header));
        stage.judges.Attach(note);
        note.Start(0);
        EXPECT_EQ(note.m_petHelpChance, c.chance);
        ASSERT_TRUE(stage.RunTo(192 + 12, Stage::TickCounts(120.0f)));
        if (c.chance >= 0) {
            SteerPetDraw(c.chance, c.lucky);
        }
        note.JudgeKeyDown(0, true);
        EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{c.grade});
        EXPECT_EQ(c.sound < 0 ? 0 : stage.sounds.Count(c.sound), c.sound < 0 ? 0 : 1);
        player.shownPet = nullptr;
    }
}

TEST(Judge, MoveUpMissesLockTheLanesOnlyAboveTheEasyLevel) {
    for (const uint8_t level : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{level});
        Stage stage;
        stage.room.subMode = 3;
        stage.room.songLevel = level;
        // Measure 1: a tap on lane 0 early, the measure note on track 8 at three quarters.
        const std::string song = stage.WriteChart(
            {{1, 2, {Tap(), 0, 0, 0}}, {1, 3, {0, Tap(), 0, 0}}, {1, 8, {0, 0, 0, Tap()}}}, 2);
        CNewNote& note = stage.Begin(song);
        note.SetDifficulty(level);
        const uint64_t tick = Stage::TickCounts(120.0f);
        ASSERT_TRUE(stage.RunTo(192 + 30, tick)); // lane 0 missed
        EXPECT_EQ(note.m_inputLock, level != 0 ? 1u : 0u);
        ASSERT_TRUE(stage.RunTo(240, tick));
        note.JudgeKeyDown(1, true); // ignored while locked
        const std::size_t afterLane1 = stage.judges.grades.size();
        EXPECT_EQ(afterLane1, level != 0 ? 1u : 2u);
        ASSERT_TRUE(stage.RunTo(192 + 144 + 1, tick));
        note.JudgeKeyDown(6, true); // the measure note, 1 tick late: the best grade
        if (level == 0) {
            ASSERT_EQ(stage.judges.measures.size(), 1u);
            EXPECT_EQ(stage.judges.measures[0].second, 5u);
        } else {
            EXPECT_TRUE(stage.judges.measures.empty()) << "locked";
            ASSERT_TRUE(stage.RunTo(192 + 144 + 30, tick));
            ASSERT_EQ(stage.judges.measures.size(), 1u) << "the unplayed measure note";
            EXPECT_EQ(stage.judges.measures[0].second, 1u);
            EXPECT_EQ(note.m_inputLock, 0u) << "it unlocks the lanes";
        }
    }
}

// A drum-roll start stays pending after it is struck (its drum long flag); once graded it
// leaves its lane unmissed, while one never graded is a miss.
TEST(Judge, AStruckDrumRollStartIsNeverMissed) {
    struct Case {
        const char* name;
        std::vector<int32_t> strikes; // positions of pad-0 strikes
        std::vector<uint32_t> grades;
    };
    const Case cases[] = {
        {"struck once", {192}, {4}},
        {"struck three times", {190, 192, 194}, {4, 4, 4}},
        // The drum grades nothing between the second and the outer window.
        {"struck only where nothing is graded", {172}, {1}},
        {"never struck", {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        stage.room.subMode = 4;
        // A roll on pad 0 (long start of value 508) from 192 to 384.
        const std::string song =
            stage.WriteChart({{1, 2, {LongStart(508)}}, {2, 2, {LongEnd(508)}}}, 3);
        CNewNote& note = stage.Begin(song);
        const uint64_t tick = Stage::TickCounts(120.0f);
        for (const int32_t at : c.strikes) {
            ASSERT_TRUE(stage.RunTo(at, tick));
            note.JudgeKeyDown(0, true);
            ASSERT_FALSE(note.Pending(0).empty()) << "the roll start stays in its lane";
        }
        // Well past the start's outer window, before the roll's end.
        ASSERT_TRUE(stage.RunTo(192 + 60, tick));
        EXPECT_EQ(stage.judges.grades, c.grades);
        EXPECT_TRUE(note.Pending(0).empty()) << "the start has left its lane";
    }
}

// Mirror mode through the engine: a picked note is queued to its mirrored lane, pressed
// there, and missed there.
TEST(Judge, AMirroredNoteIsPlayedAndMissedOnItsMirroredLane) {
    Stage stage;
    stage.room.subMode = 2;
    // The chart's first note (serial 0) never moves; it stands in measure 3, lane 3. The
    // two single taps on lane 0 are the only candidates, so both are picked.
    const std::string song =
        stage.WriteChart({{3, 5, {Tap(3)}}, {1, 2, {Tap(1), 0, Tap(2), 0}}}, 3);
    CNewNote& note = stage.Begin(song);
    const uint64_t tick = Stage::TickCounts(120.0f);
    ASSERT_TRUE(stage.RunTo(192, tick));
    EXPECT_TRUE(note.Chart().IsMirrored(1, 0, 2));
    EXPECT_TRUE(note.Pending(0).empty());
    ASSERT_EQ(note.Pending(3).size(), 1u) << "queued to lane 3";
    EXPECT_EQ(note.Pending(3)[0].track, 2) << "it keeps its own track";

    note.JudgeKeyDown(0, true); // the note's own lane has nothing
    EXPECT_TRUE(stage.judges.grades.empty());
    note.JudgeKeyDown(3, true);
    EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{4});
    EXPECT_EQ(note.m_laneWord[3], Tap(1)) << "the pressed lane takes the note's sound";

    ASSERT_TRUE(stage.RunTo(288, tick));
    ASSERT_EQ(note.Pending(3).size(), 1u);
    note.JudgeKeyDown(0, true);
    ASSERT_TRUE(stage.RunTo(288 + note.GetJudgeWindow(CNewNote::WINDOW_OUTER) + 1, tick));
    EXPECT_EQ(stage.judges.grades, (std::vector<uint32_t>{4, 1})) << "missed on lane 3";
    EXPECT_TRUE(note.Pending(3).empty());
    EXPECT_EQ(note.m_laneWord[3], Tap(2));

    ASSERT_TRUE(stage.RunTo(576, tick));
    EXPECT_FALSE(note.Chart().IsMirrored(3, 0, 5));
    EXPECT_EQ(note.Pending(3).size(), 1u) << "an unpicked note keeps its lane";
}

} // namespace
