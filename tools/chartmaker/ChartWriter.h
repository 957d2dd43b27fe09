// Writers of chart files and of music\Songlist.dat, and the small text format they are
// made from. The tool, the tests and the fuzz seeds share them.
//
// Chart source (one statement a line, '#' starts a comment, numbers decimal or 0x-hex):
//   kind gn | newGn | tutorial          what file to write (default gn)
//   tempo 120                           beats per minute at the start
//   seeds HEADERSEED PAYLOADSEED        descrambling seeds (defaults below)
//   song KEY=VALUE ...                  the leading song record of a newGn chart (keys
//                                       as in the song list; several lines fill it)
//   difficulty 0|1|2                    the statements below belong to it
//   last N                              last measure index
//   count N                             note count (default: lane notes of tracks 2-8)
//   length N                            level length
//   record MEASURE TRACK WORD ...       one track of one measure; one step per word
// A word is a number, "L<v>" (long start), "E<v>" (long end), "K<v>" (key-sound event)
// or "F<float>" (a float's bits: measure fractions and tempo changes). "-" is an empty step.
//
// Song-list source: "song KEY=VALUE ..." lines, one record each (note/SongRecord.h holds
// the fields). Texts are UTF-8 and stored as GBK; one too long for its field is an error:
//   name=vktm0001.vkm   the song file        dance=vktm0001.dps  the dance routine
//   icon=, label=       picture file names   preview=            the preview sound's file
//   title=Click_Track   the song name        producer=           the producer
//   (in title and producer '_' stands for a blank)
//   id=N  device=N  tempo=120.5  flags=A,B,C (list flags, u8 each)
//   per difficulty (easy, normal, hard): level=L0,L1,L2  notes= (note counts)
//   last= (last measures)  seconds= (song lengths)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "note/NoteFile.h"
#include "note/SongRecord.h"

namespace chartmaker {

constexpr uint32_t kDefaultHeaderSeed = 0x1F2E3D4C;
constexpr uint32_t kDefaultPayloadSeed = 0x5A6B7C8D;

enum class ChartKind { Gn, NewGn, Tutorial };

struct ChartRecordSource {
    uint32_t measure = 0;
    uint16_t track = 0;
    std::vector<uint32_t> words; // the step count is the word count
};

struct DifficultySource {
    uint32_t lastMeasure = 0;
    bool noteCountGiven = false;
    uint32_t noteCount = 0;
    uint32_t levelLength = 0;
    std::vector<ChartRecordSource> records;
};

struct ChartSource {
    ChartKind kind = ChartKind::Gn;
    float tempo = 120.0f;
    uint32_t headerSeed = kDefaultHeaderSeed;
    uint32_t payloadSeed = kDefaultPayloadSeed;
    char tag[4] = {'g', 'n', 0, 0};
    std::array<DifficultySource, chart::kDifficultyCount> difficulties;
    SongRecord song; // newGn charts only
};

// A written chart: the header (as the server sends it: scrambled) and the file's bytes.
// A tutorial chart carries the same header at its head.
struct ChartImage {
    NoteHeader header;
    std::vector<uint8_t> file;
};

// Note words.
constexpr uint32_t Word(uint32_t value, uint32_t kind = chart::kKindTap) {
    return (value & 0xFFF) | (kind & 3) << 24;
}
uint32_t FloatWord(float value);

// The plain payload: ChartInfo, then each difficulty's records.
std::vector<uint8_t> BuildPayload(const ChartSource& source);
// The scrambled chart with the given multiplier, or with the process's setting.
ChartImage BuildChart(const ChartSource& source, uint32_t multiplier);
ChartImage BuildChart(const ChartSource& source);
// The same around a payload given as bytes (plain): for charts the source cannot express.
ChartImage WrapPayload(std::vector<uint8_t> payload, const ChartSource& source,
                       uint32_t multiplier);

// A u16 count, then the records.
std::vector<uint8_t> BuildSongList(const std::vector<SongRecord>& records);

// Parsers of the text forms; false with a line-numbered reason on error.
bool ParseChartSource(const std::string& text, ChartSource& out, std::string& error);
bool ParseSongListSource(const std::string& text, std::vector<SongRecord>& out, std::string& error);
// One "KEY=VALUE ..." song description into a record.
bool ParseSongFields(const std::vector<std::string>& fields, SongRecord& out, std::string& error);

bool ReadTextFile(const std::string& path, std::string& out);
bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace chartmaker
