/*
 * Compiles chart and song list sources into the binary forms. ParseChartSource fills a ChartSource
 * line by line, with ParseSongFields for the song record in it; BuildPayload lays out the info
 * block and the note records; WrapPayload scrambles them, fills a header with seeds and checksums,
 * and puts in front what the chart kind calls for. Song lists take a shorter path, from
 * ParseSongListSource to BuildSongList. The parsers check the ranges that the builders' narrowing
 * casts rely on, so a source filled in by hand must keep them too.
 */
#include "tools/chartmaker/ChartWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text/Gbk.h"
#include "system/Checksum.h"
#include "tools/common/SourceText.h"

namespace chartmaker {

namespace {

using tools::ParseU32;
using tools::PutU16;
using tools::PutU32;

// Counts the non-zero words on the lane tracks, whatever their kind. A "-" in the source becomes 0
// and adds nothing, and other tracks are passed over.
uint32_t CountLaneNotes(const DifficultySource& d) {
    uint32_t n = 0;
    for (const ChartRecordSource& r : d.records) {
        if (r.track >= chart::kFirstLaneTrack &&
            r.track < chart::kFirstLaneTrack + chart::kLaneCount) {
            for (uint32_t w : r.words) {
                n += w != 0 ? 1 : 0;
            }
        }
    }
    return n;
}

bool ParseFloat(const std::string& text, float& out) {
    // On an empty text strtof converts nothing and the end test below would still pass, so it is
    // refused first.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return *end == '\0';
}

// Turns one word of a record statement into its 32 bits. "-" is an empty slot, F takes a float, L
// and E the start and end of a long note, and K a number with an extra bit; text with no such
// prefix is read whole as a number.
bool ParseNoteWord(const std::string& text, uint32_t& out) {
    if (text == "-") {
        out = 0;
        return true;
    }
    const char prefix = text.empty() ? '\0' : text[0];
    const std::string rest = text.size() > 1 ? text.substr(1) : std::string();
    uint32_t v = 0;
    switch (prefix) {
    case 'F': {
        float f = 0.0f;
        if (!ParseFloat(rest, f)) {
            return false;
        }
        // The float's bits are stored, not its rounded value: "F1.5" gives 0x3FC00000.
        out = FloatWord(f);
        return true;
    }
    case 'L':
        if (!ParseU32(rest, v)) {
            return false;
        }
        out = Word(v, chart::kKindLongStart);
        return true;
    case 'E':
        if (!ParseU32(rest, v)) {
            return false;
        }
        out = Word(v, chart::kKindLongEnd);
        return true;
    case 'K':
        if (!ParseU32(rest, v)) {
            return false;
        }
        // The shift binds tighter than the "or", so bit 26 is added to the finished word.
        out = Word(v) | 1u << 26;
        return true;
    default:
        return ParseU32(text, out);
    }
}

// "1,2,3" into up to three numbers, each no greater than max.
bool ParseTriple(const std::string& text, uint32_t (&out)[3], uint32_t max = 0xFFFFFFFFu) {
    std::istringstream in(text);
    std::string part;
    int i = 0;
    while (std::getline(in, part, ',')) {
        // The count is tested first, so a fourth number fails before it could be written past the
        // array. Missing numbers leave their slots as the caller set them.
        if (i >= 3 || !ParseU32(part, out[i], max)) {
            return false;
        }
        ++i;
    }
    return i > 0;
}

// The record's texts by source key. Display texts write a blank as '_'.
struct SongTextKey {
    const char* key;
    // Says where the text lies in the record and how large its space is.
    SongRecord::TextField field;
    // True if '_' stands for a blank. Fields are themselves separated by blanks, so a title could
    // not hold one directly; file names keep their underscores.
    bool blanks;
};
constexpr SongTextKey kSongTextKeys[] = {
    {"name", SongRecord::kFileName, false},           {"dance", SongRecord::kDanceFileName, false},
    {"icon", SongRecord::kIconFileName, false},       {"label", SongRecord::kLabelFileName, false},
    {"preview", SongRecord::kPreviewFileName, false}, {"title", SongRecord::kSongName, true},
    {"producer", SongRecord::kProducer, true},
};

// Null is an ordinary answer here: ParseSongFields asks both tables about each key before trying
// the remaining ones.
const SongTextKey* FindTextKey(const std::string& key) {
    for (const SongTextKey& k : kSongTextKeys) {
        if (key == k.key) {
            return &k;
        }
    }
    return nullptr;
}

// The record's per-difficulty numbers by source key.
struct SongPerDifficultyKey {
    const char* key;
    // Largest value accepted. For "level" it is what 16 bits hold, so the cast in its setter loses
    // nothing.
    uint32_t max;
    // A plain function pointer, so the setters must not capture anything. Wrapping them lets
    // setters of different argument types share one table.
    void (*set)(SongRecord&, int, uint32_t);
};
const SongPerDifficultyKey kSongPerDifficultyKeys[] = {
    {"level", 0xFFFF,
     [](SongRecord& r, int d, uint32_t v) { r.SetLevel(d, static_cast<uint16_t>(v)); }},
    {"notes", 0xFFFFFFFFu, [](SongRecord& r, int d, uint32_t v) { r.SetNoteCount(d, v); }},
    {"last", 0xFFFFFFFFu, [](SongRecord& r, int d, uint32_t v) { r.SetLastMeasure(d, v); }},
    {"seconds", 0xFFFFFFFFu, [](SongRecord& r, int d, uint32_t v) { r.SetSongLength(d, v); }},
};

const SongPerDifficultyKey* FindPerDifficultyKey(const std::string& key) {
    for (const SongPerDifficultyKey& k : kSongPerDifficultyKeys) {
        if (key == k.key) {
            return &k;
        }
    }
    return nullptr;
}

// A UTF-8 source text as the GBK the record holds; false when a character has no GBK
// form.
bool SourceToGbk(std::string text, bool blanks, std::string& gbk) {
    // Done while the text is UTF-8, where this byte is always an underscore. In GBK it can also be
    // the second byte of a character, which the replacement would damage.
    if (blanks) {
        std::replace(text.begin(), text.end(), '_', ' ');
    }
    gbk = plat::Utf8ToGbk(text);
    // A character that GBK lacks does not survive the way back, so the texts differ.
    return plat::GbkToUtf8(gbk) == text;
}

std::string LineError(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

} // namespace

// Copies the bits without converting the value: 1.0 gives 0x3F800000.
uint32_t FloatWord(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Lays out the unscrambled payload: the ChartInfo, then the records of each difficulty in turn. A
// record takes 8 bytes plus 4 per word, so if the first difficulty has a single record of four
// words, the second one's records start 24 bytes further on.
std::vector<uint8_t> BuildPayload(const ChartSource& source) {
    ChartInfo info{};
    std::memcpy(info.tag, source.tag, sizeof(info.tag));
    info.tempo = source.tempo;
    std::vector<uint8_t> records;
    for (uint32_t d = 0; d < chart::kDifficultyCount; ++d) {
        const DifficultySource& diff = source.difficulties[d];
        // A count given in the source wins, even when it is 0 or differs from the notes present.
        info.noteCount[d] = diff.noteCountGiven ? diff.noteCount : CountLaneNotes(diff);
        info.lastMeasure[d] = diff.lastMeasure;
        info.recordCount[d] = static_cast<uint32_t>(diff.records.size());
        info.levelLength[d] = diff.levelLength;
        // Measured from the start of the payload, and taken before this difficulty's records are
        // appended. A difficulty without records gets the offset where the next one begins.
        info.recordOffset[d] = static_cast<uint32_t>(sizeof(ChartInfo) + records.size());
        for (const ChartRecordSource& r : diff.records) {
            PutU32(records, r.measure);
            PutU16(records, r.track);
            PutU16(records, static_cast<uint16_t>(r.words.size()));
            for (uint32_t w : r.words) {
                PutU32(records, w);
            }
        }
    }
    // One allocation of the final size, both parts copied into it.
    std::vector<uint8_t> payload(sizeof(ChartInfo) + records.size());
    // The struct's bytes in memory are what the file holds, so a change to its fields or padding
    // changes the format.
    std::memcpy(payload.data(), &info, sizeof(ChartInfo));
    if (!records.empty()) {
        std::memcpy(payload.data() + sizeof(ChartInfo), records.data(), records.size());
    }
    return payload;
}

ChartImage BuildChart(const ChartSource& source) {
    // Uses the configured multiplier; the overload below takes an explicit one.
    return BuildChart(source, GetScrambleMultiplier());
}

ChartImage BuildChart(const ChartSource& source, uint32_t multiplier) {
    return WrapPayload(BuildPayload(source), source, multiplier);
}

// Scrambles the payload, describes it in a header and joins the parts of the file. The payload
// comes by value because it is scrambled in place. Both checksums cover bytes after scrambling, so
// the order of the steps matters.
ChartImage WrapPayload(std::vector<uint8_t> payload, const ChartSource& source,
                       uint32_t multiplier) {
    ScrambleBytes(source.payloadSeed, payload.data(), payload.data() + payload.size(), multiplier);

    ChartImage image;
    NoteHeader& h = image.header;
    h.Set(NoteHeader::kMagicOffset, NoteHeader::kMagic);
    h.Set(NoteHeader::kVersionOffset, NoteHeader::kVersion);
    // The size counts the header even for the kinds whose file does not contain it.
    h.Set(NoteHeader::kSizeOffset, static_cast<uint32_t>(payload.size() + NoteHeader::kSize));
    h.Set(NoteHeader::kHeaderSeedOffset, source.headerSeed);
    h.Set(NoteHeader::kPayloadSeedOffset, source.payloadSeed);
    h.Set(NoteHeader::kPayloadCrcOffset,
          Crc32(payload.data(), static_cast<uint32_t>(payload.size())));
    uint8_t* block = h.bytes + NoteHeader::kBlockOffset;
    // Scrambles from the block's start to the header's end, so fields in that range must be set
    // before this. The header checksum comes afterwards because it is taken over the scrambled
    // block, up to kBlockCrcEnd.
    ScrambleBytes(source.headerSeed, block, h.bytes + NoteHeader::kSize, multiplier);
    h.Set(NoteHeader::kHeaderCrcOffset,
          Crc32(block, NoteHeader::kBlockCrcEnd - NoteHeader::kBlockOffset));

    // NewGn files start with the song record and Tutorial files with the header.
    switch (source.kind) {
    case ChartKind::NewGn:
        image.file.assign(source.song.bytes, source.song.bytes + SongRecord::kSize);
        break;
    case ChartKind::Tutorial:
        image.file.assign(h.bytes, h.bytes + NoteHeader::kSize);
        break;
    case ChartKind::Gn:
        // Nothing goes in front of the payload; the header reaches the caller only through
        // image.header, as it does for NewGn.
        break;
    }
    image.file.insert(image.file.end(), payload.begin(), payload.end());
    return image;
}

// A 16-bit count, then the records back to back as raw bytes. ParseSongListSource refuses lists
// longer than that count can express.
std::vector<uint8_t> BuildSongList(const std::vector<SongRecord>& records) {
    std::vector<uint8_t> out;
    PutU16(out, static_cast<uint16_t>(records.size()));
    for (const SongRecord& r : records) {
        out.insert(out.end(), r.bytes, r.bytes + SongRecord::kSize);
    }
    return out;
}

// Applies "key=value" fields to the record in the order given. The record is not cleared first, so
// unnamed fields keep their values, and after a failure the earlier fields have already been set.
bool ParseSongFields(const std::vector<std::string>& fields, SongRecord& out, std::string& error) {
    for (const std::string& field : fields) {
        // Only the first '=' separates, so "title=A=B" gives the title "A=B".
        const std::size_t eq = field.find('=');
        if (eq == std::string::npos) {
            error = "song field without '=': " + field;
            return false;
        }
        const std::string key = field.substr(0, eq);
        const std::string value = field.substr(eq + 1);
        const SongTextKey* text = FindTextKey(key);
        const SongPerDifficultyKey* per = FindPerDifficultyKey(key);
        uint32_t n = 0;
        // Zeroed for each field, so a short list is filled up with zeros: "level=5,7" leaves 5, 7
        // and 0 here.
        uint32_t three[3] = {};
        bool ok = true;
        if (text != nullptr) {
            std::string gbk;
            if (!SourceToGbk(value, text->blanks, gbk)) {
                error = "song field " + key + ": a character has no GBK form";
                return false;
            }
            if (!out.SetText(text->field, gbk)) {
                error = "song field " + key + ": longer than " +
                        std::to_string(text->field.size - 1) + " bytes";
                return false;
            }
        } else if (per != nullptr) {
            ok = ParseTriple(value, three, per->max);
            for (int i = 0; ok && i < SongRecord::kDifficultyCount; ++i) {
                per->set(out, i, three[i]);
            }
        } else if (key == "id") {
            ok = ParseU32(value, n);
            out.SetSongId(n);
        } else if (key == "device") {
            ok = ParseU32(value, n);
            out.SetDevice(n);
        } else if (key == "tempo") {
            float tempo = 0.0f;
            ok = ParseFloat(value, tempo);
            out.SetTempo(tempo);
        } else if (key == "flags") {
            // The limit keeps each flag within the byte it is cast to.
            ok = ParseTriple(value, three, 0xFF);
            for (int i = 0; ok && i < SongRecord::kListCount; ++i) {
                out.SetListFlag(i, static_cast<uint8_t>(three[i]));
            }
        } else {
            error = "unknown song field: " + key;
            return false;
        }
        // The numeric branches meet here. A setter may have run with a bad value by now, but the
        // false result tells the caller to drop the record.
        if (!ok) {
            error = "bad song field: " + field;
            return false;
        }
    }
    return true;
}

// Reads one statement a line into a fresh ChartSource and stops at the first bad one, with its
// line number in error. The statements last, count, length and record belong to the difficulty
// chosen most recently.
bool ParseChartSource(const std::string& text, ChartSource& out, std::string& error) {
    out = ChartSource();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    // Statements before the first "difficulty" line go to difficulty 0.
    uint32_t difficulty = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string> words = tools::SourceWords(line);
        if (words.empty()) {
            continue;
        }
        const std::string key = words[0];
        words.erase(words.begin());
        // Bound before the statement is read, so "difficulty" takes effect from the next line. The
        // index is in range here because a number out of range ends the parse at once.
        DifficultySource& diff = out.difficulties[difficulty];
        // For statements with exactly one number; a missing or extra word makes them bad.
        const auto one = [&](uint32_t& value) {
            return words.size() == 1 && ParseU32(words[0], value);
        };
        bool ok = true;
        if (key == "kind") {
            ok = words.size() == 1;
            if (ok && words[0] == "gn") {
                out.kind = ChartKind::Gn;
            } else if (ok && words[0] == "newGn") {
                out.kind = ChartKind::NewGn;
            } else if (ok && words[0] == "tutorial") {
                out.kind = ChartKind::Tutorial;
            } else {
                ok = false;
            }
        } else if (key == "tempo") {
            ok = words.size() == 1 && ParseFloat(words[0], out.tempo);
        } else if (key == "seeds") {
            // The header seed comes first, then the payload seed.
            ok = words.size() == 2 && ParseU32(words[0], out.headerSeed) &&
                 ParseU32(words[1], out.payloadSeed);
        } else if (key == "song") {
            if (!ParseSongFields(words, out.song, error)) {
                error = LineError(lineNumber, error);
                return false;
            }
        } else if (key == "difficulty") {
            ok = one(difficulty) && difficulty < chart::kDifficultyCount;
        } else if (key == "last") {
            ok = one(diff.lastMeasure);
        } else if (key == "count") {
            ok = one(diff.noteCount);
            // Lets "count 0" be told apart from no count at all, in which case the lane notes are
            // counted.
            diff.noteCountGiven = true;
        } else if (key == "length") {
            ok = one(diff.levelLength);
        } else if (key == "record") {
            ChartRecordSource r;
            uint32_t track = 0;
            // Track and word count are stored in 16 bits each, so larger ones are refused before
            // the casts. A record without note words is allowed.
            ok = words.size() >= 2 && ParseU32(words[0], r.measure) && ParseU32(words[1], track) &&
                 track <= 0xFFFF && words.size() - 2 <= 0xFFFF;
            r.track = static_cast<uint16_t>(track);
            // Note words start at index 2: "record 3 5 - F1.5" gives measure 3, track 5 and the
            // words 0 and 0x3FC00000. The loop stops at the first bad word, and the record is then
            // not added.
            for (std::size_t i = 2; ok && i < words.size(); ++i) {
                uint32_t w = 0;
                ok = ParseNoteWord(words[i], w);
                r.words.push_back(w);
            }
            if (ok) {
                diff.records.push_back(std::move(r));
            }
        } else {
            error = LineError(lineNumber, "unknown statement: " + key);
            return false;
        }
        if (!ok) {
            error = LineError(lineNumber, "bad " + key + " statement");
            return false;
        }
    }
    return true;
}

// Each line that has words must be a "song" statement, with the same fields as in a chart source.
bool ParseSongListSource(const std::string& text, std::vector<SongRecord>& out,
                         std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string> words = tools::SourceWords(line);
        if (words.empty()) {
            continue;
        }
        if (words[0] != "song") {
            error = LineError(lineNumber, "unknown statement: " + words[0]);
            return false;
        }
        words.erase(words.begin());
        // A new record for each line, so nothing carries over from the song before.
        SongRecord r;
        if (!ParseSongFields(words, r, error)) {
            error = LineError(lineNumber, error);
            return false;
        }
        out.push_back(r);
    }
    // The list stores its count in 16 bits; one song more than 65535 would wrap it to 0.
    if (out.size() > 0xFFFF) {
        error = "too many songs";
        return false;
    }
    return true;
}

// Binary mode hands over the line ends as they are on disk. False means that the file could not be
// opened.
bool ReadTextFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both opening
    // and writing.
    return static_cast<bool>(out);
}

} // namespace chartmaker
