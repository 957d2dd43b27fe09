// Chart words to key sounds: ids, parameters, stops, events, and the ready and marker
// signals.
#include <gtest/gtest.h>

#include "tests/note/NewNoteTest.h"

namespace {

using notetest::KeySoundCall;
using notetest::Stage;

// Marks a chart word as an event: its sound id is raised by 1000 and its parameter bits are not
// used.
constexpr uint32_t kEvent = 1u << 26;

// Nothing is masked: a second of 16 or more would spill into first, and a first of 64 or more
// would reach the event bit. For example, (10, 5) gives 0xA50000.
uint32_t KeySoundParams(uint32_t first, uint32_t second) {
    return first << 20 | second << 16;
}

TEST(NewNoteKeySound, WordsBecomeKeySoundCalls) {
    struct Case {
        uint32_t word;
        int result;
        std::vector<KeySoundCall> calls;
        int markers;
    };
    const int lane = 3;
    // The sound id is the word's value less one, so 5 plays 4, or 1004 as an event. Without
    // parameter bits the call gets 16 and 8. A long end stops the sound instead of playing it, and
    // value 998 also raises the marker. An event bit with no value counts as handled but makes no
    // call.
    const Case cases[] = {
        {0, 0, {}, 0},
        {kEvent, 1, {}, 0},
        {5, 1, {{true, 4, 16, 8, lane}}, 0},
        {5 | KeySoundParams(10, 5), 1, {{true, 4, 10, 5, lane}}, 0},
        {notetest::LongEnd(5), 1, {{false, 4, 0, 0, lane}}, 0},
        {5 | kEvent | KeySoundParams(10, 5), 1, {{true, 1004, 16, 8, lane}}, 0},
        {notetest::LongEnd(5) | kEvent, 1, {{false, 1004, 0, 0, lane}}, 0},
        {998, 1, {{true, 997, 16, 8, lane}}, 1},
        {998 | kEvent, 1, {{true, 1997, 16, 8, lane}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        // A new stage for each case starts with empty logs, so the calls can be compared whole.
        Stage stage;
        stage.controller.Create();
        CNewNote& note = *stage.controller.GetNote();
        note.SetSoundSink(&stage.sounds);
        stage.judges.Attach(note);
        EXPECT_EQ(note.PlayNoteSound(c.word, lane), c.result);
        EXPECT_EQ(stage.sounds.keys, c.calls);
        EXPECT_EQ(stage.judges.markers, c.markers);
        EXPECT_EQ(note.m_readyArmed, 0u);
    }
}

// The ready words stand at ticks 0 and 96 of measure 0. Both are played, but only one signal may
// go out.
TEST(NewNoteKeySound, TheReadyValueArmsOnceAndFiresOnce) {
    Stage stage;
    const std::string song = stage.WriteChart(
        {{0, notetest::kReadyTrack, {notetest::ReadyWord(), 0, notetest::ReadyWord(), 0}},
         {1, 2, {notetest::Tap()}}},
        2);
    CNewNote& note = stage.Begin(song);
    ASSERT_TRUE(stage.RunPast(300, notetest::kCountsPerSecond / 60));
    EXPECT_EQ(note.m_readyArmed, 1u);
    EXPECT_EQ(stage.judges.readies, 1);
    // Both ready words still reach the sound manager, as events.
    int readySounds = 0;
    for (const KeySoundCall& call : stage.sounds.keys) {
        // The ready value less one is 999, and the event bit adds 1000.
        readySounds += call.id == 999 + 1000 ? 1 : 0;
    }
    EXPECT_EQ(readySounds, 2);
}

TEST(NewNoteKeySound, PlayNoteSoundAtLooksOnlyAtTheRecordsSteps) {
    Stage stage;
    const std::string song =
        stage.WriteChart({{1, 9, {0, 7 | kEvent, 0, 0}}, {1, 2, {notetest::Tap()}}}, 2);
    CNewNote& note = stage.Begin(song);
    note.SetSoundSink(&stage.sounds);
    struct Case {
        int measure, track, tick, result;
    };
    // Four words put the steps 48 ticks apart, so the event sits at 240. Tick 216 falls between
    // steps, 192 is an empty step, -1 is before the record, and track 10 has no record in measure
    // 1.
    const Case cases[] = {
        {1, 9, 192 + 48, 1}, {1, 9, 192 + 24, 0},  {1, 9, 192, 0},
        {1, 9, -1, 0},       {1, 10, 192 + 48, 0}, {1, 2, 192, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(note.PlayNoteSoundAt(c.measure, c.track, c.tick), c.result);
    }
    EXPECT_EQ(stage.sounds.keys,
              (std::vector<KeySoundCall>{{true, 1006, 16, 8, 9}, {true, 0, 16, 8, 2}}))
        << "the track number goes in as the lane";
}

TEST(NewNoteKeySound, TheKeyboardSoundsAtThePressTheMatAtTheTick) {
    for (const uint8_t device : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int{device});
        Stage stage;
        stage.room.deviceList = device;
        const std::string song = stage.WriteChart({{1, 2, {notetest::Tap(9)}}}, 2);
        CNewNote& note = stage.Begin(song);
        ASSERT_TRUE(stage.RunTo(192, notetest::Stage::TickCounts(120.0f)));
        // The mat has already sounded when the tick came, while the keyboard is still silent until
        // the press.
        EXPECT_EQ(stage.sounds.keys.size(), device ? 0u : 1u);
        note.JudgeKeyDown(0, true);
        EXPECT_EQ(stage.sounds.keys.size(), 1u);
        note.JudgeKeyDown(0, true); // an empty lane replays its last sound on the keyboard
        EXPECT_EQ(stage.sounds.keys.size(), device ? 2u : 1u);
        // The last number is the note's track, 2, and not the pressed lane, 0.
        EXPECT_EQ(stage.sounds.keys[0], (KeySoundCall{true, 8, 16, 8, 2}));
    }
}

} // namespace
