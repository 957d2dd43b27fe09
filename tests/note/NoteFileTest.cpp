/*
 * Builds charts with chartmaker and checks that CNoteChart reads back the same measures, words and
 * tempo, or refuses the load as a whole. Most tests follow one path: BasicSource gives a source, a
 * case changes the source, the payload or the finished image, and the result is loaded from
 * memory. A playing load rewrites the header it is given, so a further load needs a freshly built
 * image. Two kinds of failure are kept apart: a damaged file makes the playing load raise a
 * CZorException, which LoadRaising turns into text, while records that do not fit make it return
 * false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "note/NoteFile.h"
#include "platform/text/Gbk.h"
#include "system/Checksum.h"
#include "system/ZorException.h"
#include "tests/support/TempDir.h"
#include "tools/chartmaker/ChartWriter.h"

namespace {

using chartmaker::ChartImage;
using chartmaker::ChartKind;
using chartmaker::ChartSource;
using chartmaker::Word;

// Four measures: the ready word on a key-sound track, taps, a long note and a tempo change.
ChartSource BasicSource(ChartKind kind = ChartKind::Gn) {
    ChartSource s;
    s.kind = kind;
    s.tempo = 120.0f;
    s.song.SetFileName("vktm0001m.ng");
    s.song.SetSongId(1);
    auto& d = s.difficulties[0];
    // The last measure is an index, so 3 means four measures and an end at tick 768. No record
    // lies in measure 3, which keeps the chart's length apart from the place of its last record.
    d.lastMeasure = 3;
    d.levelLength = 77;
    // A record is a measure, a track and its words, and the number of words sets the spacing: two
    // words in measure 1 stand at 192 and 192 + 96 = 288. Track 1 carries the tempo, and lane 0
    // begins at track 2.
    d.records = {
        {0, 9, {chart::kValueReady}},
        {0, 2, {Word(5), 0, 0, 0}},
        {1, 1, {0, chartmaker::FloatWord(150.0f)}},
        {1, 3, {0, Word(6)}},
        {2, 5, {Word(7, chart::kKindLongStart), 0, Word(7, chart::kKindLongEnd), 0}},
    };
    // Its length, track and word differ from difficulty 0's, so a test can tell which of the two
    // was loaded.
    s.difficulties[1].lastMeasure = 1;
    s.difficulties[1].records = {{1, 4, {Word(2)}}};
    return s;
}

ChartLoadParams Params(uint8_t subMode = 0, uint32_t difficulty = 0) {
    ChartLoadParams p;
    p.subMode = subMode;
    p.difficulty = difficulty;
    return p;
}

bool IsNewGn(ChartKind kind) {
    return kind == ChartKind::NewGn;
}

// The text of the error a load raised, or "" when it raised none; result receives the
// load's result when it returned.
std::string LoadRaising(const std::function<bool()>& load, bool* result = nullptr) {
    try {
        const bool ok = load();
        // Stays untouched when the load throws, so the caller must set a starting value, as the
        // corruption test does with false.
        if (result) {
            *result = ok;
        }
        return "";
    } catch (const CZorException& e) {
        return e.what();
    }
}

std::string Gbk(const char* utf8) {
    // The loader's messages are GBK bytes while the literals here are UTF-8, so expected texts are
    // converted before they are compared.
    return plat::Gbk(utf8);
}

TEST(NoteFile, PlayingLoadBuildsTheChartTableAndDescramblesTheHeader) {
    const ChartSource source = BasicSource();
    // Not const: the load descrambles the header in place.
    ChartImage image = chartmaker::BuildChart(source);
    CNoteChart chart;
    ASSERT_TRUE(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                            &image.header, Params()));
    EXPECT_TRUE(chart.IsLoaded());
    // The caller's header holds plain values afterwards.
    EXPECT_EQ(image.header.GetPayloadSeed(), source.payloadSeed);
    // A file of this kind holds no header of its own, so the payload's CRC runs over all its
    // bytes.
    EXPECT_EQ(image.header.GetPayloadCrc(),
              Crc32(image.file.data(), static_cast<uint32_t>(image.file.size())));

    EXPECT_EQ(chart.GetLastMeasure(), 3u);
    // The end is the first tick after the last measure: (3 + 1) * 192 = 768.
    EXPECT_EQ(chart.GetEndTick(), 4u * 192);
    // The four are the two taps and both ends of the long note. The ready word on track 9 and the
    // tempo on track 1 are not counted.
    EXPECT_EQ(chart.GetNoteCount(), 4u); // lane words of tracks 2-8
    EXPECT_EQ(chart.GetLevelLength(), 77u);
    EXPECT_FLOAT_EQ(chart.GetStartTempo(), 120.0f);
    EXPECT_EQ(chart.GetHighestTrack(), 9u);
    EXPECT_EQ(chart.GetFirstMeasure(), 0);
    EXPECT_EQ(chart.GetLastRecordMeasure(), 2);
    EXPECT_EQ(chart.WordAtTick(0, 9), chart::kValueReady);
    EXPECT_EQ(chart.WordAtTick(192 + 96, 3), Word(6));
    EXPECT_EQ(chart.WordAtTick(192 + 95, 3), 0u); // between steps
    EXPECT_EQ(chart.Record(3, 2), nullptr);
    // A measure or track outside the table gives null instead of a read past it. Track 34 is the
    // first one too high.
    EXPECT_EQ(chart.Record(4, 2), nullptr); // past the chart
    EXPECT_EQ(chart.Record(0, 34), nullptr);

    // Serials follow the reading order; key-sound and tempo tracks get none.
    EXPECT_EQ(chart.Record(0, 2)->serials[0], 0);
    // Serials count words, not steps: the empty step before this tap takes none. The long note's
    // start and end, in steps 0 and 2, take 2 and 3.
    EXPECT_EQ(chart.Record(1, 3)->serials[1], 1);
    EXPECT_EQ(chart.Record(2, 5)->serials[0], 2);
    EXPECT_EQ(chart.Record(2, 5)->serials[2], 3);
    EXPECT_EQ(chart.GetSerialCount(), 4u);
    EXPECT_EQ(chart.Record(0, 2)->marks.size(), 4u);
    EXPECT_TRUE(chart.Record(1, 1)->marks.empty());

    // Lane copies and first words per lane.
    ASSERT_NE(chart.LaneCopy(2, 3), nullptr);
    // LaneCopy is asked by lane, so lane 3 is the long note's track 5. The copy keeps the number
    // of steps, but its words are all 0.
    EXPECT_EQ(chart.LaneCopy(2, 3)->stepCount, 4);
    EXPECT_EQ(chart.LaneCopy(2, 3)->words, std::vector<uint32_t>(4, 0));
    EXPECT_EQ(chart.LaneCopy(0, 1), nullptr);
    EXPECT_EQ(chart.laneFirstWord[0], Word(5));
    EXPECT_EQ(chart.laneFirstWord[3], Word(7, chart::kKindLongStart));
    // Lane 2 is track 4, which has no record in this difficulty, so its first word stays 0.
    EXPECT_EQ(chart.laneFirstWord[2], 0u);

    // Milestones are 50 apart, and entry i holds (i + 1) * 50: 400 * 50 = 20000 for the last.
    EXPECT_EQ(chart.milestones[0], 50);
    EXPECT_EQ(chart.milestones[399], 20000);

    // The other difficulty of the same file.
    ChartImage again = chartmaker::BuildChart(source);
    // The same chart object is loaded again without a reset between. The checks that follow also
    // show that nothing of the first difficulty stays behind, neither its end tick nor its record
    // on track 2.
    ASSERT_TRUE(chart.LoadPlayingFromMemory(again.file.data(), again.file.size(), false,
                                            &again.header, Params(0, 1)));
    EXPECT_EQ(chart.GetEndTick(), 2u * 192);
    EXPECT_EQ(chart.WordAtTick(192, 4), Word(2));
    EXPECT_EQ(chart.Record(0, 2), nullptr);
}

TEST(NoteFile, EveryKindLoadsFromItsFileName) {
    test::ScopedTempDir dir;
    std::filesystem::create_directories("music/MoveUp");
    std::filesystem::create_directories("music/Drum");
    struct Case {
        const char* name;
        ChartKind kind;
        const char* chartFile;
        const char* songPath; // what the playing state passes
        uint8_t subMode;
    };
    // The path passed in is not the chart's own: the loader has to change the extension, .vkm to
    // .vgn and .ng to .newGn, and cope with backslashes and a capital M in the folder's name.
    const Case cases[] = {
        {"gn", ChartKind::Gn, "music/vktm0001.vgn", "music\\vktm0001.vkm", 0},
        {"MoveUp", ChartKind::NewGn, "music/MoveUp/vktm0001m.newGn", "Music\\MoveUp\\vktm0001m.ng",
         3},
        {"drum", ChartKind::NewGn, "music/Drum/vktm0001d.newGn", "Music\\Drum\\vktm0001d.ng", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartImage image = chartmaker::BuildChart(BasicSource(c.kind));
        ASSERT_TRUE(chartmaker::WriteBinaryFile(c.chartFile, image.file));
        CNoteChart chart;
        EXPECT_TRUE(chart.LoadPlaying(c.songPath, &image.header, Params(c.subMode)));
        EXPECT_TRUE(chart.IsLoaded());
        EXPECT_EQ(chart.GetEndTick(), 4u * 192);
    }

    // The tutorial's chart carries its header.
    ChartImage tutorial = chartmaker::BuildChart(BasicSource(ChartKind::Tutorial));
    ASSERT_TRUE(chartmaker::WriteBinaryFile("music/vktm0002.vgn", tutorial.file));
    CNoteChart chart;
    EXPECT_TRUE(chart.LoadTutorial("music\\vktm0002.vkm", Params()));
    EXPECT_EQ(chart.WordAtTick(0, 9), chart::kValueReady);

    // Missing files and over-long paths fail quietly.
    NoteHeader header = tutorial.header;
    EXPECT_FALSE(chart.LoadPlaying("music\\vktm0404.vkm", &header, Params()));
    EXPECT_FALSE(chart.LoadTutorial("music\\vktm0404.vkm", Params()));
    // Appended in place: g++ 12 at -O3 wrongly warns (-Warray-bounds) on a literal plus a
    // temporary.
    std::string longPath = "music\\";
    // With the folder and the extension this comes to 6 + 250 + 4 = 260 characters.
    longPath.append(250, 'a');
    longPath += ".vkm";
    EXPECT_FALSE(chart.LoadPlaying(longPath.c_str(), &header, Params()));
    // The tutorial chart had been loaded into this object, so a failed load also drops the chart
    // that was there before.
    EXPECT_FALSE(chart.IsLoaded());
}

// Each corruption of a file and its header, and what the playing and tutorial loaders make
// of it. The header CRC covers bytes 32-63 only; a second load of a descrambled header
// fails that check (the loader's own steps: the block is compared before descrambling).
TEST(NoteFile, CorruptFilesGiveTheirErrors) {
    struct Case {
        const char* name;
        std::function<void(ChartSource&)> source; // changes before building
        std::function<void(ChartImage&, std::size_t headerAt)> damage;
        const char* playingError; // "" loads
        bool tutorialLoads;
        const char* tutorialError;
    };
    // Makes a damage step that flips one bit in the caller's header and, when the file begins with
    // a header too, the same bit there. The tutorial loader reads just the file's copy, so both
    // must change for one case to serve all kinds.
    const auto flip = [](std::size_t offset) {
        return [offset](ChartImage& image, std::size_t headerAt) {
            image.header.bytes[offset] ^= 0x40;
            if (headerAt != std::string::npos) {
                image.file[headerAt + offset] ^= 0x40;
            }
        };
    };
    // The last byte belongs to the payload in each kind of file, whether or not a header comes
    // first.
    const auto payloadFlip = [](ChartImage& image, std::size_t) { image.file.back() ^= 1; };
    // The number in the message tells which check failed: [0] magic, version or size, [1] the
    // header block or its CRC, [2] the payload. The tutorial loader returns false without an error
    // for all of these. A wrong tag is found once the checks have passed, and there both loaders
    // raise. Offset 70 lies outside the bytes 32-63 that the CRC covers, so that change goes
    // unnoticed.
    const Case cases[] = {
        {"intact", nullptr, nullptr, "", true, ""},
        {"magic", nullptr, flip(0), "Note文件破损[0]!", false, ""},
        {"version", nullptr, flip(4), "Note文件破损[0]!", false, ""},
        {"size", nullptr, flip(8), "Note文件破损[0]!", false, ""},
        {"truncated", nullptr, [](ChartImage& image, std::size_t) { image.file.pop_back(); },
         "Note文件破损[0]!", false, ""},
        {"header block", nullptr, flip(33), "Note文件破损[1]!", false, ""},
        {"header crc", nullptr, flip(16), "Note文件破损[1]!", false, ""},
        {"payload seed", nullptr, flip(37), "Note文件破损[1]!", false, ""},
        {"unchecked header tail", nullptr, flip(70), "", true, ""},
        {"payload", nullptr, payloadFlip, "Note文件破损[2]!", false, ""},
        {"tag", [](ChartSource& s) { s.tag[0] = 'x'; }, nullptr, "音乐文件读取错误!", false,
         "音乐文件读取错误!"},
        {"tag in capitals", [](ChartSource& s) { s.tag[0] = 'G', s.tag[1] = 'N'; }, nullptr, "",
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ChartKind kind : {ChartKind::Gn, ChartKind::NewGn, ChartKind::Tutorial}) {
            // Built anew for each kind, because the damage and the load both write to the image.
            ChartSource source = BasicSource(kind);
            if (c.source) {
                c.source(source);
            }
            ChartImage image = chartmaker::BuildChart(source);
            // Offset 0 is a real place for a header, so npos is what stands for a file without
            // one.
            const std::size_t headerAt = kind == ChartKind::Tutorial ? 0 : std::string::npos;
            if (c.damage) {
                c.damage(image, headerAt);
            }
            CNoteChart chart;
            bool loaded = false;
            if (kind == ChartKind::Tutorial) {
                const std::string error = LoadRaising(
                    [&] {
                        return chart.LoadTutorialFromMemory(image.file.data(), image.file.size(),
                                                            Params());
                    },
                    &loaded);
                EXPECT_EQ(error, *c.tutorialError ? Gbk(c.tutorialError) : "");
                EXPECT_EQ(loaded, c.tutorialLoads);
            } else {
                const std::string error = LoadRaising(
                    [&] {
                        return chart.LoadPlayingFromMemory(image.file.data(), image.file.size(),
                                                           IsNewGn(kind), &image.header, Params());
                    },
                    &loaded);
                EXPECT_EQ(error, *c.playingError ? Gbk(c.playingError) : "");
                // In a playing load an expected error and a successful load exclude each other, so
                // the table needs no separate flag for it.
                EXPECT_EQ(loaded, !*c.playingError);
            }
            EXPECT_EQ(chart.IsLoaded(), loaded);
        }
    }

    // The same header a second time.
    ChartImage image = chartmaker::BuildChart(BasicSource());
    CNoteChart chart;
    ASSERT_TRUE(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                            &image.header, Params()));
    EXPECT_EQ(LoadRaising([&] {
                  return chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                                     &image.header, Params());
              }),
              Gbk("Note文件破损[1]!"));
    // The first load had succeeded, so the failed second one also takes away the chart it left.
    EXPECT_FALSE(chart.IsLoaded());
}

// Records are outside data: anything that does not fit the chart refuses the whole load,
// and so does a chart without a usable start tempo.
TEST(NoteFile, RecordsOutsideTheChartRefuseTheLoad) {
    // The tempo belongs to the whole source, but a case is handed just one difficulty. The tempo
    // cases therefore write to this variable, which is copied into the source after the change.
    float tempo = 0.0f;
    struct Case {
        const char* name;
        std::function<void(chartmaker::DifficultySource&)> change;
        bool loads;
    };
    // The limits come in pairs, the last value that loads and the first that does not: last
    // measure 500 and 501, track 33 and 34, 192 and 193 steps. 192 steps are one for each tick of
    // a measure. Measure 4 is already past a chart whose last measure is 3.
    const Case cases[] = {
        {"tempo 0", [&](auto&) { tempo = 0.0f; }, false},
        {"negative tempo", [&](auto&) { tempo = -120.0f; }, false},
        {"tempo not a number", [&](auto&) { tempo = std::nanf(""); }, false},
        {"infinite tempo", [&](auto&) { tempo = INFINITY; }, false},
        {"last measure 500", [](auto& d) { d.lastMeasure = 500; }, true},
        {"last measure 501", [](auto& d) { d.lastMeasure = 501; }, false},
        {"track 33",
         [](auto& d) {
             d.records.push_back({1, 33, {Word(3)}});
         },
         true},
        {"track 34",
         [](auto& d) {
             d.records.push_back({1, 34, {Word(3)}});
         },
         false},
        {"measure past the chart",
         [](auto& d) {
             d.records.push_back({4, 2, {Word(3)}});
         },
         false},
        {"192 steps",
         [](auto& d) {
             d.records.push_back({3, 2, std::vector<uint32_t>(192, 1)});
         },
         true},
        {"193 steps",
         [](auto& d) {
             d.records.push_back({3, 2, std::vector<uint32_t>(193, 1)});
         },
         false},
        {"no steps",
         [](auto& d) {
             d.records.push_back({3, 2, {}});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartSource source = BasicSource();
        // Set back for each case, or the infinite tempo would stay and make the later cases fail
        // for the wrong reason.
        tempo = source.tempo;
        c.change(source.difficulties[0]);
        source.tempo = tempo;
        ChartImage image = chartmaker::BuildChart(source);
        CNoteChart chart;
        EXPECT_EQ(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                              &image.header, Params()),
                  c.loads);
        EXPECT_EQ(chart.IsLoaded(), c.loads);
        // The basic records were all good, yet none of them may remain: one bad record empties the
        // whole table.
        if (!c.loads) {
            EXPECT_EQ(chart.GetEndTick(), 0u);
            EXPECT_EQ(chart.Record(0, 2), nullptr); // no records anywhere
        }
    }

    // A step count of 0 leaves nothing in the table.
    ChartSource empty = BasicSource();
    empty.difficulties[0].records.push_back({3, 2, {}});
    ChartImage image = chartmaker::BuildChart(empty);
    CNoteChart chart;
    ASSERT_TRUE(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                            &image.header, Params()));
    EXPECT_EQ(chart.Record(3, 2), nullptr);
    // The empty record in measure 3 does not count as the last one either, so the answer stays 2.
    EXPECT_EQ(chart.GetLastRecordMeasure(), 2);
}

TEST(NoteFile, PayloadsTooShortForTheirRecordsRefuseTheLoad) {
    ChartSource source = BasicSource();
    source.difficulties[1].records.clear(); // difficulty 0's records end the payload
    const std::vector<uint8_t> payload = chartmaker::BuildPayload(source);
    ChartInfo info;
    // The info block is read back so that a case can set a record count just one above the true
    // one.
    std::memcpy(&info, payload.data(), sizeof(info));
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    // Overwrites four bytes at a byte offset in the payload: 64 is the record count of difficulty
    // 0, and 284 is where its records start.
    const auto setInfo = [](std::vector<uint8_t>& p, std::size_t offset, uint32_t v) {
        std::memcpy(p.data() + offset, &v, 4);
    };
    // Each case makes the reader run out of bytes in another place: inside the info block, in the
    // last record, one record further on, or right at the start. The huge count would overflow a
    // 32-bit product of count and record size, so the bounds check has to hold for that as well.
    const Case cases[] = {
        {"no info block", [](auto& p) { p.resize(299); }},
        {"records cut", [](auto& p) { p.resize(p.size() - 2); }},
        {"one record more than stored", [&](auto& p) { setInfo(p, 64, info.recordCount[0] + 1); }},
        {"records start past the end",
         [&](auto& p) { setInfo(p, 284, static_cast<uint32_t>(p.size()) + 1); }},
        {"huge record count", [&](auto& p) { setInfo(p, 64, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> changed = payload;
        c.change(changed);
        // The changed payload gets a new, matching header, so size and CRC pass and the refusal
        // comes from reading the records. It is a plain false: an exception would fail the test.
        ChartImage image = chartmaker::WrapPayload(changed, source, GetScrambleMultiplier());
        CNoteChart chart;
        EXPECT_FALSE(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                                 &image.header, Params()));
        EXPECT_EQ(chart.Record(0, 2), nullptr);
    }
}

TEST(NoteFile, ALaterRecordForTheSameSlotIsTheOnePlayed) {
    ChartSource source = BasicSource();
    // The same measure and track as the first record, but with two steps instead of four.
    source.difficulties[0].records.push_back({0, 2, {0, Word(9)}});
    ChartImage image = chartmaker::BuildChart(source);
    CNoteChart chart;
    ASSERT_TRUE(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(), false,
                                            &image.header, Params()));
    // The later record replaces the earlier one whole and is not merged with it: Word(5) at tick 0
    // is gone, and the new word stands at 192 / 2 = 96.
    EXPECT_EQ(chart.WordAtTick(0, 2), 0u);
    EXPECT_EQ(chart.WordAtTick(96, 2), Word(9));
    // The lane copy was made by the first record, the lane's first word too.
    EXPECT_EQ(chart.LaneCopy(0, 0)->stepCount, 4);
    EXPECT_EQ(chart.laneFirstWord[0], Word(5));
}

TEST(NoteFile, NoteRecordStepsAndAllocation) {
    NoteRecord r;
    EXPECT_FALSE(r.Init(0, 2, 0));
    EXPECT_TRUE(r.words.empty());
    EXPECT_EQ(r.StepAt(0), -1);
    // 192 / 5 leaves a remainder, so the steps stand at 0, 38, 76, 114 and 152. Tick 190 is a
    // multiple of 38 too, but it would be step 5, one past the last, and must give -1.
    ASSERT_TRUE(r.Init(3, 2, 5)); // 38 ticks a step; tick 190 is on no step
    EXPECT_EQ(r.words.size(), 5u);
    EXPECT_EQ(r.marks.size(), 5u);
    EXPECT_EQ(r.StepAt(152), 4);
    EXPECT_EQ(r.StepAt(190), -1);
    EXPECT_EQ(r.StepAt(39), -1);
    // The same record is set up again, so the marks of its five steps have to go.
    ASSERT_TRUE(r.Init(3, 1, 2));
    EXPECT_TRUE(r.marks.empty()); // tempo and length tracks carry no marks
    // Without marks the answer is 0, not a read from an empty list.
    EXPECT_EQ(r.MarkAt(0), 0);
}

// The sample pack's charts are made from these sources at build time: each must load.
TEST(NoteFile, SampleChartsLoad) {
    struct Case {
        const char* source;
        uint8_t subMode;
        uint32_t difficulties;
    };
    const Case cases[] = {
        {"sample/music/vktm0001.txt", 0, 3},
        {"sample/music/MoveUp/vktm0001m.txt", 3, 1},
        {"sample/music/Drum/vktm0001d.txt", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string text;
        // Read from the source tree by its full path, so the test does not depend on the working
        // folder.
        ASSERT_TRUE(chartmaker::ReadTextFile(std::string(ZOR_SOURCE_DIR) + "/" + c.source, text));
        ChartSource source;
        std::string error;
        ASSERT_TRUE(chartmaker::ParseChartSource(text, source, error)) << error;
        for (uint32_t d = 0; d < c.difficulties; ++d) {
            // Built again for each difficulty, since the load before has descrambled the header.
            ChartImage image = chartmaker::BuildChart(source);
            CNoteChart chart;
            // Sub-modes 3 and 4 use the newGn form, which the third argument selects.
            ASSERT_TRUE(chart.LoadPlayingFromMemory(image.file.data(), image.file.size(),
                                                    c.subMode >= 3, &image.header,
                                                    Params(c.subMode, d)));
            EXPECT_EQ(chart.WordAtTick(0, 9), chart::kValueReady); // on a key-sound track
            // A lower bound instead of an exact count: the samples may change, but a chart that
            // came out nearly empty would fail.
            EXPECT_GT(chart.GetSerialCount(), 20u);
        }
    }
}

} // namespace
