// The item battle's part of judging: item slots from the grids, widened windows, masked
// notes and the random speed of a stage event.
#include <gtest/gtest.h>

#include "system/Random.h"
#include "tests/note/NewNoteTest.h"

namespace {

using notetest::Stage;
using notetest::Tap;

// The slot goes in the top two bits and the item in the low six, so Cell(1, 9) is 64 + 9 = 73. An
// item above 63 would spill into the slot bits.
constexpr uint8_t Cell(uint8_t slot, uint8_t item) {
    return static_cast<uint8_t>(slot << 6 | item);
}

TEST(JudgeItems, GridCellsFillEmptySlotsOnly) {
    Stage stage;
    // Two rows of three cells.
    stage.room.SetItemGrid(3, {Cell(0, 5), Cell(1, 9), Cell(3, 7), Cell(0, 6), 0, Cell(2, 63)});
    stage.room.SetRoundGrid(1, 2, {Cell(1, 4), Cell(2, 8)});
    stage.controller.Create();
    CNewNote& note = *stage.controller.GetNote();
    struct Case {
        uint32_t row, column;
        int round; // -1: the item battle's grid
        uint8_t result;
    };
    // The rows share one note and must run in this order, because each slot filled by an early row
    // makes a later one fail. Cell(0, 5) fills slot 0, so Cell(0, 6) is refused, and Cell(2, 63)
    // from the battle grid later blocks Cell(2, 8) from the round's grid.
    const Case cases[] = {
        {0, 0, -1, Cell(0, 5)}, {1, 0, -1, 0}, // slot 0 is taken
        {0, 2, -1, 0},                         // slot 3 does not exist
        {1, 1, -1, 0},                         // no item
        {255, 0, -1, 0},                       // no row
        {0, 3, -1, 0},                         // outside the grid
        {9, 0, -1, 0},          {1, 2, -1, Cell(2, 63)}, {0, 0, 1, Cell(1, 4)}, // a round's grid
        {0, 1, 1, 0},                                                           // slot 2 is taken
        {0, 0, 4, 0},                                                           // no such round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " round " << c.round);
        const uint8_t got = c.round < 0 ? note.TakeGridItem(c.row, c.column)
                                        : note.TakeRoundItem(c.row, c.column, c.round);
        EXPECT_EQ(got, c.result);
    }
    EXPECT_EQ(note.m_itemIds[0], 5);
    EXPECT_EQ(note.m_itemIds[1], 4);
    EXPECT_EQ(note.m_itemIds[2], 63);

    // A refused use must leave the item in its slot: the same call returns 5 once the slot is
    // open.
    EXPECT_EQ(note.UseItem(0), 0) << "a slot is usable once it is open";
    note.SetItemSlotOpen(0, 1);
    EXPECT_EQ(note.UseItem(0), 5);
    EXPECT_EQ(note.UseItem(0), 0);
    EXPECT_EQ(note.UseItem(3), 0);
    // This is the cell refused in the table above; using item 5 has freed slot 0 for it.
    EXPECT_EQ(note.TakeGridItem(1, 0), Cell(0, 6)) << "an emptied slot fills again";
}

TEST(JudgeItems, WidenedWindowsMakeCoolsOfBads) {
    for (const bool widened : {true, false}) {
        Stage stage;
        stage.room.deviceList = 0; // the mat's windows until the item resets them
        const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 2);
        CNewNote& note = stage.Begin(song);
        // Either call replaces the mat's windows. The press below is 14 ticks late, which the mat
        // would grade 3, so the 2 expected after a reset shows that the windows really changed.
        widened ? note.WidenJudge() : note.ResetJudge();
        // Indexed by window from the outermost, 1, to the tightest, 4; entry 0 is only padding and
        // is not checked. At 14 ticks late, a tightest window of 16 gives grade 4, while 10 and 5
        // leave the press in the 16 window for grade 2.
        const int32_t expected[5] = {0, 20, 16, widened ? 16 : 10, widened ? 16 : 5};
        for (int i = 1; i < 5; ++i) {
            EXPECT_EQ(note.GetJudgeWindow(i), expected[i]);
        }
        ASSERT_TRUE(stage.RunTo(192 + 14, Stage::TickCounts(120.0f)));
        note.JudgeKeyDown(0, true);
        EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{widened ? 4u : 2u});
    }
}

TEST(JudgeItems, MaskedNotesCountAsPlayed) {
    struct Case {
        int32_t offset; // 99: not pressed
        uint32_t grade;
        bool laneMark;
    };
    // Unmasked, the unpressed note would be a miss and a press 18 ticks late would get grade 1.
    // Masked, both get 4, but only the press lights the lane mark.
    const Case cases[] = {{99, 4, false}, {18, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Stage stage;
        const std::string song = stage.WriteChart({{1, 2, {Tap()}}}, 2);
        CNewNote& note = stage.Begin(song);
        // The flag is set after the chart is loaded and before the note comes due. Flags are found
        // by the note's serial, which is 0 for the only note here.
        note.Chart().NoteFlags(note.Chart().Record(1, 2)->serials[0])[chart::kFlagMasked] = 1;
        const uint64_t tick = Stage::TickCounts(120.0f);
        bool laneMark = false;
        if (c.offset != 99) {
            ASSERT_TRUE(stage.RunTo(192 + c.offset, tick));
            note.JudgeKeyDown(0, true);
            laneMark = note.Effects()->Slot(CNoteEffect::kLaneMarkSlot).active != 0;
        }
        // Tick 260 is well past the note's outer window, so the unpressed note has been graded by
        // then.
        ASSERT_TRUE(stage.RunTo(260, tick));
        EXPECT_EQ(stage.judges.grades, std::vector<uint32_t>{c.grade});
        EXPECT_EQ(stage.judges.marks, std::vector<uint32_t>{0});
        EXPECT_EQ(laneMark, c.laneMark);
        EXPECT_EQ(note.Chart().NoteFlags(0)[chart::kFlagMaskedUsed], 1);
    }
}

TEST(JudgeItems, RandomSpeedMovesTwoStepsAndRemembersTheFirstSpeed) {
    Stage stage;
    stage.controller.Create();
    CNewNote& note = *stage.controller.GetNote();
    struct Case {
        uint32_t from;
        int up, down;
    };
    // Two steps either way, held between 1 and 8: 7 goes up only to 8, and 0 ends at 1 even on a
    // downward draw.
    const Case cases[] = {{3, 5, 1}, {0, 2, 1}, {8, 8, 6}, {7, 8, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // The note is reused, and a speed saved by the previous case would otherwise be kept.
        note.m_savedSpeed = 0.0f;
        note.SetSpeed(c.from);
        // Drawing from a copy shows the next value without advancing the shared generator, so
        // nothing may draw from it before PickRandomSpeed. An odd value means up.
        auto copy = GameRandom();
        const bool odd = (copy() & 1) != 0;
        EXPECT_EQ(note.PickRandomSpeed(), 1);
        EXPECT_EQ(note.GetSpeedIndex(), odd ? c.up : c.down);
        EXPECT_FLOAT_EQ(note.m_savedSpeed, CNewNote::kSpeeds[c.from]);
        // A second pick must not overwrite the saved speed with the already changed one.
        note.PickRandomSpeed();
        EXPECT_FLOAT_EQ(note.m_savedSpeed, CNewNote::kSpeeds[c.from]);
    }
}

TEST(JudgeItems, StageEventsRequestTheirDisturbances) {
    Stage stage;
    stage.controller.Create();
    CNewNote& note = *stage.controller.GetNote();
    note.OnStageEventDone(0);
    note.OnStageEventDone(1);
    note.OnStageEventDone(2);
    EXPECT_EQ(note.m_randomSpeedRequested, 1u);
    EXPECT_EQ(note.m_flashNotes, 1u);
    EXPECT_EQ(note.m_fogRequested, 1u);
    stage.localTime->time = 4321;
    // Event 3 stores the current local time instead of raising a flag.
    note.OnStageEventDone(3);
    EXPECT_EQ(note.m_maskTime, 4321u);
    // The announcement's end reaches the engine through the effect layer.
    note.m_flashNotes = 0;
    note.SetSoundSink(&stage.sounds);
    note.ShowStageEvent(1);
    ASSERT_EQ(stage.sounds.effects, std::vector<int>{27});
    EXPECT_TRUE(stage.sounds.releaseAlls[0]);
    // 61 steps of 50 move the clock by 3050, enough for the announcement to end. The flag was
    // cleared beforehand, so only that end can set it again.
    for (int i = 0; i < 61; ++i) {
        stage.localTime->time += 50;
        note.Effects()->Update();
    }
    EXPECT_EQ(note.m_flashNotes, 1u);
}

} // namespace
