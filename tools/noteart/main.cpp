// noteart board|skins|notes3d <Datas folder>: writes the note board's sample pictures, its
// skins and effect lists, or the 3-D note board's set into the folder that stands for
// "Datas".
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "tools/noteart/NoteArt.h"

int main(int argc, char** argv) {
    const std::string verb = argc == 3 ? argv[1] : "";
    if (verb != "board" && verb != "skins" && verb != "notes3d") {
        std::fprintf(stderr, "usage: noteart board|skins|notes3d <Datas folder>\n");
        return 2;
    }
    std::string error;
    std::vector<noteart::ArtFile> files;
    if (verb == "board") {
        files = noteart::BoardFiles();
    } else if (verb == "skins") {
        files = noteart::SkinFiles();
    } else if (!noteart::Notes3dFiles(&files, &error)) {
        std::fprintf(stderr, "noteart: %s\n", error.c_str());
        return 1;
    }
    if (!noteart::WriteFiles(argv[2], files, error)) {
        std::fprintf(stderr, "noteart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
