// arcpack <source folder> <output base name>: packs the folder (which stands for "Datas")
// into <base>.sai and <base>.sac with the seed and multiplier of settings.ini.
#include <cstdio>
#include <filesystem>
#include <string>

#include "system/Settings.h"
#include "tools/arcpack/ArcWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: arcpack <source folder> <output base name>\n");
        return 2;
    }
    zor::LoadSettings();
    ArcKeys keys;
    std::string error;
    if (!ReadArcKeys(keys, error)) {
        std::fprintf(stderr, "arcpack: %s\n", error.c_str());
        return 2;
    }
    const std::string base = argv[2];
    const std::filesystem::path parent = std::filesystem::path(base).parent_path();
    std::error_code ec;
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ec);
    }
    CArcWriter writer(keys);
    if (!AddFolder(writer, argv[1], error) || !writer.Write(base, error)) {
        std::fprintf(stderr, "arcpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("arcpack: %zu files into %s.sai and %s.sac\n", writer.Count(), base.c_str(),
                base.c_str());
    return 0;
}
