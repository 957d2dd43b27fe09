// The song record's fields: where chartmaker's keys land in music\Songlist.dat, bounded
// texts, difficulties from outside, and the sample records against the sample's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "note/SongRecord.h"
#include "platform/audio/Decoder.h"
#include "platform/text/Gbk.h"
#include "sound/SoundTable.h"
#include "system/File.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/serverconfig/ServerConfigSource.h"

namespace {

using namespace std::string_literals;

// The text getters give a view into the record's bytes; a copy lets the result outlive the record
// and compare with an ordinary string.
std::string Str(std::string_view text) {
    return std::string(text);
}

// Puts three values in the form the source uses for one field per difficulty, so flags, levels and
// counts of different widths can share one kind of expected text.
std::string Triple(uint32_t a, uint32_t b, uint32_t c) {
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
}

// Takes source lines through the parser and the song-list writer, then checks each field twice: as
// raw bytes at a fixed offset, and through the record's getter. The raw check matters because a
// setter and a getter that shared a wrong offset would still agree with each other.
TEST(SongRecord, EverySourceKeyLandsAtItsOffsetOnDisk) {
    struct Case {
        const char* field;  // as the song-list source writes it
        std::size_t offset; // where its bytes stand in the record
        // The literals carry the s suffix because many of these bytes are zero, and a plain C
        // string would end at the first of them.
        std::string bytes;  // what the file holds there
        std::function<std::string(const SongRecord&)> read;
        std::string value; // what the reader gives back
    };
    // The source line is UTF-8 with an underscore for the space; the record holds GBK with a real
    // space, so this is the form expected on disk.
    const std::string title = plat::Utf8ToGbk("节拍 练习");
    // The values are chosen so that the byte order shows. 500 is 0x01F4 and is stored as F4 01 00
    // 00; 0x1234 in a two-byte level becomes 34 12 and reads back as 4660; the tempo 128.5 is the
    // float 0x43008000, stored as 00 80 00 43. Each text includes its terminator.
    const Case cases[] = {
        {"name=vktm0007.vkm", 0, "vktm0007.vkm\0"s, [](auto& r) { return Str(r.GetFileName()); },
         "vktm0007.vkm"},
        {"dance=vktm0007.dps", 32, "vktm0007.dps\0"s,
         [](auto& r) { return Str(r.GetDanceFileName()); }, "vktm0007.dps"},
        {"icon=icon_7.png", 64, "icon_7.png\0"s, [](auto& r) { return Str(r.GetIconFileName()); },
         "icon_7.png"},
        {"label=label_7.png", 96, "label_7.png\0"s,
         [](auto& r) { return Str(r.GetLabelFileName()); }, "label_7.png"},
        {"preview=vktm0007.ogg", 160, "vktm0007.ogg\0"s,
         [](auto& r) { return Str(r.GetPreviewFileName()); }, "vktm0007.ogg"},
        {"flags=1,0,7", 196, "\x01\x00\x07"s,
         [](auto& r) { return Triple(r.GetListFlag(0), r.GetListFlag(1), r.GetListFlag(2)); },
         "1,0,7"},
        {"device=1", 452, "\x01\x00\x00\x00"s,
         [](auto& r) { return std::to_string(r.GetDevice()); }, "1"},
        {"id=0x01020304", 456, "\x04\x03\x02\x01"s,
         [](auto& r) { return std::to_string(r.GetSongId()); }, "16909060"},
        {"tempo=128.5", 472, "\x00\x80\x00\x43"s,
         [](auto& r) { return std::to_string(r.GetTempo()); }, "128.500000"},
        {"level=1,2,0x1234", 476, "\x01\x00\x02\x00\x34\x12"s,
         [](auto& r) { return Triple(r.GetLevel(0), r.GetLevel(1), r.GetLevel(2)); }, "1,2,4660"},
        {"notes=36,72,0x01000000", 496, "\x24\0\0\0\x48\0\0\0\0\0\0\x01"s,
         [](auto& r) { return Triple(r.GetNoteCount(0), r.GetNoteCount(1), r.GetNoteCount(2)); },
         "36,72,16777216"},
        {"last=10,11,500", 508, "\x0a\0\0\0\x0b\0\0\0\xf4\x01\0\0"s,
         [](auto& r) {
             return Triple(r.GetLastMeasure(0), r.GetLastMeasure(1), r.GetLastMeasure(2));
         },
         "10,11,500"},
        {"title=节拍_练习", 564, title + '\0', [](auto& r) { return Str(r.GetSongName()); }, title},
        {"producer=Zor_Sound_Lab", 628, "Zor Sound Lab\0"s,
         [](auto& r) { return Str(r.GetProducer()); }, "Zor Sound Lab"},
        {"seconds=24,25,0x100", 728, "\x18\0\0\0\x19\0\0\0\0\x01\0\0"s,
         [](auto& r) { return Triple(r.GetSongLength(0), r.GetSongLength(1), r.GetSongLength(2)); },
         "24,25,256"},
    };
    // All the fields are parsed into one record, so a field that wrote over a neighbour would
    // spoil that neighbour's check.
    std::vector<std::string> fields;
    for (const Case& c : cases) {
        fields.push_back(c.field);
    }
    SongRecord written;
    std::string error;
    ASSERT_TRUE(chartmaker::ParseSongFields(fields, written, error)) << error;
    const std::vector<uint8_t> file = chartmaker::BuildSongList({written});
    // The file is a two-byte count followed by the records, so the first record starts at byte 2.
    ASSERT_EQ(file.size(), 2 + SongRecord::kSize);
    const uint8_t* disk = file.data() + 2;
    SongRecord read;
    std::memcpy(read.bytes, disk, SongRecord::kSize);

    // Marks the bytes that some case has accounted for, for the sweep at the end.
    std::vector<bool> claimed(SongRecord::kSize, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // This has to hold before the bytes are compared, since the comparison reads that many
        // bytes from disk.
        ASSERT_LE(c.offset + c.bytes.size(), SongRecord::kSize);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk + c.offset), c.bytes.size()),
                  c.bytes);
        EXPECT_EQ(c.read(read), c.value);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            claimed[c.offset + i] = true;
        }
    }
    // No key wrote anywhere else.
    for (std::size_t i = 0; i < SongRecord::kSize; ++i) {
        // A byte that no case claims must still be zero. A later test on a new field has to add
        // its case above, or its bytes will fail here.
        EXPECT_TRUE(claimed[i] || disk[i] == 0) << "byte " << i;
    }
}

struct NamedField {
    const char* name;
    SongRecord::TextField field;
};
// Offset and size come from the record's own constants, so the test below follows a change of
// layout, while the fixed offsets of the test above do not.
const NamedField kTextFields[] = {
    {"file name", SongRecord::kFileName},
    {"dance file name", SongRecord::kDanceFileName},
    {"icon file name", SongRecord::kIconFileName},
    {"label file name", SongRecord::kLabelFileName},
    {"preview file name", SongRecord::kPreviewFileName},
    {"song name", SongRecord::kSongName},
    {"producer", SongRecord::kProducer},
};

// Goes through each text field with the same steps on one record, in an order that matters: the
// fill with x serves first as a text without an end and then as a guard on both sides of the
// field.
TEST(SongRecord, TextsReadWithinTheirFieldAndWriteCutToFit) {
    for (const NamedField& t : kTextFields) {
        SCOPED_TRACE(t.name);
        const SongRecord::TextField f = t.field;
        // A field filled to its end, without a terminator, stops at its end.
        SongRecord r;
        std::memset(r.bytes, 'x', SongRecord::kSize);
        const std::string_view full = r.GetText(f);
        // The view starts inside the record itself, so it is good only while the record lives. The
        // cast makes the test compare and print addresses; a char pointer would be printed as
        // text, and this text has no terminator.
        EXPECT_EQ(static_cast<const void*>(full.data()), r.bytes + f.offset);
        // Reading may use the whole field, whereas writing keeps its last byte for the terminator
        // and so holds one character less.
        EXPECT_EQ(full.size(), f.size);

        // Too long: cut to leave the terminator, the neighbours untouched.
        EXPECT_FALSE(r.SetText(f, std::string(f.size, 'a')));
        // SetText returned false because it had to cut, yet the part that fits was still written.
        EXPECT_EQ(r.GetText(f), std::string(f.size - 1, 'a'));
        EXPECT_EQ(r.bytes[f.offset + f.size - 1], 0);
        // The file name starts at offset 0 and has no byte before it.
        if (f.offset > 0) {
            EXPECT_EQ(r.bytes[f.offset - 1], 'x');
        }
        // Likewise, a field that ended with the record would have no byte after it.
        if (f.End() < SongRecord::kSize) {
            EXPECT_EQ(r.bytes[f.End()], 'x');
        }

        // A double-byte character that would cross the end is left out whole.
        const std::string wide = plat::Utf8ToGbk("节");
        std::string text;
        // The text grows by two bytes at a time until it is at least as long as the field, so it
        // cannot fit with its terminator.
        while (text.size() < f.size) {
            text += wide;
        }
        EXPECT_FALSE(r.SetText(f, text));
        // The room before the terminator is rounded down to whole characters. For the file name's
        // 32 bytes, 31 are usable, and 31 / 2 * 2 is 30: fifteen characters, with the odd byte
        // left unused.
        EXPECT_EQ(r.GetText(f).size(), (f.size - 1) / 2 * 2);

        // A shorter text clears what the longer one left; one that fits is whole.
        EXPECT_TRUE(r.SetText(f, std::string(f.size - 1, 'b')));
        EXPECT_TRUE(r.SetText(f, "ab"));
        EXPECT_EQ(r.GetText(f), "ab");
        // GetText stops at the first zero and would not show leftovers of the longer text, so the
        // bytes are checked directly. They would otherwise be written to the file with the record.
        for (std::size_t i = 2; i < f.size; ++i) {
            EXPECT_EQ(r.bytes[f.offset + i], 0) << i;
        }
    }
    // The named setters are these fields: the file name's own bytes only.
    SongRecord r;
    r.SetDanceFileName("vktm0001.dps");
    // The dance file name starts at 32, well within these 300 characters, so it would be
    // overwritten if the setter did not stop at its own field.
    r.SetFileName(std::string(300, 'a'));
    EXPECT_EQ(r.GetDanceFileName(), "vktm0001.dps");
}

// The difficulty indexes are 0 to 2, and so are the lists. Outside them a getter gives 0 and a
// setter does nothing, so a caller gets no error to notice.
TEST(SongRecord, OutsideDifficultiesAndListsReadZeroAndWriteNothing) {
    SongRecord r;
    // With a nonzero value in each byte, a read that strayed into a neighbouring field could not
    // pass for the expected 0.
    std::memset(r.bytes, 0x7F, SongRecord::kSize);
    const SongRecord before = r;
    // These are the values just outside on both sides, the largest byte value, and one that would
    // reach far beyond the record.
    for (int d : {-1, 3, 255, 1 << 20}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(r.GetLevel(d), 0);
        EXPECT_EQ(r.GetNoteCount(d), 0u);
        EXPECT_EQ(r.GetLastMeasure(d), 0u);
        EXPECT_EQ(r.GetSongLength(d), 0u);
        EXPECT_EQ(r.GetListFlag(d), 0);
        r.SetLevel(d, 1);
        r.SetNoteCount(d, 1);
        r.SetLastMeasure(d, 1);
        r.SetSongLength(d, 1);
        r.SetListFlag(d, 1);
    }
    EXPECT_EQ(std::memcmp(r.bytes, before.bytes, SongRecord::kSize), 0);
}

// The parser is stricter than the record's setters: a text that SetText would cut is refused here
// with a message. Numbers are held to the width of their field, so 70000 is too much for a
// two-byte level and 256 for a one-byte flag, and a fourth value has no difficulty to go to.
TEST(SongRecord, BadSourceFieldsNameTheirFault) {
    // As long as the field itself, which is one byte too many once the terminator is counted.
    const std::string longName = "name=" + std::string(SongRecord::kFileName.size, 'a');
    const struct {
        std::string field;
        const char* error;
    } cases[] = {
        {longName, "song field name: longer than 31 bytes"},
        {"preview=" + std::string(SongRecord::kPreviewFileName.size - 1, 'p'), ""}, // exactly fits
        {"title=🎵", "song field title: a character has no GBK form"},
        {"level=1,70000", "bad song field: level=1,70000"},
        {"notes=1,2,3,4", "bad song field: notes=1,2,3,4"},
        {"flags=256", "bad song field: flags=256"},
        {"tempo=fast", "bad song field: tempo=fast"},
        {"colour=1", "unknown song field: colour"},
        {"dance", "song field without '=': dance"},
    };
    for (const auto& c : cases) {
        SongRecord r;
        std::string error;
        // An empty expected message stands for success, so the one table holds both the good and
        // the bad fields.
        EXPECT_EQ(chartmaker::ParseSongFields({c.field}, r, error), *c.error == '\0') << c.field;
        EXPECT_EQ(error, c.error) << c.field;
    }
    // The line of a song list names the line.
    std::vector<SongRecord> records;
    std::string error;
    // The first line is good, so the message also shows that lines are counted from 1.
    EXPECT_FALSE(chartmaker::ParseSongListSource("song id=1\nsong tempo=x\n", records, error));
    EXPECT_EQ(error, "line 2: bad song field: tempo=x");
}

// The sample's song records name files the sample holds, and agree with their charts.
class SampleSongs : public ::testing::Test {
protected:
    // Lookups in the archives need the archive system started on the sample's Datas folder. The
    // paths below are members, so they are ready before this runs.
    void SetUp() override { CArcFile::StartArc((sample + "/Datas").c_str()); }
    // The current archive is let go before the archive system is shut down.
    void TearDown() override {
        ClearCurrentArc();
        CArcFile::EndArc();
    }

    // The current archive is shared state: it is set for this one lookup and cleared again, so the
    // next call starts from none. A file that opens without an archive entry does not count as
    // found.
    static bool InArchive(const char* archive, const std::string& path) {
        SetCurrentArc(archive);
        CArcEntryFile file;
        const bool found = file.Open(path.c_str()) && file.GetEntry() != nullptr;
        ClearCurrentArc();
        return found;
    }

    // ZOR_BINARY_DIR and ZOR_SOURCE_DIR must both be set when the fixture is built, because a
    // std::string cannot be made from a null pointer. sample holds the built files, and sources
    // the texts they are made from.
    const std::string sample = std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample";
    const std::string sources = std::string(std::getenv("ZOR_SOURCE_DIR")) + "/sample";
};

// Reads the records out of the built files, builds the chart's payload again from its source text,
// and compares the two. A chart edited without its song record being brought into line fails here.
TEST_F(SampleSongs, RecordsNameTheSampleFilesAndAgreeWithTheirCharts) {
    struct Case {
        const char* file;   // under the sample folder
        // The song list has its two-byte count in front; a chart file begins with the record.
        std::size_t offset; // of the first record
        // Both records of the song list are held against the same keyboard chart source.
        std::size_t count;
        const char* chart; // its source
    };
    const Case cases[] = {
        {"music/Songlist.dat", 2, 2, "music/vktm0001.txt"},
        {"music/MoveUp/vktm0001m.newGn", 0, 1, "music/MoveUp/vktm0001m.txt"},
        {"music/Drum/vktm0001d.newGn", 0, 1, "music/Drum/vktm0001d.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes;
        ASSERT_TRUE(chartmaker::ReadTextFile(sample + "/" + c.file, bytes));
        // The copies below take whole records, so the file must be long enough for them all.
        ASSERT_GE(bytes.size(), c.offset + c.count * SongRecord::kSize);
        std::string text, error;
        chartmaker::ChartSource chart;
        ASSERT_TRUE(chartmaker::ReadTextFile(sources + "/" + c.chart, text));
        ASSERT_TRUE(chartmaker::ParseChartSource(text, chart, error)) << error;
        ChartInfo info{};
        const std::vector<uint8_t> payload = chartmaker::BuildPayload(chart);
        // The payload begins with the ChartInfo, which carries the note counts and last measures
        // for each difficulty.
        std::memcpy(&info, payload.data(), sizeof info);

        for (std::size_t i = 0; i < c.count; ++i) {
            SongRecord r;
            std::memcpy(r.bytes, bytes.data() + c.offset + i * SongRecord::kSize,
                        SongRecord::kSize);
            EXPECT_TRUE(InArchive("Datas\\Dance.bin", Str(r.GetDanceFileName())));
            // One icon name serves two folders, Icons and IconsS, so the picture must be in both.
            EXPECT_TRUE(InArchive("Datas\\UI.bin", "Music\\Icons\\" + Str(r.GetIconFileName())));
            EXPECT_TRUE(InArchive("Datas\\UI.bin", "Music\\IconsS\\" + Str(r.GetIconFileName())));
            EXPECT_TRUE(InArchive("Datas\\UI.bin", "Music\\Labels\\" + Str(r.GetLabelFileName())));
            EXPECT_TRUE(std::filesystem::is_regular_file(sample + "/music/exper/" +
                                                         Str(r.GetPreviewFileName())));
            EXPECT_FALSE(r.GetSongName().empty());
            EXPECT_FALSE(r.GetProducer().empty());
            EXPECT_EQ(r.GetTempo(), chart.tempo);
            for (int d = 0; d < SongRecord::kDifficultyCount; ++d) {
                EXPECT_EQ(r.GetNoteCount(d), info.noteCount[d]) << d;
                EXPECT_EQ(r.GetLastMeasure(d), info.lastMeasure[d]) << d;
                EXPECT_GT(r.GetSongLength(d), 0u) << d;
                // The song lasts as long as its chart's measures: four beats each.
                if (info.lastMeasure[d] > 0) {
                    // The division is cut to whole seconds by the cast: 12 measures at a tempo of
                    // 120 are 12 * 4 * 60 / 120 = 24 seconds, and 11 measures at 128 are 20.625,
                    // stored as 20. A difficulty without measures is left out, though its length
                    // must still be above 0.
                    EXPECT_EQ(r.GetSongLength(d),
                              static_cast<uint32_t>(info.lastMeasure[d] * 4 * 60 / chart.tempo))
                        << d;
                }
            }
        }
    }
}

// The sample's sounds: the song's music lasts as long as its record says (no clicks after
// the chart), and the click of the companion's buttons, the sound table's entry 0, is there.
TEST_F(SampleSongs, TheMusicLastsItsSongAndTheButtonClickIsThere) {
    // Gives the playing time as frames divided by sample rate, or -1 when the file cannot be
    // opened or decoded or has no rate. Both checks below fail on -1, so a missing file needs no
    // check of its own.
    auto seconds = [](const std::string& path) {
        namespace audio = plat::audio::detail;
        auto source = audio::ByteSource::OpenFile(path.c_str());
        plat::audio::Result result{};
        auto decoder = source ? audio::Decoder::Open(std::move(source), &result) : nullptr;
        return decoder && decoder->SampleRate() > 0
                   ? static_cast<double>(decoder->Frames()) / decoder->SampleRate()
                   : -1.0;
    };
    std::string bytes;
    ASSERT_TRUE(chartmaker::ReadTextFile(sample + "/music/Songlist.dat", bytes));
    ASSERT_GE(bytes.size(), 2 + SongRecord::kSize);
    SongRecord r;
    std::memcpy(r.bytes, bytes.data() + 2, SongRecord::kSize);
    // The record holds whole seconds, so the music has to end within 0.05 s of a full second.
    EXPECT_NEAR(seconds(sample + "/music/vktm0001.ogg"), r.GetSongLength(0), 0.05);

    std::string click = SoundTableName(0);
    // The sound table writes its paths with backslashes, while the sample path is joined with
    // forward slashes.
    std::replace(click.begin(), click.end(), '\\', '/');
    // Above zero rules out an empty sound as well as the -1 of a missing one.
    EXPECT_GT(seconds(sample + "/" + click), 0.0) << click;
}

// Each song the sample server offers in a play mode is an installed one on both devices: the
// song dialog shows a song it cannot find as an empty row.
TEST_F(SampleSongs, TheSampleServerOffersOnlyInstalledSongs) {
    std::ifstream in(sources + "/serverconfig.txt");
    ServerConfigSource config;
    std::string error;
    ASSERT_TRUE(ParseServerConfigSource(in, config, error)) << error;
    std::string bytes;
    ASSERT_TRUE(chartmaker::ReadTextFile(sample + "/music/Songlist.dat", bytes));
    // Kept apart by device, because a song installed on one of them only would still be missing on
    // the other.
    std::set<uint32_t> installed[2]; // by device: 0 dance mat, 1 keyboard
    // Goes by the length of the file and not by its count, and stops before a record that is not
    // whole.
    for (std::size_t at = 2; at + SongRecord::kSize <= bytes.size(); at += SongRecord::kSize) {
        SongRecord r;
        std::memcpy(r.bytes, bytes.data() + at, SongRecord::kSize);
        // The song number drops the multiples of 10000 from the id, so the records of one song
        // give the same number in both sets.
        installed[r.GetDevice() != 0 ? 1 : 0].insert(r.GetSongNumber());
    }
    // Group 0 is left out; the check starts at group 1.
    for (int g = 1; g < ServerConfigSource::kGroupCount; ++g) {
        for (const auto& [id, value] : config.groups[g].e) {
            for (const std::set<uint32_t>& device : installed) {
                // The configuration counts songs from 0 and the records from 1, so its id 0 is
                // looked up as song 1.
                EXPECT_EQ(device.count(id + 1), 1u) << "mode " << g << " lists song " << id + 1;
            }
        }
    }
}

} // namespace
