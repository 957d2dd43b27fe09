// Starting another program: an argument list handed to it as is (no shell, so no text of
// ours is ever parsed as a command), with none of our descriptors beyond the standard
// three. The hand-over to the game starts its launcher this way.
#pragma once

#include <string>
#include <vector>

namespace plat {

class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    // args[0] is the program (a path, or a name looked up in PATH). Returns false with a
    // reason in error when it cannot be started, including when it cannot be executed.
    // The child is not waited for.
    virtual bool Spawn(const std::vector<std::string>& args, std::string* error) = 0;
};

// posix_spawn; children are reaped by the system (SIGCHLD is not ignored here, so the
// caller may wait for the pid given back by SpawnProcess).
IProcessLauncher& ProcessLauncher();
// Replaces the launcher (tests); null returns to the real one. The caller keeps ownership.
void UseProcessLauncher(IProcessLauncher* launcher);

// The real start: the child's pid, or -1 with a reason.
int SpawnProcess(const std::vector<std::string>& args, std::string* error);

// A launcher that starts nothing and keeps every argument list it was given.
class RecordingProcessLauncher : public IProcessLauncher {
public:
    bool Spawn(const std::vector<std::string>& args, std::string* error) override {
        calls.push_back(args);
        if (!succeed && error != nullptr) {
            *error = "refused by the test";
        }
        return succeed;
    }
    std::vector<std::vector<std::string>> calls;
    bool succeed = true;
};

} // namespace plat
