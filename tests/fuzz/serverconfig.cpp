// The serverconfig.dat reader. The first input byte picks the form of the rest: 0 is a
// file image with a plain body, enciphered here with the configured key so that mutations
// reach the body layout; anything else is passed on as the raw file image.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "note/SongMgr.h"
#include "system/ClientConfig.h"
#include "system/Des.h"
#include "system/Settings.h"
#include "system/ZorException.h"

namespace {

std::string g_folder; // where config.dat goes
std::string g_home;   // libFuzzer's own paths are relative to it

void RemoveFolder() {
    std::remove((g_folder + "/config.dat").c_str());
    rmdir(g_folder.c_str());
}

SongRecord Record(uint32_t id, uint32_t device, bool available) {
    SongRecord r;
    r.bytes[0] = available ? 'v' : 0;
    r.SetSongId(id);
    r.SetDevice(device);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The configuration writes config.dat into the working folder: a private one.
    char home[4096] = {};
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zor-fuzz-cfg-XXXXXX";
    if (!getcwd(home, sizeof(home)) || !mkdtemp(pattern.data())) {
        std::abort();
    }
    g_home = home;
    g_folder = pattern;
    std::atexit(&RemoveFolder);
    // A few songs on both devices and in the MoveUp and drum catalogues, so the walks run.
    static CSongMgr songs;
    for (uint32_t n = 1; n <= 6; ++n) {
        songs.AllRecords().push_back(Record(n, 1, true));
        songs.AllRecords().push_back(Record(n + 10000, 0, n != 3));
        songs.KeyboardRecords().push_back(Record(n, 1, true));
        songs.MatRecords().push_back(Record(n + 10000, 0, true));
        songs.MoveUpRecords().push_back(Record(n, 0, n % 2 == 0));
        songs.DrumRecords().push_back(Record(n + 20000, 0, n != 5));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::vector<uint8_t> image(data + 1, data + size);
    if (data[0] == 0 && image.size() > 4) {
        const std::vector<uint8_t> key = zor::GetSettingBytes(zor::kServerConfigKey);
        const std::size_t body = image.size() - 4;
        image.resize(4 + (body + 7) / 8 * 8, 0);
        DesCryptBuffer(image.data() + 4, image.data() + 4, body, key.data(), key.size(), false);
    }
    if (chdir(g_folder.c_str()) != 0) {
        std::abort();
    }
    CClientConfig config;
    if (chdir(g_home.c_str()) != 0) {
        std::abort();
    }
    try {
        config.LoadServerConfigFromMemory(image.data(), image.size());
    } catch (const CZorException&) {
    }
    return 0;
}
