// zorcfg: writes the client's configuration files.
//   zorcfg serverconfig [--plain] [--settings FILE] <source.txt> <out>
//   zorcfg configdat <out> <full screen> <login flag> [<level-up help>]
// serverconfig.dat gets a 4-byte header (the version, little-endian) and the body of the
// source enciphered with the serverconfig key of the settings (settings.ini in the
// working folder unless --settings names another file); --plain leaves the body as it is,
// for fuzzing seeds. The key is never printed.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "system/Des.h"
#include "system/Settings.h"
#include "tools/serverconfig/ServerConfigSource.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: zorcfg serverconfig [--plain] [--settings FILE] <source.txt> <out>\n"
                 "       zorcfg configdat <out> <full screen> <login flag> [<level-up help>]\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "zorcfg: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool ok =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

int ServerConfig(int argc, char** argv) {
    bool plain = false;
    std::string settings = "settings.ini";
    std::vector<std::string> paths;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) {
            plain = true;
        } else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc) {
            settings = argv[++i];
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    if (paths.size() != 2) {
        return Usage();
    }
    std::ifstream in(paths[0]);
    if (!in) {
        std::fprintf(stderr, "zorcfg: cannot read %s\n", paths[0].c_str());
        return 1;
    }
    ServerConfigSource source;
    std::string error;
    if (!ParseServerConfigSource(in, source, error)) {
        std::fprintf(stderr, "zorcfg: %s: %s\n", paths[0].c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> body = BuildServerConfigBody(source);
    if (!plain) {
        zor::LoadSettings(settings);
        std::vector<uint8_t> key = zor::GetSettingBytes(zor::kServerConfigKey);
        if (key.size() != 8) {
            std::fprintf(stderr, "zorcfg: the serverconfig_key setting is not 16 hex digits\n");
            return 1;
        }
        DesCryptBuffer(body.data(), body.data(), body.size(), key.data(), key.size(), false);
        std::fill(key.begin(), key.end(), 0);
    }
    std::vector<uint8_t> file;
    for (int i = 0; i < 4; ++i) {
        file.push_back(static_cast<uint8_t>(source.version >> (8 * i)));
    }
    file.insert(file.end(), body.begin(), body.end());
    return WriteFile(paths[1], file) ? 0 : 1;
}

int ConfigDat(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        return Usage();
    }
    std::vector<uint8_t> bytes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long v = std::strtol(argv[i], &end, 0);
        if (*argv[i] == '\0' || *end != '\0' || v < 0 || v > 255) {
            std::fprintf(stderr, "zorcfg: bad byte '%s'\n", argv[i]);
            return 1;
        }
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return WriteFile(argv[0], bytes) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    if (std::strcmp(argv[1], "serverconfig") == 0) {
        return ServerConfig(argc - 2, argv + 2);
    }
    if (std::strcmp(argv[1], "configdat") == 0) {
        return ConfigDat(argc - 2, argv + 2);
    }
    return Usage();
}
