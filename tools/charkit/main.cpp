// charkit <verb> <arguments>: the character data of the sample and of tests.
//   charkit dress <source> <out folder>     dress.txt, petdress.txt and petheadear.txt
//   charkit dds <out.dds> <width> <height> <argb>
//   charkit mask <out.msk> <x0,z0,x1,z1>...
//   charkit batch <manifest> <out folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/charkit/CharKit.h"
#include "tools/common/SourceText.h"

namespace {

// Exit code 2 stands for a wrong command line, as opposed to 1 for work that failed.
int Usage() {
    std::fprintf(stderr, "usage:\n  charkit dress <source> <out folder>\n"
                         "  charkit dds <out.dds> <width> <height> <argb>\n"
                         "  charkit mask <out.msk> <x0,z0,x1,z1>...\n"
                         "  charkit batch <manifest> <out folder>\n");
    return 2;
}

// Maps a result to the exit code: 0 for success, or 1 after printing the reason.
int Report(bool ok, const std::string& error) {
    if (!ok) {
        std::fprintf(stderr, "charkit: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string verb = argv[1];
    std::string error;
    if (verb == "batch" && argc == 4) {
        // Report takes error by reference, so it sees the text that the call in its first argument
        // writes. Passed by value, the text could be copied before that call runs.
        return Report(charkit::RunManifest(argv[2], argv[3], &error), error);
    }
    if (verb == "dress" && argc == 4) {
        // Here the source path is relative to the working folder; a batch run reads it beside the
        // manifest.
        std::FILE* f = std::fopen(argv[2], "rb");
        if (f == nullptr) {
            return Report(false, std::string("cannot read ") + argv[2]);
        }
        std::string source;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
            source.append(buffer, n);
        }
        std::fclose(f);
        charkit::DressFiles files;
        if (!charkit::BuildDressFiles(source, &files, &error)) {
            // The builder's text starts with "line N:", so the path in front completes the
            // position.
            return Report(false, std::string(argv[2]) + " " + error);
        }
        const std::string dir = std::string(argv[3]) + "/";
        // The chain stops at the first file that fails, so error keeps that file's reason.
        const bool ok = charkit::WriteFile(dir + "dress.txt", files.dress, &error) &&
                        charkit::WriteFile(dir + "petdress.txt", files.petDress, &error) &&
                        charkit::WriteFile(dir + "petheadear.txt", files.headEar, &error);
        return Report(ok, error);
    }
    if (verb == "dds" && argc == 6) {
        uint32_t w = 0, h = 0, argb = 0;
        // The same limits as the manifest's dds statement: 1 to 4096 a side.
        if (!tools::ParseU32(argv[3], w, 4096) || !tools::ParseU32(argv[4], h, 4096) ||
            !tools::ParseU32(argv[5], argb) || w == 0 || h == 0) {
            return Usage();
        }
        const std::vector<uint8_t> bytes = charkit::FlatDds(w, h, argb);
        return Report(charkit::WriteFile(argv[2], std::string(bytes.begin(), bytes.end()), &error),
                      error);
    }
    if (verb == "mask" && argc >= 4) {
        std::vector<charkit::FloorRect> rects;
        // Rectangles start after the program, the verb and the output path. One malformed
        // rectangle stops the run before anything is written.
        for (int i = 3; i < argc; ++i) {
            charkit::FloorRect r;
            if (!charkit::ParseFloorRect(argv[i], &r)) {
                return Usage();
            }
            rects.push_back(r);
        }
        const std::vector<uint8_t> bytes = charkit::BuildMask(rects);
        return Report(charkit::WriteFile(argv[2], std::string(bytes.begin(), bytes.end()), &error),
                      error);
    }
    // Reached by an unknown verb and by a known one with the wrong number of arguments.
    return Usage();
}
