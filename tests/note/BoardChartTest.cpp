// The chart as the 3-D notes board reads it: after the engine descrambled the header, the
// corruption texts, the bounds, the notes' places and the long notes it hands the engine.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "note/BoardChart.h"
#include "tests/note/NewNoteTest.h"
#include "platform/text/Gbk.h"
#include "system/ZorException.h"
#include "tools/chartmaker/ChartWriter.h"

namespace {

using chartmaker::ChartImage;
using chartmaker::ChartSource;
using chartmaker::Word;

// Builds the chart most of these tests share; only difficulty 0 is filled. The lastMeasure
// argument lets a test declare a longer chart without adding records, as the refusal test does
// with 501.
ChartSource Source(uint32_t lastMeasure = 2) {
    ChartSource s;
    s.tempo = 120.0f;
    s.difficulties[0].lastMeasure = lastMeasure;
    // Each record is a measure, a track and its words. The words divide the measure's 192 ticks
    // evenly, so a word's tick is its index * 192 / word count: index 5 of 8 gives 120, index 2 of
    // 4 gives 96. The long note starts at 1 * 192 + 0 = 192 and ends at 2 * 192 + 1 * 192 / 2 =
    // 480.
    s.difficulties[0].records = {
        {1, 2, {Word(1), 0, 0, 0, 0, Word(1), 0, 0}}, // ticks 0 (quarter) and 120 (eighth)
        {1, 3, {0, 0, Word(1), 0}},                   // tick 96 (quarter)
        {1, 4, {Word(1, chart::kKindLongStart), 0}},  // a long note from 192
        {2, 4, {0, Word(1, chart::kKindLongEnd)}},    // ... to 480
        {1, 9, {Word(5)}},                            // a key-sound track: no note
    };
    return s;
}

// The header as the engine leaves it: descrambled by its own load.
NoteHeader EngineHeader(const ChartImage& image) {
    // The load writes the descrambled fields through the pointer it gets, so it works on a copy
    // and the image keeps its scrambled header for further use.
    NoteHeader header = image.header;
    CNoteChart chart;
    ChartLoadParams params;
    EXPECT_TRUE(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false, &header,
                                            params));
    return header;
}

// Returns the text of the CZorException that load raises, or an empty string when it returns
// normally. A load that merely returns false therefore gives "", and a search for a corruption
// text in it fails. Other exception types pass through. Some tests drop the result and use this
// only to keep an expected raise from ending them.
std::string Raised(const std::function<void()>& load) {
    try {
        load();
    } catch (const CZorException& e) {
        return e.what();
    }
    return "";
}

TEST(BoardChart, ReadsTheHeaderTheEngineDescrambled) {
    const ChartImage image = chartmaker::BuildChart(Source());
    BoardChart board;
    const std::string corrupt2 = plat::Gbk("Note文件破损[2]!");
    EXPECT_NE(Raised([&] {
                  boardchart::LoadFromMemory(image.file.data(), image.file.size(), image.header,
                                             0, 1.0f, &board);
              }).find(corrupt2),
              std::string::npos)
        << "still scrambled: its payload checksum is not yet readable";
    // The same file bytes with the descrambled header now load, so the failure above came from the
    // header alone.
    const NoteHeader header = EngineHeader(image);
    EXPECT_TRUE(boardchart::LoadFromMemory(image.file.data(), image.file.size(), header, 0, 1.0f,
                                           &board));
}

TEST(BoardChart, CorruptChartsRaiseTheirTexts) {
    const ChartImage image = chartmaker::BuildChart(Source());
    const NoteHeader good = EngineHeader(image);
    // The tag is changed in the source before the chart is built, not in the finished file, so the
    // load gets as far as the tag and raises its own text instead of the checksum's.
    ChartSource badTag = Source();
    badTag.tag[0] = 'x';
    const ChartImage tagged = chartmaker::BuildChart(badTag);
    struct Case {
        const char* name;
        // Changes the header or the file bytes in place. The first three cases touch only the
        // header; the checksum case flips one bit of the file and leaves the header as it was.
        std::function<void(NoteHeader&, std::vector<uint8_t>&)> spoil;
        const char* text;
    };
    const Case cases[] = {
        {"size", [](NoteHeader& h, auto&) { h.Set(NoteHeader::kSizeOffset, h.GetSize() + 1); },
         "Note文件破损[0]!"},
        {"magic", [](NoteHeader& h, auto&) { h.Set(NoteHeader::kMagicOffset, 0); },
         "Note文件破损[0]!"},
        {"version", [](NoteHeader& h, auto&) { h.Set(NoteHeader::kVersionOffset, 2); },
         "Note文件破损[0]!"},
        {"checksum", [](NoteHeader&, auto& file) { file[10] ^= 1; }, "Note文件破损[2]!"},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh copies, so one case's damage can't cause the next one's
        // error.
        NoteHeader header = good;
        std::vector<uint8_t> file = image.file;
        c.spoil(header, file);
        BoardChart board;
        EXPECT_NE(Raised([&] {
                      boardchart::LoadFromMemory(file.data(), file.size(), header, 0, 1.0f,
                                                 &board);
                  }).find(plat::Gbk(c.text)),
                  std::string::npos)
            << c.name;
    }
    // The engine raises on the tag too, after descrambling the header in place.
    NoteHeader tagHeader = tagged.header;
    // The raise is expected and its text is dropped; what counts is tagHeader, which the board's
    // load below needs descrambled.
    Raised([&] {
        CNoteChart chart;
        chart.LoadPlayingFromMemory(tagged.file.data(), tagged.file.size(), false, &tagHeader,
                                    ChartLoadParams{});
    });
    BoardChart board;
    EXPECT_NE(Raised([&] {
                  boardchart::LoadFromMemory(tagged.file.data(), tagged.file.size(), tagHeader, 0,
                                             1.0f, &board);
              }).find(plat::Gbk("音乐文件读取错误!")),
              std::string::npos);
}

TEST(BoardChart, RefusesWithoutRaising) {
    // 501 measures build nothing.
    ChartSource tooLong = Source(501);
    const ChartImage image = chartmaker::BuildChart(tooLong);
    NoteHeader header = image.header;
    // The engine refuses it as well, having descrambled the header first.
    Raised([&] {
        CNoteChart chart;
        chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false, &header,
                                    ChartLoadParams{});
    });
    BoardChart board;
    // Three stale notes go in first, so the check for an empty list shows that a refused load
    // clears what the board held before.
    board.notes.resize(3);
    // Called outside Raised: the refusal has to come as a false result, and an exception here
    // would fail the test.
    EXPECT_FALSE(boardchart::LoadFromMemory(image.file.data(), image.file.size(), header, 0,
                                            1.0f, &board));
    EXPECT_TRUE(board.notes.empty());
    // Names too short or too long, and a missing file.
    const NoteHeader good = EngineHeader(chartmaker::BuildChart(Source()));
    EXPECT_FALSE(boardchart::Load("g", good, 0, 1.0f, &board));
    EXPECT_FALSE(boardchart::Load(std::string(256, 'a').c_str(), good, 0, 1.0f, &board));
    EXPECT_FALSE(boardchart::Load("missing.ogg", good, 0, 1.0f, &board));
}

TEST(BoardChart, NotesKnowTheirPlaceBeatAndLongNotes) {
    const ChartImage image = chartmaker::BuildChart(Source());
    const NoteHeader header = EngineHeader(image);
    BoardChart board;
    // A difficulty beyond 0-2 reads as 0.
    ASSERT_TRUE(boardchart::LoadFromMemory(image.file.data(), image.file.size(), header, 7, 1.5f,
                                           &board));
    struct Expect {
        uint8_t lane;
        uint32_t measure, tick, step;
        uint8_t beat;
    };
    // In order of lane, then time; the lane is the track minus 2. Ticks count from the start of
    // the measure, and step is the word's index in its record. Beat is 0 for the ticks on a
    // multiple of 48 (0 and 96) and 1 for 120, which lies halfway between two. The key-sound
    // record on track 9 adds no sixth entry.
    const Expect expected[] = {
        {0, 1, 0, 0, 0}, {0, 1, 120, 5, 1}, {1, 1, 96, 2, 0}, {2, 1, 0, 0, 0}, {2, 2, 96, 1, 0}};
    ASSERT_EQ(board.notes.size(), std::size(expected));
    for (std::size_t i = 0; i < board.notes.size(); ++i) {
        const BoardNote& n = board.notes[i];
        EXPECT_EQ(n.serial, static_cast<int32_t>(i));
        EXPECT_EQ(n.lane, expected[i].lane) << i;
        EXPECT_EQ(n.measure, expected[i].measure) << i;
        EXPECT_EQ(n.tick, expected[i].tick) << i;
        EXPECT_EQ(n.step, expected[i].step) << i;
        EXPECT_EQ(n.beat, expected[i].beat) << i;
        // Distance grows with the tick counted from the start of the chart and with the speed: the
        // second note is at 192 + 120 = 312, so 1.5 * 0.8 * 312 = 374.4.
        EXPECT_FLOAT_EQ(n.distance, 1.5f * 0.8f * static_cast<float>(n.AbsoluteTick()));
        // At the judge line when the position is its tick; ±120 units bound the window.
        EXPECT_FLOAT_EQ(boardchart::NoteHeight(n, 1.5f, static_cast<float>(n.AbsoluteTick()), 1),
                        92.0f);
        EXPECT_FLOAT_EQ(boardchart::NoteHeight(n, 1.5f, static_cast<float>(n.AbsoluteTick()), -1),
                        -92.0f);
    }
    // The long note's end refers back to its start by serial, 3, and carries the length between
    // them: 480 - 192 = 288 ticks, scaled like the distances.
    EXPECT_EQ(board.notes[4].startSerial, 3);
    EXPECT_FLOAT_EQ(board.notes[4].length, 1.5f * 0.8f * 288.0f);

    std::vector<HeldNote> held;
    boardchart::AppendHeldNotes(board, &held);
    // The start and end notes become one entry, and the three taps add none. Its ticks count from
    // the start of the chart, unlike BoardNote's, while measure is the one the note starts in.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].lane, 2);
    EXPECT_EQ(held[0].measure, 1u);
    EXPECT_EQ(held[0].startTick, 192u);
    EXPECT_EQ(held[0].endTick, 480u);
    EXPECT_EQ(held[0].startWord, Word(1, chart::kKindLongStart));
    EXPECT_EQ(held[0].state, HeldNote::WAITING);
    EXPECT_EQ(held[0].track, 0u);
}

TEST(BoardChart, WithTheThreeDimensionalBoardALongNoteIsHeldThroughItsEntries) {
    notetest::Stage stage;
    stage.room.noteSkin = 11;
    const std::string song = stage.WriteChart(
        {{1, 2, {Word(1, chart::kKindLongStart), 0}}, {2, 2, {Word(1, chart::kKindLongEnd)}}},
        3);
    // The board reads the chart after the engine's load descrambled the header.
    NoteHeader header = stage.header;
    CNewNote& note = stage.Begin(song);
    Raised([&] {
        CNoteChart chart;
        std::ifstream in("song.ogn", std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        chart.LoadPlayingFromMemory(file.data(), file.size(), false, &header, ChartLoadParams{});
    });
    note.m_notesHidden = 1; // the board draws the notes: the engine's walk does not run
    BoardChart board;
    // The board is built with the running engine's own difficulty and speed, so both work from the
    // same notes.
    ASSERT_TRUE(boardchart::Load(song.c_str(), header, note.GetDifficulty(), note.GetSpeed(),
                                 &board));
    // Adds straight to the engine's own held list. The size check shows this is its only entry, so
    // the states seen below are those of the board's note.
    boardchart::AppendHeldNotes(board, &note.HeldList());
    ASSERT_EQ(note.HeldList().size(), 1u);

    const uint64_t tick = notetest::Stage::TickCounts(120.0f);
    // The note starts at tick 192 and ends at 2 * 192 = 384. The press comes at 191 and the
    // release at 383, one tick early each, and the two frames after each carry the engine over the
    // edge.
    ASSERT_TRUE(stage.RunTo(191, tick));
    stage.Press(0);
    stage.Frame(tick);
    stage.Frame(tick);
    ASSERT_EQ(note.HeldList().size(), 1u);
    EXPECT_EQ(note.HeldList()[0].state, HeldNote::HOLDING);
    ASSERT_TRUE(stage.RunTo(383, tick));
    stage.Release(0);
    stage.Frame(tick);
    stage.Frame(tick);
    // The entry must still be in the list before its state can be read. It has to have left
    // HOLDING without becoming BROKEN, so a release one tick early still counts as holding the
    // note to its end.
    ASSERT_FALSE(note.HeldList().empty());
    EXPECT_NE(note.HeldList()[0].state, HeldNote::HOLDING);
    EXPECT_NE(note.HeldList()[0].state, HeldNote::BROKEN);
}

} // namespace
