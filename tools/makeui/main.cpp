// makeui <UI folder> <source.txt>... [--layouts <folder>]: draws the pictures of each
// source's folders and writes their index files under the UI folder (see UIPack.h for the
// source lines); the layouts of the folder go there as GBK under their own paths.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/makeui/MaskWriter.h"
#include "tools/makeui/UIPack.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: makeui <UI folder> <source.txt>... [--layouts <folder>]\n");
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
