// noteart board|skins <Datas folder>: writes the note board's sample pictures or its skins
// and effect lists into the folder that stands for "Datas".
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/noteart/NoteArt.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "board") != 0 && std::strcmp(argv[1], "skins") != 0)) {
        std::fprintf(stderr, "usage: noteart board|skins <Datas folder>\n");
        return 2;
    }
    const bool board = std::strcmp(argv[1], "board") == 0;
    std::string error;
    if (!noteart::WriteFiles(argv[2], board ? noteart::BoardFiles() : noteart::SkinFiles(),
                             error)) {
        std::fprintf(stderr, "noteart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
