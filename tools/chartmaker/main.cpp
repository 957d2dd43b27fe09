// chartmaker chart <source> <chart file> [<header file>]: writes a chart from its text form;
//   for "gn" and "newGn" charts the header file receives the 84-byte header that the
//   server sends with the song choice.
// chartmaker songlist <source> <Songlist.dat>: writes the song list.
// Charts are scrambled with the multiplier of settings.ini in the working folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "system/Checksum.h"
#include "system/Settings.h"
#include "tools/chartmaker/ChartWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: chartmaker chart <source> <chart> [<header>]\n"
                         "       chartmaker songlist <source> <Songlist.dat>\n");
    return 2;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "chartmaker: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return Usage();
    }
    const std::string verb = argv[1];
    std::string text;
    if (!chartmaker::ReadTextFile(argv[2], text)) {
        return Fail(std::string("cannot read ") + argv[2]);
    }
    std::string error;
    if (verb == "songlist" && argc == 4) {
        std::vector<SongRecord> records;
        if (!chartmaker::ParseSongListSource(text, records, error)) {
            return Fail(std::string(argv[2]) + ": " + error);
        }
        if (!chartmaker::WriteBinaryFile(argv[3], chartmaker::BuildSongList(records))) {
            return Fail(std::string("cannot write ") + argv[3]);
        }
        return 0;
    }
    if (verb != "chart" || argc > 5) {
        return Usage();
    }
    chartmaker::ChartSource source;
    if (!chartmaker::ParseChartSource(text, source, error)) {
        return Fail(std::string(argv[2]) + ": " + error);
    }
    zor::LoadSettings();
    const uint32_t multiplier = GetScrambleMultiplier();
    if (!IsValidScrambleMultiplier(multiplier)) {
        return Fail("the scramble_multiplier setting is not an odd number");
    }
    const chartmaker::ChartImage image = chartmaker::BuildChart(source, multiplier);
    if (!chartmaker::WriteBinaryFile(argv[3], image.file)) {
        return Fail(std::string("cannot write ") + argv[3]);
    }
    if (argc == 5) {
        const std::vector<uint8_t> header(image.header.bytes,
                                          image.header.bytes + NoteHeader::kSize);
        if (!chartmaker::WriteBinaryFile(argv[4], header)) {
            return Fail(std::string("cannot write ") + argv[4]);
        }
    }
    return 0;
}
