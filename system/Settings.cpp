#include "system/Settings.h"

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
};

std::mutex g_lock;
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
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string name = Trim(line.substr(0, eq));
        for (const auto& d : kDefaults) {
            if (d.name == name) {
                overrides[name] = Trim(line.substr(eq + 1));
            }
        }
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_overrides = std::move(overrides);
}

std::string GetSetting(std::string_view name) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const auto it = g_overrides.find(name);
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
