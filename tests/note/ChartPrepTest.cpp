#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "note/NoteFile.h"
#include "system/Random.h"
#include "tools/chartmaker/ChartWriter.h"

namespace {

using chartmaker::ChartImage;
using chartmaker::ChartKind;
using chartmaker::ChartSource;
using chartmaker::Word;

constexpr uint32_t kLongStart = chart::kKindLongStart;
constexpr uint32_t kLongEnd = chart::kKindLongEnd;

ChartSource Source(uint32_t lastMeasure, std::vector<chartmaker::ChartRecordSource> records,
                   uint32_t difficulty = 0) {
    ChartSource s;
    s.difficulties[difficulty].lastMeasure = lastMeasure;
    s.difficulties[difficulty].records = std::move(records);
    return s;
}

// Loads with the game generator in its start state, so draws repeat from test to test.
bool Load(CNoteChart& chart, const ChartSource& source, const ChartLoadParams& params,
          bool tutorial = false) {
    GameRandom() = NewGameRandom();
    ChartSource s = source;
    s.kind = tutorial ? ChartKind::Tutorial : ChartKind::Gn;
    ChartImage image = chartmaker::BuildChart(s);
    return tutorial ? chart.LoadTutorialFromMemory(image.file.data(), image.file.size(), params)
                    : chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                                  &image.header, params);
}

ChartLoadParams PrepParams(uint8_t subMode, uint8_t roomMode = 0, uint32_t difficulty = 0) {
    ChartLoadParams p;
    p.subMode = subMode;
    p.roomMode = roomMode;
    p.difficulty = difficulty;
    return p;
}

TEST(ChartPrep, DrumWordsBecomeDrumValues) {
    struct Case {
        uint32_t word;
        int32_t value;
        int32_t longFlag;
    };
    const Case cases[] = {
        {Word(507, kLongStart), -1, 1}, {Word(512, kLongStart), 4, 1},
        {Word(506, kLongStart), 2, 0},  {Word(505, kLongStart), 0, 0}, // d = 1 gives 0
        {Word(504, kLongStart), 0, 0},  {Word(3), 2, 0},
        {Word(503, kLongEnd), 0, 0},    {Word(1) | 1u << 20, (Word(1) | 1u << 20) % 500 - 1, 0},
    };
    std::vector<uint32_t> words;
    for (const Case& c : cases) {
        words.push_back(c.word);
    }
    CNoteChart chart;
    ASSERT_TRUE(
        Load(chart,
             Source(0, {{0, 2, words}, {0, 3, {Word(4)}}, {0, 6, {Word(4)}}, {0, 9, {Word(1000)}}}),
             PrepParams(4)));
    const NoteRecord* drum = chart.Record(0, 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drum->values[i], cases[i].value);
        EXPECT_EQ(drum->longFlags[i], cases[i].longFlag);
        EXPECT_EQ(drum->serials[i], static_cast<int32_t>(i));
    }
    EXPECT_EQ(chart.WordAtTick(0, 3), 0u);      // the other lanes fall silent
    EXPECT_EQ(chart.WordAtTick(0, 6), Word(4)); // above the four lanes: untouched
    EXPECT_EQ(chart.WordAtTick(0, 9), Word(1000));
    EXPECT_EQ(chart.GetSerialCount(), std::size(cases));

    // The tutorial has no drum handling.
    CNoteChart tutorial;
    ASSERT_TRUE(Load(tutorial, Source(0, {{0, 3, {Word(4)}}}), PrepParams(4), true));
    EXPECT_EQ(tutorial.WordAtTick(0, 3), Word(4));
}

TEST(ChartPrep, MoveUpKeepsMeasuresWithAThreeQuarterNoteOnTheLastLane) {
    const uint32_t event = Word(5) | 1u << 26 | 3u << 16;
    // Measure 0 is played (track 8 has a note at step 3 of 4), measure 1 is not.
    const ChartSource source = Source(1, {
                                             {0, 2, {event, 0, 0, Word(6)}},
                                             {0, 8, {0, 0, 0, Word(7, kLongStart)}},
                                             {0, 9, {Word(1000)}},
                                             {1, 2, {Word(6)}},
                                             {1, 8, {Word(7), 0, 0, 0}},
                                         });
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        CNoteChart chart;
        ASSERT_TRUE(Load(chart, source, PrepParams(3), tutorial));
        EXPECT_EQ(chart.GetHighestLaneTrack(), 8);
        const NoteRecord* lane = chart.Record(0, 2);
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(lane->words[0], (event & 0x00FFFFFFu)); // a plain tap, parameters kept
        EXPECT_EQ(lane->words[3], 0u);                    // tick 144: removed
        EXPECT_EQ(chart.WordAtTick(144, 8), Word(7));     // kept on the last lane, as a tap
        EXPECT_EQ(chart.WordAtTick(0, 9), Word(1000));
        EXPECT_EQ(chart.Record(1, 2), nullptr);
        EXPECT_EQ(chart.Record(1, 8), nullptr);
        // Serials come from the pass, in slot order.
        EXPECT_EQ(lane->serials[0], 0);
        EXPECT_EQ(chart.Record(0, 8)->serials[3], 1);
        EXPECT_EQ(chart.GetSerialCount(), 2u);
    }
}

// Two windows over ten measures: each window gets at most one mark, taken from its own
// measures, and long-note starts and ends are never marked.
TEST(ChartPrep, ItemBattleMarksOneNotePerWindow) {
    std::vector<chartmaker::ChartRecordSource> records;
    for (uint32_t m = 0; m < 10; ++m) {
        records.push_back({m, static_cast<uint16_t>(2 + m % 4), {0, Word(3), Word(4), 0}});
    }
    records.push_back({4, 9, {Word(1000)}}); // key sounds are never marked
    ChartLoadParams params = PrepParams(0, 5);
    params.markWindowCount = 3; // the third window lies past the chart
    CNoteChart chart;
    ASSERT_TRUE(Load(chart, Source(9, records), params));
    std::vector<std::pair<uint32_t, int32_t>> marks; // measure, mark
    int flagged = 0;
    for (uint32_t m = 0; m < 10; ++m) {
        for (uint32_t t = 2; t < 34; ++t) {
            const NoteRecord* r = chart.Record(m, t);
            for (std::size_t i = 0; r && i < r->marks.size(); ++i) {
                if (r->marks[i] != 0) {
                    marks.emplace_back(m, r->marks[i]);
                    EXPECT_EQ(i, 1u); // the first eligible word of the record
                    flagged += chart.IsMarked(r->serials[i]) ? 1 : 0;
                }
            }
        }
    }
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_LT(marks[0].first, 8u);
    EXPECT_EQ(marks[0].second, 1);
    EXPECT_GE(marks[1].first, 8u);
    EXPECT_EQ(marks[1].second, 2);
    EXPECT_EQ(flagged, 2);

    // A window of long notes only gets no mark; the playing loader alone marks.
    CNoteChart longOnly;
    ASSERT_TRUE(
        Load(longOnly, Source(1, {{0, 2, {Word(3, kLongStart), Word(3, kLongEnd)}}}), params));
    EXPECT_EQ(longOnly.Record(0, 2)->marks, (std::vector<int32_t>{0, 0}));
    CNoteChart tutorial;
    ASSERT_TRUE(Load(tutorial, Source(9, records), params, true));
    EXPECT_EQ(tutorial.Record(0, 2)->marks[1], 0);
}

TEST(ChartPrep, PetRoomMarksDrawOverTheWholeChart) {
    ChartLoadParams params = PrepParams(0, 6);
    params.petMarkCount = 3;
    CNoteChart chart;
    ASSERT_TRUE(Load(chart, Source(3, {{1, 3, {Word(2), Word(3)}}, {3, 4, {Word(5)}}}), params));
    std::set<int32_t> seen;
    for (const auto& [m, t] : {std::pair{1u, 3u}, std::pair{3u, 4u}}) {
        const NoteRecord* r = chart.Record(m, t);
        EXPECT_EQ(r->MarkAt(1), 0); // only a record's first eligible word is marked
        if (r->marks[0] != 0) {
            seen.insert(r->marks[0]);
            EXPECT_TRUE(chart.IsMarked(r->serials[0]));
        }
    }
    // Three draws over two notes: each note keeps its later mark, and the last draw is 3.
    EXPECT_FALSE(seen.empty());
    EXPECT_TRUE(seen.count(3) == 1);

    // Nothing eligible: no draw at all, so the load ends.
    CNoteChart none;
    ASSERT_TRUE(Load(none, Source(3, {{1, 3, {Word(2, kLongStart)}}}), params));
    EXPECT_EQ(none.Record(1, 3)->marks[0], 0);
    // A room mode without marks leaves the chart alone.
    ChartLoadParams normal = params;
    normal.roomMode = 0;
    CNoteChart plain;
    ASSERT_TRUE(Load(plain, Source(3, {{1, 3, {Word(2)}}}), normal));
    EXPECT_EQ(plain.Record(1, 3)->marks[0], 0);
}

TEST(ChartPrep, NotesBeyondTheFlagTableGetNoFlags) {
    std::vector<chartmaker::ChartRecordSource> records;
    for (uint32_t m = 0; m < 20; ++m) {
        for (uint16_t t = 2; t <= 5; ++t) {
            records.push_back({m, t, std::vector<uint32_t>(48, Word(2))}); // 3840 notes
        }
    }
    ChartLoadParams params = PrepParams(0, 6);
    params.petMarkCount = 200;
    CNoteChart chart;
    ASSERT_TRUE(Load(chart, Source(19, records), params));
    EXPECT_EQ(chart.GetSerialCount(), 3840u);
    EXPECT_EQ(chart.NoteFlags(2999) != nullptr, true);
    EXPECT_EQ(chart.NoteFlags(3000), nullptr);
    EXPECT_EQ(chart.NoteFlags(-1), nullptr);
    EXPECT_FALSE(chart.IsMarked(3500));
}

// Mirror mode: which notes of a tick may move, by the product of the tracks sounding there.
TEST(ChartPrep, MirrorCandidatesFollowTheChordRule) {
    struct Case {
        const char* name;
        std::vector<uint16_t> tracks; // taps at tick 0 of measure 0
        std::set<uint32_t> candidates;
    };
    const Case cases[] = {
        {"single", {3}, {3}},
        {"pair 2+3 (6)", {2, 3}, {2, 3}},
        {"pair 2+5 (10)", {2, 5}, {}},
        {"pair 3+4 (12)", {3, 4}, {}},
        {"chord 2+3+4 (24)", {2, 3, 4}, {2}},
        {"chord 2+3+5 (30)", {2, 3, 5}, {3}},
        {"four (120)", {2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Serial 0 reads as "no note" in the map, so the first note is never a candidate:
        // it stands in a later measure here.
        std::vector<chartmaker::ChartRecordSource> records = {{1, 5, {Word(2)}}};
        for (uint16_t t : c.tracks) {
            records.push_back({0, t, {Word(2)}});
        }
        CNoteChart chart;
        ASSERT_TRUE(Load(chart, Source(1, records), PrepParams(2)));
        EXPECT_EQ(chart.GetPickCount(), 20u);
        std::set<uint32_t> picked;
        for (const MirrorCandidate& p : chart.MirrorPicks()) {
            picked.insert(p.track);
            EXPECT_EQ(p.measure, 0u);
            EXPECT_EQ(p.tick, 0u);
        }
        EXPECT_EQ(picked, c.candidates); // fewer candidates than picks: all are taken
        const TickMapEntry* e = chart.FindTick(0);
        ASSERT_NE(e, nullptr);
        int32_t product = 1;
        for (uint16_t t : c.tracks) {
            product *= t;
        }
        EXPECT_EQ(e->v[2], product);

        EXPECT_FALSE(chart.IsMirrored(0, 0, *c.tracks.begin()));
        chart.ApplyMirrorPicks();
        for (uint32_t t : c.candidates) {
            EXPECT_TRUE(chart.IsMirrored(0, 0, t));
        }
    }
    EXPECT_EQ(CNoteChart::MirroredLane(0), 3u);
    EXPECT_EQ(CNoteChart::MirroredLane(1), 2u);
    EXPECT_EQ(CNoteChart::MirroredLane(3), 0u);
    EXPECT_EQ(CNoteChart::MirroredLane(5), 5u);
}

TEST(ChartPrep, MirrorTickMapCarriesLongNotesAndPicksWithoutReplacement) {
    // A long note on track 2 over ticks 0-96 under taps on track 3 at 48, then taps.
    std::vector<uint32_t> taps(96, 0);
    for (uint32_t i = 0; i < 96; i += 2) {
        taps[i] = Word(2);
    }
    CNoteChart chart;
    ASSERT_TRUE(Load(chart,
                     Source(1,
                            {{0, 2, {Word(3, kLongStart), 0, Word(3, kLongEnd), 0}},
                             {0, 3, {0, Word(2), 0, 0}},
                             {1, 4, taps}},
                            2),
                     PrepParams(2, 0, 2)));
    const TickMapEntry* start = chart.FindTick(0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->v[3], 800);
    EXPECT_EQ(start->v[2], 2);
    const TickMapEntry* held = chart.FindTick(48);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->v[2], 6); // the held lane counts in the chord
    EXPECT_EQ(held->v[4], chart.Record(0, 3)->serials[1]);
    const TickMapEntry* end = chart.FindTick(96);
    EXPECT_EQ(end->v[3], 900);
    EXPECT_EQ(end->v[2], 2); // the ending lane is divided out again
    EXPECT_EQ(chart.FindTick(97), nullptr);

    // Difficulty 2 picks 60 different notes out of the 49 candidates (48 taps and the one
    // under the held note): all of them, once each.
    EXPECT_EQ(chart.GetPickCount(), 60u);
    std::set<int32_t> serials;
    for (const MirrorCandidate& p : chart.MirrorPicks()) {
        serials.insert(p.serial);
    }
    EXPECT_EQ(chart.MirrorPicks().size(), 49u);
    EXPECT_EQ(serials.size(), 49u);
    chart.ApplyMirrorPicks();
    EXPECT_TRUE(chart.MirrorPicksApplied());
    EXPECT_TRUE(chart.IsMirrored(1, 0, 4));
    EXPECT_FALSE(chart.IsMirrored(1, 1, 4));
}

TEST(ChartPrep, MirrorPicksRepeatWithTheGenerator) {
    std::vector<chartmaker::ChartRecordSource> records;
    for (uint32_t m = 0; m < 8; ++m) {
        records.push_back(
            {m, static_cast<uint16_t>(2 + m % 4), std::vector<uint32_t>(16, Word(2))});
    }
    CNoteChart a;
    CNoteChart b;
    ASSERT_TRUE(Load(a, Source(7, records), PrepParams(2)));
    ASSERT_TRUE(Load(b, Source(7, records), PrepParams(2)));
    ASSERT_EQ(a.MirrorPicks().size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(a.MirrorPicks()[i].serial, b.MirrorPicks()[i].serial);
    }
}

} // namespace
