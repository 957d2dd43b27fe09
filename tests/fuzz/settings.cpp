// The settings.ini reader: the input is the file's text. Every known setting is then read
// as the program reads it: as text, as a number, as hex bytes, as the archive keys and as
// the server's public key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/NetSettings.h"
#include "platform/net/Netvio.h"
#include "system/ArcFormat.h"
#include "system/Settings.h"

namespace {

std::string g_path; // the private settings file

void RemoveFile() {
    std::remove(g_path.c_str());
}

constexpr std::string_view kNames[] = {
    zor::kExitPageUrl,    zor::kServerPublicKey, zor::kArchiveSeed,       zor::kScrambleMultiplier,
    zor::kServerConfigKey, zor::kSongShortKey,   zor::kSongByteConstant,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zor-fuzz-settings-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        std::abort();
    }
    close(fd);
    g_path = pattern;
    std::atexit(&RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file || (size != 0 && std::fwrite(data, 1, size, file) != size)) {
        std::abort();
    }
    std::fclose(file);
    zor::LoadSettings(g_path);
    std::size_t sum = 0;
    for (std::string_view name : kNames) {
        sum += zor::GetSetting(name).size();
        sum += zor::GetSettingU32(name, 7);
        sum += zor::GetSettingBytes(name).size();
    }
    ArcKeys keys;
    std::string error;
    sum += ReadArcKeys(keys, error) ? keys.seed : error.size();
    SetServerPublicKey(zor::GetSetting(zor::kServerPublicKey));
    const plat::net::ServerKeyPin pin = plat::net::GetServerKeyPin();
    sum += pin.set && pin.valid ? pin.key[0] : 0;
    volatile std::size_t sink = sum;
    (void)sink;
    return 0;
}
