// makeui <UI folder> <source.txt>... [--layouts <folder>]: draws the pictures of each
// source's folders and writes their index files under the UI folder (see UIPack.h for the
// source lines); the layouts of the folder go there as GBK under their own paths.
// makeui --check <layout folder> [<archive>]: builds every layout of the folder with the
// pictures of the archive (default "Datas"); each fault on stderr as file:line: message,
// exit status 1 when there is one.
// makeui --pictures <archive root> <source.txt>...: bare pictures at their archive paths
// (see BarePictures.h).
// makeui --rect <layout folder> <layout> <control> [<archive>]: prints where the client puts
// the control, "left top right bottom" in window pixels (the road's clicks read it).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/makeui/BarePictures.h"
#include "tools/makeui/LayoutCheck.h"
#include "tools/makeui/MaskWriter.h"
#include "tools/makeui/UIPack.h"

namespace {

int Check(const std::string& layoutDir, const std::string& archive) {
    makeui::LayoutCheckResult result;
    std::string error;
    if (!makeui::CheckLayouts(layoutDir, archive, result, error)) {
        std::fprintf(stderr, "makeui: %s\n", error.c_str());
        return 2;
    }
    for (const makeui::LayoutFault& fault : result.faults) {
        if (fault.line > 0) {
            std::fprintf(stderr, "%s:%d: %s\n", fault.file.c_str(), fault.line,
                         fault.message.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", fault.file.c_str(), fault.message.c_str());
        }
    }
    std::printf("makeui: %zu layouts checked, %zu fault%s\n", result.layouts, result.faults.size(),
                result.faults.size() == 1 ? "" : "s");
    return result.faults.empty() ? 0 : 1;
}

int Pictures(int argc, char** argv) {
    std::vector<makeui::BarePicture> pictures;
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!in || !makeui::ParseBarePictures(text.str(), pictures, error)) {
            std::fprintf(stderr, "makeui: %s: %s\n", argv[i], in ? error.c_str() : "cannot read");
            return 1;
        }
    }
    std::string error;
    if (!makeui::WriteBarePictures(pictures, argv[2], error)) {
        std::fprintf(stderr, "makeui: %s\n", error.c_str());
        return 1;
    }
    std::printf("makeui: %zu pictures into %s\n", pictures.size(), argv[2]);
    return 0;
}

int Rect(int argc, char** argv) {
    int rect[4] = {};
    std::string error;
    if (!makeui::ControlRect(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "Datas", rect,
                             error)) {
        std::fprintf(stderr, "makeui: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d %d %d %d\n", rect[0], rect[1], rect[2], rect[3]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--rect") {
        return Rect(argc, argv);
    }
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--check") {
        return Check(argv[2], argc == 4 ? argv[3] : "Datas");
    }
    if (argc >= 4 && std::string(argv[1]) == "--pictures") {
        return Pictures(argc, argv);
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: makeui <UI folder> <source.txt>... [--layouts <folder>]\n"
                     "       makeui --check <layout folder> [<archive>]\n"
                     "       makeui --pictures <archive root> <source.txt>...\n"
                     "       makeui --rect <layout folder> <layout> <control> [<archive>]\n");
        return 2;
    }
    std::vector<makeui::FolderSource> folders;
    std::string layoutDir;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--layouts") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "makeui: --layouts needs a folder\n");
                return 2;
            }
            layoutDir = argv[++i];
            continue;
        }
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "makeui: cannot read %s\n", argv[i]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!makeui::ParseUISource(text.str(), folders, error)) {
            std::fprintf(stderr, "makeui: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
    }
    std::string error;
    if (!makeui::WriteFolders(folders, argv[1], error) ||
        !makeui::WriteMasks(folders, argv[1], error) ||
        (!layoutDir.empty() && !makeui::WriteLayouts(layoutDir, argv[1], error))) {
        std::fprintf(stderr, "makeui: %s\n", error.c_str());
        return 1;
    }
    std::printf("makeui: %zu folders into %s\n", folders.size(), argv[1]);
    return 0;
}
