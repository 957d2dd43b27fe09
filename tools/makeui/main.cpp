// makeui <UI folder> <source.txt>...: draws the pictures of each source's folders and
// writes their index files under the UI folder (see UIPack.h for the source lines).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/makeui/MaskWriter.h"
#include "tools/makeui/UIPack.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: makeui <UI folder> <source.txt>...\n");
        return 2;
    }
    std::vector<makeui::FolderSource> folders;
    for (int i = 2; i < argc; ++i) {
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
        !makeui::WriteMasks(folders, argv[1], error)) {
        std::fprintf(stderr, "makeui: %s\n", error.c_str());
        return 1;
    }
    std::printf("makeui: %zu folders into %s\n", folders.size(), argv[1]);
    return 0;
}
