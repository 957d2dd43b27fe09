#include "platform/audio/OutputSelect.h"

#include <AL/alext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/os/ScopedEnv.h"

namespace plat::audio::detail {

namespace {

constexpr const char* kNullDeviceName = "No Output";
// A sound server that does not answer within this is as good as none.
constexpr auto kProbeTimeout = std::chrono::seconds(3);

std::mutex g_configMutex;
bool g_configured = false;

// Whether the device opens, tried in a child process so that this process's OpenAL is
// still unconfigured afterwards.
bool DeviceOpens(const char* device) {
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // The backends' complaints about missing cards are expected here.
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDERR_FILENO);
        }
        _exit(alcOpenDevice(device) != nullptr ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + kProbeTimeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A configuration the caller pointed to still applies: ours is appended to it.
std::string CallerConfig() {
    std::ostringstream text;
    if (const char* previous = std::getenv("ALSOFT_CONF")) {
        std::ifstream in(previous);
        text << in.rdbuf() << '\n';
    }
    return text.str();
}

std::string ConfigText(const InitOptions& options) {
    std::ostringstream text;
    text << CallerConfig() << "[general]\n"
         << "frequency = " << options.sampleRate << '\n'
         << "period_size = " << options.periodFrames << '\n'
         << "hrtf = false\n"
         // The mixer thread asks for real-time scheduling, so a busy machine does not hold
         // the mix back (refused quietly where the process may not have it).
         << "rt-prio = 1\n";
    return text.str();
}

// A private folder for the configuration file; empty when none can be made.
std::string MakePrivateFolder() {
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "zor-audio-XXXXXX").string();
    if (ec || mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    return folder;
}

// Opens the device with our configuration in place, the first time in the process.
ALCdevice* ConfigureAndOpen(const InitOptions& options, ALCdevice* (*open)(const InitOptions&)) {
    const std::string folder = MakePrivateFolder();
    std::optional<plat::ScopedEnv> conf;
    if (!folder.empty()) {
        const std::string path = folder + "/alsoft.conf";
        std::ofstream(path) << ConfigText(options);
        conf.emplace("ALSOFT_CONF", path.c_str());
    }
    InitOptions chosen = options;
    std::optional<plat::ScopedEnv> drivers;
    if (options.output == Output::Null ||
        (options.output == Output::Auto && !DeviceOpens(options.device))) {
        // The environment outranks every configuration file.
        drivers.emplace("ALSOFT_DRIVERS", "null");
        chosen.device = nullptr;
    }
    ALCdevice* device = open(chosen);
    // OpenAL has read its configuration for good by now.
    drivers.reset();
    conf.reset();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return device;
}

ALCdevice* OpenPlain(const InitOptions& options) {
    if (options.output == Output::Loopback) {
        return alcLoopbackOpenDeviceSOFT(nullptr);
    }
    return alcOpenDevice(options.output == Output::Auto ? options.device : nullptr);
}

} // namespace

Result OpenOutputDevice(const InitOptions& options, ALCdevice** device) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (g_configured) {
        *device = OpenPlain(options);
    } else {
        g_configured = true;
        *device = ConfigureAndOpen(options, OpenPlain);
    }
    return *device != nullptr ? Result::Ok : Result::OutputFailed;
}

bool IsNullDevice(ALCdevice* device) {
    // With a device, the full specifier is the name its backend gave it.
    const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    return name != nullptr && std::strcmp(name, kNullDeviceName) == 0;
}

} // namespace plat::audio::detail
