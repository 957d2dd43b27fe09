// replaykit <source.txt> <out.rec> [damage]   one replay file
// replaykit name <source.txt>                  prints the file's "Record\..." name
// Damage: none, short, hugerounds, badplace, hugecount, hugeevents (see ReplayKit.h).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/replaykit/ReplayKit.h"

namespace {

// Opens in binary so the bytes arrive unchanged, and reports a failed open itself, so main only
// has to return.
bool ReadText(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replaykit: cannot read %s\n", path);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

} // namespace

// Returns 2 for a wrong command line and 1 when reading, parsing or writing fails.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: replaykit <source> <out> [damage] | name <source>\n");
        return 2;
    }
    // The word "name" is taken as the verb, so a source file of that name needs a path such as
    // "./name".
    const bool nameOnly = std::string(argv[1]) == "name";
    std::string text, error;
    replaykit::ReplaySource source;
    if (!ReadText(nameOnly ? argv[2] : argv[1], text)) {
        return 1;
    }
    if (!replaykit::ParseSource(text, source, error)) {
        std::fprintf(stderr, "replaykit: %s\n", error.c_str());
        return 1;
    }
    if (nameOnly) {
        std::printf("%s\n", replaykit::FileName(source).c_str());
        return 0;
    }
    replaykit::Damage damage = replaykit::Damage::None;
    // Checked before the output is opened, because trunc empties an existing file: a misspelled
    // damage leaves it untouched.
    if (argc > 3 && !replaykit::ParseDamage(argv[3], damage)) {
        std::fprintf(stderr, "replaykit: unknown damage %s\n", argv[3]);
        return 2;
    }
    const std::vector<uint8_t> bytes = replaykit::BuildReplay(source, damage);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also catches a write that fails only then.
    out.close();
    if (!out) {
        std::fprintf(stderr, "replaykit: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
