// The controller: keys to lanes, drum pads, the room's skin and effect list, the end of
// play, ShowTime and auto-play.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/note/NewNoteTest.h"

namespace {

using notetest::LongEnd;
using notetest::LongStart;
using notetest::Stage;
using notetest::Tap;

TEST(NoteController, KeyCodesMapToLanes) {
    // Lanes 0 and 1 each answer to two codes, the other lanes to one. A code without a lane gives
    // -1, and so does 0x8000 | 31: the whole value is compared, so a mark in the high bit keeps it
    // from passing for 31.
    const std::pair<uint32_t, int> cases[] = {
        {31, 0}, {42, 0}, {32, 1},  {54, 1},  {33, 2},           {57, 3}, {36, 4},
        {37, 5}, {38, 6}, {30, -1}, {34, -1}, {0x8000 | 31, -1}, {0, -1},
    };
    for (const auto& [code, lane] : cases) {
        EXPECT_EQ(CNoteController::LaneOfKey(code), lane) << code;
    }
}

TEST(NoteController, SkinAndEffectListByNumberAndSubMode) {
    struct Case {
        int32_t skin;
        uint8_t subMode;
        const char* skinFile;
        const char* effectFile;
    };
    // Sub-mode 1 takes the "_down" pictures, while 3 and 4 bring their own files whatever the
    // skin: skin 7 gives note_image5.dgn in sub-mode 0 but note_image_moveup_1.dgn in 3. Numbers
    // past 10 fall back to note_image5.dgn. For 0x105 the picture goes by the whole number and
    // falls back too, while its effect list is that of skin 5.
    const Case cases[] = {
        {1, 0, "note_image6.dgn", "game_eft_2.dge"},
        {2, 1, "note_image6_down.dgn", "game_eft_5.dge"},
        {3, 2, "note_image8.dgn", "game_eft_8.dge"},
        {4, 0, "note_image9.dgn", "game_eft_9.dge"},
        {5, 1, "note_image10_down.dgn", "game_eft_10.dge"},
        {6, 0, "note_image6.dgn", "game_eft_11.dge"},
        {7, 0, "note_image5.dgn", "game_eft_12.dge"},
        {8, 1, "note_image5_down.dgn", "game_eft_13.dge"},
        {9, 0, "note_image11.dgn", "game_eft_14.dge"},
        {10, 1, "note_image_pet_down.dgn", "game_eft_pet.dge"},
        {11, 0, "note_image5.dgn", "game_eft_5.dge"},
        {0x105, 0, "note_image5.dgn", "game_eft_10.dge"}, // the effect list goes by the low byte
        {7, 3, "note_image_moveup_1.dgn", "game_eft_moveup.dge"},
        {7, 4, "note_image_drum_1.dgn", "game_eft_10.dge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skin << "/" << int{c.subMode});
        EXPECT_STREQ(CNoteController::SkinFile(c.skin, c.subMode), c.skinFile);
        EXPECT_STREQ(CNoteController::EffectListFile(c.skin, c.subMode), c.effectFile);
    }
}

TEST(NoteController, ADrawnSkinLastsOneSong) {
    Stage stage;
    for (int song = 0; song < 2; ++song) {
        // A skin of 0 asks Create to draw one from 1 to 10 and to set the mark. Destroy goes by
        // that mark when it puts the 0 back, so the second pass starts from the same state as the
        // first.
        stage.room.noteSkin = 0;
        stage.controller.Create();
        EXPECT_GE(stage.room.noteSkin, 1);
        EXPECT_LE(stage.room.noteSkin, 10);
        EXPECT_EQ(stage.room.randomSkinMark, 1);
        stage.controller.Destroy();
        EXPECT_EQ(stage.room.noteSkin, 0) << "the next song draws again";
        EXPECT_EQ(stage.room.randomSkinMark, 0);
        EXPECT_EQ(stage.controller.GetNote(), nullptr);
    }
    stage.room.noteSkin = 4;
    stage.controller.Create();
    EXPECT_EQ(stage.room.randomSkinMark, 0);
    stage.controller.Destroy();
    EXPECT_EQ(stage.room.noteSkin, 4) << "a chosen skin stays";
}

TEST(NoteController, APadStruckWhileTheOtherIsHeldHitsBoth) {
    Stage stage;
    stage.room.subMode = 4;
    // Drum values: 1 -> pad 0 at 192, 3 -> both pads at 240, 2 -> pad 1 at 244.
    std::vector<uint32_t> words(48, 0);
    // Forty-eight steps share the measure's 192 ticks, 4 ticks each. Measure 1 starts at 192, so
    // index 12 is 192 + 48 = 240 and index 13 is 244.
    words[0] = Tap(1);
    words[12] = Tap(3);
    words[13] = Tap(2);
    const std::string song = stage.WriteChart({{1, 2, words}}, 2);
    CNewNote& note = stage.Begin(song);
    const uint64_t tick = Stage::TickCounts(120.0f);
    // The run stops one tick short of the note, so the press is already waiting when the next
    // frame reads the input.
    ASSERT_TRUE(stage.RunTo(191, tick));
    stage.Press(0);
    stage.Frame(tick);
    ASSERT_EQ(stage.judges.grades, std::vector<uint32_t>{4}) << "pad 0 alone";
    ASSERT_TRUE(stage.RunTo(239, tick));
    // Pad 0 was not released after its own note. That held key is what lets this press of pad 1
    // count for the word at 240, which needs both pads.
    stage.Press(1);
    stage.Frame(tick);
    EXPECT_EQ(stage.judges.grades, (std::vector<uint32_t>{4, 4})) << "both pads";
    EXPECT_EQ(note.Pending(1).size(), 1u) << "pad 1 itself was not struck";
    EXPECT_EQ(stage.sounds.Count(138), 2) << "kit 0's first sound for pad 0 and both pads";
    ASSERT_TRUE(stage.RunTo(300, tick));
    // The word at 244 was left pending and goes by unstruck, which adds the grade 1 at the end.
    EXPECT_EQ(stage.judges.grades, (std::vector<uint32_t>{4, 4, 1}));
}

TEST(NoteController, AReleaseWithoutItsPressJudgesNothing) {
    Stage stage;
    // Two words split the measure into steps of 96 ticks: the long note starts at 192 and ends at
    // 288. Track 3 is lane 1, the lane pressed and released below.
    const std::string song = stage.WriteChart({{1, 3, {LongStart(), LongEnd()}}}, 2);
    CNewNote& note = stage.Begin(song);
    const uint64_t tick = Stage::TickCounts(120.0f);
    ASSERT_TRUE(stage.RunTo(192, tick));
    note.JudgeKeyDown(1, true); // not through the controller: no key is held
    ASSERT_EQ(note.HeldList().size(), 1u);
    ASSERT_EQ(note.HeldList()[0].state, HeldNote::HOLDING);
    // Tick 287 is one before the end, where a release that counted would be judged as a hit. The
    // controller saw no press, so it must drop this one and leave the note held.
    ASSERT_TRUE(stage.RunTo(287, tick));
    stage.Release(1);
    stage.Frame(tick);
    EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{4});
    ASSERT_TRUE(stage.RunTo(320, tick));
    EXPECT_EQ(stage.judges.grades, (std::vector<uint32_t>{4, 1})) << "the end passed, held";
}

TEST(NoteController, OncePlayIsOverNoInputIsReadAndTheSongStopsEveryFrame) {
    Stage stage;
    const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 2);
    CNewNote& note = stage.Begin(song);
    note.SetState(CNewNote::STATE_OVER);
    stage.Press(0);
    stage.Frame(1000);
    stage.Frame(1000);
    // The stop is sent again on each frame rather than once, so two frames make two stops.
    EXPECT_EQ(stage.sounds.songStops, 2);
    EXPECT_EQ(stage.mapper.GetEvents().size(), 1u) << "left for other readers";
    EXPECT_EQ(note.m_pressedKeys[0], 0u);
}

TEST(NoteController, InputIsReadThenEmptied) {
    struct Case {
        bool autoPlay;
        bool judge;
        std::size_t grades;
        uint32_t pressedMark;
    };
    // By hand with judging on, a press is graded, marked and held. With judging off only the
    // pressed mark remains. Under auto-play the press leaves no trace at all, though its event is
    // still taken out of the mapper.
    const Case cases[] = {{false, true, 1, 1}, {false, false, 0, 1}, {true, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoPlay << c.judge);
        Stage stage;
        const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 2);
        CNewNote& note = stage.Begin(song);
        ASSERT_TRUE(stage.RunTo(191, Stage::TickCounts(120.0f)));
        note.SetAutoFlags(c.autoPlay ? 1 : 0);
        stage.Press(0);
        stage.mapper.OnRawEvent({INPUT_KEY_DOWN, 30, 0}); // A: no lane
        // Key 30 is sent again once it is bound to its own code, which LaneOfKey turns into -1.
        // Update has to pass over such an event without touching a lane and still empty it with
        // the rest.
        stage.mapper.Bind(30, 30);
        stage.mapper.OnRawEvent({INPUT_KEY_DOWN, 30, 0});
        stage.controller.Update(c.judge);
        EXPECT_TRUE(stage.mapper.GetEvents().empty());
        EXPECT_EQ(note.m_pressedKeys[0], c.pressedMark);
        EXPECT_EQ(note.m_heldKeys[0], c.judge && !c.autoPlay ? 1 : 0);
        // The grade from the press, not from auto-play, which has not reached 192 yet.
        EXPECT_EQ(stage.judges.grades.size(), c.grades);
    }
}

TEST(NoteController, ShowTimeTurnsAutoPlayOnAndOff) {
    Stage stage;
    // Create alone is enough here: the test looks at the note's flags, so no chart is begun.
    stage.controller.Create();
    CNewNote& note = *stage.controller.GetNote();
    stage.controller.BeginShowTime();
    EXPECT_TRUE(note.IsAutoPlay());
    EXPECT_EQ(note.m_showTime, 1u);
    stage.controller.ShowTimeEnding();
    EXPECT_EQ(note.m_blink, 1u);
    // Ending ShowTime clears the blink as well, which would otherwise go on into normal play.
    stage.controller.EndShowTime();
    EXPECT_FALSE(note.IsAutoPlay());
    EXPECT_EQ(note.m_showTime, 0u);
    EXPECT_EQ(note.m_blink, 0u);
    // Item effect 15 switches the same auto-play by another way. Auto-play was just seen to be
    // off, so the next check can pass only through the item.
    stage.controller.ApplyItemEffect(15);
    EXPECT_TRUE(note.IsAutoPlay());
    stage.controller.ClearItemEffect(15);
    EXPECT_FALSE(note.IsAutoPlay());
}

} // namespace
