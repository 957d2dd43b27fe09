/*
 * Looks up named settings as text, taking an override read by LoadSettings first and the built-in
 * default second. The number and hex readers parse that text and add their own handling of bad
 * input. A mutex guards the override map, and values are returned as copies, so a reload cannot
 * invalidate what a caller holds.
 */
#include "system/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace zor {
namespace {

struct SettingDefault {
    std::string_view name;
    const char* value;
};

// The project's defaults: the values the program would otherwise build in.
constexpr SettingDefault kDefaults[] = {
    {kExitPageUrl, ""},
    {kServerPublicKey, ""},
    {kWebSite, ""},
    {kHomeSite, "http://www.korvalin.example"},
    {kArchiveSeed, "0x5a3c96e1"},
    {kScrambleMultiplier, "0x41c64e6d"},
    {kServerConfigKey, "6b6f7276616c696e"},
    {kSongShortKey, "51e3a09c7d2846bf"},
    {kSongByteConstant, "0xa7"},
    {kShopCacheConstant, "0x5c"},
    {kCompanionHost, "127.0.0.1"},
    {kCompanionPort, "15010"},
};

std::mutex g_lock;
// std::less<> lets find take a string_view without building a string.
std::map<std::string, std::string, std::less<>> g_overrides;

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

void LoadSettings(const std::string& path) {
    std::map<std::string, std::string, std::less<>> overrides;
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Only the first '=' splits the line, so "a=b=c" has the value "b=c".
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string name = Trim(line.substr(0, eq));
        // Names without a default are dropped. When a name is repeated, its last line wins.
        for (const auto& d : kDefaults) {
            if (d.name == name) {
                overrides[name] = Trim(line.substr(eq + 1));
            }
        }
    }
    std::lock_guard<std::mutex> guard(g_lock);
    // The new map replaces the old one whole, so overrides gone from the file fall back to their
    // defaults.
    g_overrides = std::move(overrides);
}

std::string GetSetting(std::string_view name) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const auto it = g_overrides.find(name);
        // An override with an empty value still wins over the default.
        if (it != g_overrides.end()) {
            return it->second;
        }
    }
    for (const auto& d : kDefaults) {
        if (d.name == name) {
            return d.value;
        }
    }
    return {};
}

} // namespace zor

namespace zor {

uint32_t GetSettingU32(std::string_view name, uint32_t fallback) {
    const std::string text = GetSetting(name);
    if (text.empty()) {
        return fallback;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old error would be mistaken for a
    // new one.
    errno = 0;
    // Base 0 accepts decimal and 0x-hex, and reads a leading 0 as octal: "010" is 8.
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value > 0xFFFFFFFFull) {
        return fallback;
    }
    return static_cast<uint32_t>(value);
}

std::vector<uint8_t> GetSettingBytes(std::string_view name) {
    const std::string text = GetSetting(name);
    std::vector<uint8_t> bytes;
    // Two digits make a byte, so an odd length is refused whole, and one bad digit later discards
    // the bytes already read. "0aF3" gives 0x0A, 0xF3.
    if (text.size() % 2 != 0) {
        return {};
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        const int hi = nibble(text[i]);
        const int lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return {};
        }
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

} // namespace zor
