/*
 * Starts real child processes through SpawnProcess and checks their arguments, their open
 * descriptors and the errors for programs that cannot be started. A stub script records what it
 * received in files beside itself, which are read once the child has ended. The last test swaps in
 * a recording launcher that is set globally and has to be taken out again.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Process.h"
#include "tests/support/TempDir.h"

namespace {

// A stub program that writes each argument it got on a line of its own.
std::string WriteStub(const std::string& dir) {
    const std::string path = dir + "/stub";
    // $0 is the path the stub was started by, so both files land next to it. The second one lists
    // the shell's own open descriptors by number.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                           "ls /proc/$$/fd > \"$0.fds\"\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST(Process, ArgumentsArriveAsGivenWithoutAShell) {
    test::ScopedTempDir dir;
    const std::string stub = WriteStub(dir.Path());
    // A descriptor of ours without close-on-exec, as a socket or file of the game has.
    const int ours = open(stub.c_str(), O_RDONLY);
    ASSERT_GE(ours, 3);
    std::string error;
    const int pid = plat::SpawnProcess({stub, "two words", "$HOME;rm -rf x", "-e", ""}, &error);
    close(ours);
    ASSERT_GT(pid, 0) << error;
    int status = 0;
    // The child must have ended before its files are read, or they could be missing or half
    // written.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The last argument is empty and shows up as the blank line at the end.
    EXPECT_EQ(dir.Read("stub.args"), "two words\n$HOME;rm -rf x\n-e\n\n");
    std::ifstream fds(dir.Path() + "/stub.fds");
    for (std::string line; std::getline(fds, line);) {
        EXPECT_NE(line, std::to_string(ours));
    }
}

TEST(Process, MissingOrEmptyProgramIsReported) {
    test::ScopedTempDir dir;
    // The cases are a path that does not exist, an empty argument list and a bare name to be
    // looked up.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{dir.Path() + "/nothing-here"}, std::vector<std::string>{},
          std::vector<std::string>{"zor-no-such-program-anywhere"}}) {
        std::string error;
        EXPECT_EQ(plat::SpawnProcess(args, &error), -1);
        EXPECT_FALSE(error.empty());
    }
}

TEST(Process, RecordingLauncherStandsInForTheRealOne) {
    plat::RecordingProcessLauncher fake;
    plat::UseProcessLauncher(&fake);
    std::string error;
    EXPECT_TRUE(plat::ProcessLauncher().Spawn({"launcher", "-switch"}, &error));
    // Taken out before the ASSERT below, which may return early, and before fake goes out of
    // scope.
    plat::UseProcessLauncher(nullptr);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0][1], "-switch");
}

} // namespace
