/*
 * Starts a program through posix_spawnp and lets the launcher in use be swapped. ProcessLauncher
 * hands out the one set with UseProcessLauncher, or else a static one whose Spawn turns the pid
 * from SpawnProcess into true or false. The chosen pointer is shared by the whole process.
 */
#include "platform/os/Process.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace plat {
namespace {

class PosixLauncher : public IProcessLauncher {
public:
    bool Spawn(const std::vector<std::string>& args, std::string* error) override {
        return SpawnProcess(args, error) > 0;
    }
};

IProcessLauncher*& CurrentLauncher() {
    static IProcessLauncher* current = nullptr;
    return current;
}

} // namespace

IProcessLauncher& ProcessLauncher() {
    static PosixLauncher real;
    IProcessLauncher* chosen = CurrentLauncher();
    return chosen != nullptr ? *chosen : real;
}

void UseProcessLauncher(IProcessLauncher* launcher) {
    CurrentLauncher() = launcher;
}

int SpawnProcess(const std::vector<std::string>& args, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return -1;
    };
    if (args.empty() || args[0].empty()) {
        return fail("no program given");
    }
    // These pointers lead into the strings of args, which outlive the spawn call; the null at the
    // end marks where the list stops.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Runs in the child only: descriptors 0 to 2 are inherited, ours from 3 up stay open here.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty mask, whatever ours are.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without these flags the signal set and mask stored above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // glibc reports a failed exec as the spawn's own result.
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return fail(args[0] + ": " + std::strerror(rc));
    }
    return pid;
}

} // namespace plat
