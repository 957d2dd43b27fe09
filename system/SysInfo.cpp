#include "system/SysInfo.h"

#include <cstdio>
#include <ctime>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include "platform/gfx/DriverInfo.h"

std::string GetStartTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    if (!asctime_r(&local, text))
        return "\n";
    return text;
}

// "Linux <major>.<minor> (<machine>) build <patch> [<kernel version>]": the fields of the
// Windows text ("Windows 5.1 (WinXP) build 2600 [Service Pack 2]"), in the same places.
std::string GetOSVersionText() {
    utsname name{};
    if (uname(&name) != 0)
        return "???";
    int major = 0, minor = 0, patch = 0;
    std::sscanf(name.release, "%d.%d.%d", &major, &minor, &patch);
    char text[512];
    std::snprintf(text, sizeof text, "%s %i.%i (%s) build %i [%s]", name.sysname, major, minor,
                  name.machine, patch, name.version);
    return text;
}

// The drawing layer in the DirectX version's place: "OpenGL <version> [<renderer>]";
// "Unknown" when no OpenGL context can be made.
std::string GetDxVersionText() {
    std::string version, renderer, error;
    if (!gfx::QueryDriverStrings(version, renderer, &error))
        return "Unknown";
    return "OpenGL " + version + " [" + renderer + "]";
}

std::string GetTotalMemoryText() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return FormatByteSize(0);
    return FormatByteSize(static_cast<uint64_t>(info.totalram) * info.mem_unit);
}

std::string GetAvailMemoryText() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return FormatByteSize(0);
    return FormatByteSize(static_cast<uint64_t>(info.freeram) * info.mem_unit);
}

std::string FormatByteSize(uint64_t bytes) {
    constexpr uint64_t kKB = 1024, kMB = 1024 * 1024;
    std::string text;
    // " <count><unit> ", written in place: no temporary strings joined together.
    const auto part = [&text](uint64_t count, const char* unit) {
        char piece[48];
        std::snprintf(piece, sizeof piece, " %llu%s ", static_cast<unsigned long long>(count),
                      unit);
        text += piece;
    };
    if (bytes >= kMB)
        part(bytes / kMB, "MB");
    const uint64_t rest = bytes % kMB;
    if (rest / kKB != 0)
        part(rest / kKB, "KB");
    if (rest % kKB != 0)
        part(rest % kKB, "Byte");
    return text;
}
