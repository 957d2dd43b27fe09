// shopkit proifo <source.txt> <proifo.idx> <proifo.dat>
// shopkit caches <source.txt> <folder> [damage]   iteminfo.dat and setinfo.dat
// shopkit fuzzseed <source.txt> <out> [damage]    one input of fuzz-shopcache
// Damage: badcheck, short, hugecount, unterminated (see ShopKit.h).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system/Settings.h"
#include "tools/shopkit/ShopKit.h"

namespace {

// Closes before testing the stream, because buffered bytes may reach the disk only then; a failed
// open, write or final flush all end up in the one check.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "shopkit: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: shopkit proifo <source> <idx> <dat> | caches <source> <folder> "
                         "[damage] | fuzzseed <source> <out> [damage]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Guarantees argv[1] to argv[3] for the code below: the command, the source and at least one
    // output.
    if (argc < 4) {
        return Usage();
    }
    const std::string command = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "shopkit: cannot read %s\n", argv[2]);
        return 1;
    }
    std::ostringstream text;
    // An empty source file sets the fail state of text, but str() still returns an empty string,
    // which parses as a source without entries.
    text << in.rdbuf();
    shopkit::Source source;
    std::string error;
    if (!shopkit::Parse(text.str(), source, error)) {
        std::fprintf(stderr, "shopkit: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    zor::LoadSettings();
    if (command == "proifo") {
        if (argc != 5) {
            return Usage();
        }
        // If the index cannot be written, the data file is not attempted; a failure of the second
        // leaves the new index in place.
        return Write(argv[3], shopkit::ProductIndex(source)) &&
                       Write(argv[4], shopkit::ProductData(source))
                   ? 0
                   : 1;
    }
    const std::string damage = argc > 4 ? argv[4] : "";
    // Checked before any output is opened, so a wrong damage name leaves existing files untouched.
    if (argc > 5 || !shopkit::IsDamage(damage)) {
        return Usage();
    }
    if (command == "caches") {
        // The folder must already exist, since opening a file stream creates no directories.
        const std::string folder = std::string(argv[3]) + "/";
        return Write(folder + "iteminfo.dat", shopkit::ItemCache(source, damage)) &&
                       Write(folder + "setinfo.dat", shopkit::SetCache(source, damage))
                   ? 0
                   : 1;
    }
    if (command == "fuzzseed") {
        // Damage applies to the two caches only; index and descriptions stay intact. FuzzInput
        // records the sizes of the caches as damaged.
        return Write(argv[3], shopkit::FuzzInput(shopkit::ItemCache(source, damage),
                                                 shopkit::SetCache(source, damage),
                                                 shopkit::ProductIndex(source),
                                                 shopkit::ProductData(source)))
                   ? 0
                   : 1;
    }
    // An unknown command gets here only after its source was read and parsed, so a bad source is
    // reported first.
    return Usage();
}
