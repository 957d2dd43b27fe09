// makesong OUT [--bpm N] [--seconds N] [--first-beat N] [--rate N] [--channels N]
//          [--tone LEVEL] [--wav]: writes a test song with a click on every beat.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/makesong/Song.h"

namespace {

// The whole text must be a number: "12x" fails because parsing stops at the x, and an empty string
// fails because end never leaves text.
bool ParseNumber(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

int Usage() {
    std::fprintf(stderr, "usage: makesong OUT [--bpm N] [--seconds N] [--first-beat N] "
                         "[--rate N] [--channels N] [--tone LEVEL] [--wav]\n");
    // Status 2 means a bad command line; main returns 1 when the song could not be made or
    // written.
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    makesong::SongParams params;
    makesong::Format format = makesong::Format::Ogg;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Tested before the rest because it takes no value; the other options use up the argument
        // after them.
        if (std::strcmp(arg, "--wav") == 0) {
            format = makesong::Format::Wav;
            continue;
        }
        if (arg[0] != '-') {
            if (!out.empty()) {
                return Usage();
            }
            out = arg;
            continue;
        }
        double value = 0.0;
        if (i + 1 >= argc || !ParseNumber(argv[i + 1], &value)) {
            return Usage();
        }
        // Skips the value just parsed, so a negative number such as -5 is not read as an option on
        // the next pass.
        ++i;
        if (std::strcmp(arg, "--bpm") == 0) {
            params.bpm = value;
        } else if (std::strcmp(arg, "--seconds") == 0) {
            params.seconds = value;
        } else if (std::strcmp(arg, "--first-beat") == 0) {
            params.firstBeat = value;
        } else if (std::strcmp(arg, "--rate") == 0) {
            // The cast drops a fraction: 44100.9 becomes 44100.
            params.sampleRate = static_cast<int>(value);
        } else if (std::strcmp(arg, "--channels") == 0) {
            params.channels = static_cast<int>(value);
        } else if (std::strcmp(arg, "--tone") == 0) {
            params.toneLevel = static_cast<float>(value);
        } else {
            return Usage();
        }
    }
    if (out.empty()) {
        return Usage();
    }
    // Settings refused by Valid end here too, since WriteSong returns false for them as for a disk
    // error.
    if (!makesong::WriteSong(out, params, format)) {
        std::fprintf(stderr, "makesong: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu beats\n", out.c_str(), makesong::BeatTimes(params).size());
    return 0;
}
