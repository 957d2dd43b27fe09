// The tick clock: lead-in, the ready and go pacing, frame steps, tempo changes, short
// measures, the end of play and the speed table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "system/TextureMgr.h"
#include "tests/note/NewNoteTest.h"

namespace {

using notetest::Stage;
using notetest::Tap;

// One frame at 60 frames a second, in clock counts. At 120 BPM, which is 96 ticks a second, it
// moves the position by 1.6 ticks, the step most expected positions below are built from.
constexpr uint64_t kSixtieth = notetest::kCountsPerSecond / 60;

// Runs frames until the start sequence has handed over to the clock.
void RunStartSequence(Stage& stage, CNewNote& note, uint64_t counts) {
    // The count of 100 frames keeps a start sequence that never finishes from hanging the test; it
    // falls through to the assertion instead.
    for (int i = 0; i < 100 && note.Effects()->GetState() != CNoteEffect::STATE_GO_DONE; ++i) {
        stage.Frame(counts);
    }
    // A failed ASSERT returns from this helper only, so the calling test still runs on with the
    // clock not started.
    ASSERT_EQ(note.Effects()->GetState(), CNoteEffect::STATE_GO_DONE);
}

// The chart's tempo of 120 BPM gives 120 * 48 / 60 = 96 ticks a second. After the idle first clock
// frame, one sixtieth leads from -192 to -190.4, and a double one adds 3.2 to reach -187.2, so the
// step follows elapsed time and not the number of frames.
TEST(NewNoteClock, LeadInFirstFrameAndSixtiethSteps) {
    Stage stage;
    const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 3);
    CNewNote& note = stage.Begin(song);
    EXPECT_FLOAT_EQ(note.GetPosition(), -192.0f) << "one measure of lead-in";
    EXPECT_FLOAT_EQ(note.GetTicksPerSecond(), 96.0f);
    RunStartSequence(stage, note, kSixtieth);
    EXPECT_FLOAT_EQ(note.GetPosition(), -192.0f) << "no time passes during ready and go";
    stage.Frame(kSixtieth);
    EXPECT_FLOAT_EQ(note.GetPosition(), -192.0f) << "the first clock frame advances nothing";
    stage.Frame(kSixtieth);
    EXPECT_NEAR(note.GetPosition(), -190.4f, 1e-3f);
    stage.Frame(kSixtieth * 2);
    EXPECT_NEAR(note.GetPosition(), -187.2f, 1e-3f);
}

TEST(NewNoteClock, ReadyAndGoRunTheirFramesBeforeTheClockMoves) {
    Stage stage;
    CTextureMgr textures(nullptr); // frame lists without pictures
    namespace fs = std::filesystem;
    fs::create_directories("Datas/Effect");
    {
        // The list's stream lives in its own block so that it is flushed and closed before Begin
        // creates the engine that reads it.
        std::ofstream list("Datas/Effect/game_eft_2.dge");
        for (int i = 0; i < 15; ++i) {
            // The row number decides the effect: 13 is ready and 14 is go. The other rows name a
            // file that is not written here, so just these two lists get frames.
            list << (i == 13 ? "ready.an" : i == 14 ? "go.an" : "none.an") << "\r\n";
        }
        std::ofstream("Datas/Effect/ready.an") << "r0.png\nr1.png\nr2.png\n";
        std::ofstream("Datas/Effect/go.an") << "g0.png\ng1.png\n";
    }
    // The skin has to be chosen before Begin, since the effect lists are already checked right
    // after it.
    stage.room.noteSkin = 1; // game_eft_2.dge
    const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 3);
    CNewNote& note = stage.Begin(song);
    ASSERT_EQ(note.Effects()->List(CNoteEffect::kListReady).size(), 3u);
    ASSERT_EQ(note.Effects()->List(CNoteEffect::kListGo).size(), 2u);

    // 50 ms frames: ready shows 3 frames of 100 ms, go 2.
    const uint64_t fifty = notetest::kCountsPerSecond / 20;
    std::vector<int32_t> states;
    int frames = 0;
    while (note.Effects()->GetState() != CNoteEffect::STATE_GO_DONE && frames < 100) {
        stage.Frame(fifty);
        ++frames;
        // The state is noted after each frame, so the first entry shows what a single frame has
        // led to.
        states.push_back(note.Effects()->GetState());
        EXPECT_FLOAT_EQ(note.GetPosition(), -192.0f);
    }
    // At 50 ms a frame, ready takes 6 frames and go 4; the extra frame at the start of each makes
    // 12.
    EXPECT_EQ(frames, 12) << "300 ms of ready, then 200 ms of go, each started a frame later";
    EXPECT_EQ(states.front(), CNoteEffect::STATE_READY);
    EXPECT_NE(std::find(states.begin(), states.end(), CNoteEffect::STATE_GO), states.end());
    // Two frames are needed: the first clock frame moves nothing, the second adds 0.05 s * 96 =
    // 4.8 ticks.
    stage.Frame(fifty);
    stage.Frame(fifty);
    EXPECT_NEAR(note.GetPosition(), -192.0f + 4.8f, 1e-3f) << "the clock runs once go is done";
    EXPECT_EQ(stage.sounds.Count(38), 1);
}

TEST(NewNoteClock, ATempoChangeTakesEffectAtItsTick) {
    Stage stage;
    const std::string song =
        stage.WriteChart({{1, 1, {chartmaker::FloatWord(240.0f)}}, {1, 2, {Tap()}}}, 3);
    CNewNote& note = stage.Begin(song);
    ASSERT_TRUE(stage.RunPast(180, kSixtieth));
    EXPECT_FLOAT_EQ(note.GetTicksPerSecond(), 96.0f);
    ASSERT_TRUE(stage.RunPast(200, kSixtieth));
    EXPECT_FLOAT_EQ(note.GetTempo(), 240.0f);
    EXPECT_FLOAT_EQ(note.GetTicksPerSecond(), 192.0f);
    const float before = note.GetPosition();
    stage.Frame(kSixtieth);
    EXPECT_NEAR(note.GetPosition() - before, 3.2f, 1e-3f);
}

// Two words split the measure in halves, which puts the negative tempo at tick 192 and the zero at
// 288. Running past 300 crosses both, and the rate must still be that of 120 BPM.
TEST(NewNoteClock, ATempoWordThatIsNoTempoIsIgnored) {
    Stage stage;
    const std::string song = stage.WriteChart(
        {{1, 1, {chartmaker::FloatWord(-60.0f), chartmaker::FloatWord(0.0f)}}, {1, 2, {Tap()}}}, 3);
    CNewNote& note = stage.Begin(song);
    ASSERT_TRUE(stage.RunPast(300, kSixtieth));
    EXPECT_FLOAT_EQ(note.GetTicksPerSecond(), 96.0f);
}

// Measure 1 is three quarters long: ticks 145-191 of it are never played.
const std::vector<chartmaker::ChartRecordSource> kShortMeasure = {
    {1, 0, {chartmaker::FloatWord(0.75f)}},
    // 288, 332 (near the cut), 360 (in the missing part)
    {1, 2, {0, 0, 0, 0, 0, 0, 0, 0, Tap(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1,
     3,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Tap()}}, // 96 steps: step
                                                                                 // 70 = 140 -> 332
    {1, 4, {0, 0, 0, 0, 0, 0, 0, Tap()}},                                        // 168 -> 360
    {2, 2, {Tap()}},                                                             // 384
};

TEST(NewNoteClock, AShortMeasureSkipsItsMissingTicks) {
    Stage stage;
    const std::string song = stage.WriteChart(kShortMeasure, 3);
    CNewNote& note = stage.Begin(song);
    // Frames of exactly one tick let RunTo succeed, as it returns true only when the position
    // lands on the very tick asked for.
    const uint64_t tick = Stage::TickCounts(120.0f);
    ASSERT_TRUE(stage.RunTo(288, tick));
    int frames = 0;
    // From 288 the played part ends at 336 and the position goes on at 384, so about 48 frames are
    // enough. Without the skip the loop would take about 96 and break the upper bound.
    while (note.GetPosition() < 384.0f && frames < 200) {
        stage.Frame(tick);
        ++frames;
    }
    EXPECT_GE(frames, 48);
    EXPECT_LE(frames, 50) << "96 ticks of chart, 48 of them never played";
}

// Four taps yield three grades: the one at 360 lies in the part the measure lacks and is not
// graded, yet it must not stay queued in its lane either. Grade 4 is what auto play gives, grade 1
// a missed note.
TEST(NewNoteClock, NotesAroundAShortMeasureAreJudgedOnceAndNoneIsLeftBehind) {
    for (const bool autoPlay : {true, false}) {
        SCOPED_TRACE(autoPlay);
        Stage stage;
        const std::string song = stage.WriteChart(kShortMeasure, 3);
        CNewNote& note = stage.Begin(song);
        note.SetAutoFlags(autoPlay ? 1 : 0);
        // Tick 676 is well past the last tap at 384 but before the end tick 768; RunTo would
        // return false once play is over.
        ASSERT_TRUE(stage.RunTo(3 * 192 + 100, Stage::TickCounts(120.0f)));
        EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>(3, autoPlay ? 4u : 1u));
        for (int lane = 0; lane < CNewNote::kLaneCount; ++lane) {
            EXPECT_TRUE(note.Pending(lane).empty()) << "lane " << lane;
        }
    }
}

TEST(NewNoteClock, ANoteJustBeforeTheCutIsStillPressable) {
    Stage stage;
    const std::string song = stage.WriteChart(kShortMeasure, 3);
    CNewNote& note = stage.Begin(song);
    // 332 lies 12 ticks before the cut at 144 of the measure. At 392 (8 into the next
    // measure) it is 12 played ticks late, not the 60 the chart's ticks count.
    ASSERT_TRUE(stage.RunTo(392, Stage::TickCounts(120.0f)));
    // Lane 1 holds the notes of track 3. The tap at 384 on lane 0 is just 8 ticks late here and
    // has no grade yet, so the list holds two.
    note.JudgeKeyDown(1, true);
    EXPECT_EQ(stage.judges.grades, (std::vector<uint32_t>{1, 2})) << "288 missed, 332 bad";
}

TEST(NewNoteClock, TheEndTickEndsPlayWithNotesStillPending) {
    Stage stage;
    // A note on the very last tick: it is queued but never reached.
    std::vector<uint32_t> words(192, 0);
    // With 192 words a step is one tick, so this is tick 192 + 191 = 383, one before the end tick
    // 384.
    words[191] = Tap();
    const std::string song = stage.WriteChart({{1, 2, words}}, 1);
    CNewNote& note = stage.Begin(song);
    // The result is dropped on purpose: play ends before 400, so RunTo returns false.
    stage.RunTo(400, kSixtieth);
    EXPECT_EQ(note.GetState(), CNewNote::STATE_OVER);
    EXPECT_GE(note.GetPosition(), 384.0f);
    EXPECT_EQ(note.Pending(0).size(), 1u);
}

TEST(NewNoteClock, WithoutAChartPlayEndsAtTheFirstUpdate) {
    Stage stage;
    // Begin expects the chart to load, so the engine is created and started by hand here.
    stage.controller.Create();
    CNewNote& note = *stage.controller.GetNote();
    NoteHeader header = stage.header;
    EXPECT_FALSE(note.LoadNote("missing.ogg", &header));
    note.Start(0);
    note.Update();
    EXPECT_EQ(note.GetState(), CNewNote::STATE_OVER);
}

TEST(NewNoteClock, SpeedSteps) {
    Stage stage;
    stage.controller.Create();
    CNewNote& note = *stage.controller.GetNote();
    note.SetSpeed(8);
    // ChangeSpeed returns the new index, or -1 at either end of the table, where the speed stays
    // as it was.
    EXPECT_EQ(note.ChangeSpeed(true), -1);
    EXPECT_FLOAT_EQ(note.GetSpeed(), 8.0f);
    EXPECT_EQ(note.ChangeSpeed(false), 7);
    EXPECT_FLOAT_EQ(note.GetSpeed(), 6.0f);
    note.SetSpeed(0);
    EXPECT_EQ(note.ChangeSpeed(false), -1);
    EXPECT_FLOAT_EQ(note.GetSpeed(), 1.0f);
    note.SetSpeed(3);
    note.SetSpeed(9); // keeps 2.5
    EXPECT_FLOAT_EQ(note.GetSpeed(), 2.5f);
    EXPECT_EQ(note.GetSpeedIndex(), 3);
    // Indices 0 to 8 are the whole valid range; 9 was refused above.
    for (uint32_t i = 0; i < 9; ++i) {
        note.SetSpeed(i);
        EXPECT_EQ(note.GetSpeedIndex(), static_cast<int>(i));
    }
}

} // namespace
