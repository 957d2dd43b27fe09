/*
 * Starts an Xvfb process, learns its display number through a pipe and points DISPLAY at it until
 * the object is destroyed. Start() records either a name or a reason, and the constructor decides
 * from that whether the test fails.
 */
#include "tests/support/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/WaitFor.h"

extern char** environ;

namespace test {

namespace {

// Fatal: a fixture's SetUp that skips on it does not run the test's body either.
void FailWithoutDisplay(const std::string& reason) {
    // FAIL() returns from the function it is used in, which a constructor cannot do with a value
    // expression, so it needs a void function of its own.
    FAIL() << "no private display: " << reason;
}

} // namespace

PrivateDisplay::PrivateDisplay(int width, int height) {
    Start(width, height);
    if (Ok()) {
        if (const char* old = std::getenv("DISPLAY")) {
            m_previous = old;
            m_hadPrevious = true;
        }
        setenv("DISPLAY", m_name.c_str(), 1);
        return;
    }
    const char* required = std::getenv("ZOR_TEST_REQUIRE_XVFB");
    // A positive pid means Xvfb was launched but gave no usable number, which fails the test
    // whatever the variable says.
    if (m_pid > 0 || (required != nullptr && std::strcmp(required, "1") == 0)) {
        FailWithoutDisplay(m_reason);
    }
}

void PrivateDisplay::Start(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        m_reason = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptor 3 is the one named after -displayfd.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or the read below would not see end of file
    // when Xvfb dies.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        m_reason =
            rc == ENOENT ? "Xvfb is not installed" : std::string("Xvfb: ") + std::strerror(rc);
        return;
    }
    // Kept before the wait, so the destructor ends the process even if no number arrives.
    m_pid = pid;
    // The server writes its number once it listens; it may take a while on a loaded machine.
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    std::string number;
    for (;;) {
        // The deadline covers the whole number, not each byte. Time left is checked before poll(),
        // which would wait without limit on a negative timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            m_reason =
                "Xvfb gave no display number within " + std::to_string(kDeadline.count()) + " s";
            break;
        }
        char c = 0;
        if (read(fds[0], &c, 1) != 1) {
            m_reason = "Xvfb ended before it gave a display number";
            break;
        }
        // The newline ends the number: the bytes 1, 0, 7 and a newline give the name ":107".
        if (c == '\n') {
            break;
        }
        number += c;
    }
    close(fds[0]);
    if (m_reason.empty() && number.empty()) {
        m_reason = "Xvfb gave an empty display number";
    }
    if (m_reason.empty()) {
        m_name = ":" + number;
    }
}

PrivateDisplay::~PrivateDisplay() {
    // If the start failed, m_hadPrevious is still false and Ok() is false, so DISPLAY is left as
    // it was.
    if (m_hadPrevious) {
        setenv("DISPLAY", m_previous.c_str(), 1);
    } else if (Ok()) {
        unsetenv("DISPLAY");
    }
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Reaps the child, so no zombie remains and the server has ended before the destructor
        // returns.
        waitpid(m_pid, &status, 0);
    }
}

int PrivateDisplay::Run(const std::string& command) const {
    const std::string line = "DISPLAY=" + m_name + " " + command;
    const int status = std::system(line.c_str());
    // A command the shell cannot find gives 127; -1 means the shell could not be run or did not
    // exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace test
