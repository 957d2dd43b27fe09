// The config.dat reader: the input is the file's image. The configuration reads it,
// completing a short file with the default bytes, and writes it back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "system/ClientConfig.h"

namespace {

std::string g_folder; // where config.dat goes
std::string g_home;   // libFuzzer's own paths are relative to it

std::string ConfigPath() {
    return g_folder + "/" + CClientConfig::kConfigFileName;
}

void RemoveFolder() {
    std::remove(ConfigPath().c_str());
    rmdir(g_folder.c_str());
}

long FileSize(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return -1;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char home[4096] = {};
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zor-fuzz-configdat-XXXXXX";
    if (!getcwd(home, sizeof(home)) || !mkdtemp(pattern.data())) {
        std::abort();
    }
    g_home = home;
    g_folder = pattern;
    std::atexit(&RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Inputs 0 and 1 stand for a missing file, so that the creating path runs too.
    const bool missing = size == 1 && data[0] < 2;
    std::remove(ConfigPath().c_str());
    if (!missing) {
        std::FILE* file = std::fopen(ConfigPath().c_str(), "wb");
        if (!file || (size != 0 && std::fwrite(data, 1, size, file) != size)) {
            std::abort();
        }
        std::fclose(file);
    }
    if (chdir(g_folder.c_str()) != 0) {
        std::abort();
    }
    {
        CClientConfig config;
        if (config.fullScreen > 1 || config.loginFlag > 1 || config.levelUpHelp > 1) {
            std::abort(); // the options are flags
        }
        // Nothing but the missing bytes is added; the file never shrinks.
        const long after = FileSize(ConfigPath());
        if (after < 2 || (!missing && size >= 3 && after != static_cast<long>(size))) {
            std::abort();
        }
        config.WriteConfigFile();
        if (FileSize(ConfigPath()) != 3) {
            std::abort();
        }
    }
    if (chdir(g_home.c_str()) != 0) {
        std::abort();
    }
    return 0;
}
