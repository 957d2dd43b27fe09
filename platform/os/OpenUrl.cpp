// Hands a web address to the desktop's opener without a shell and without waiting: a
// middle child starts the opener and exits at once, so no zombie is left to reap.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Os.h"

namespace plat {

void OpenUrl(const std::string& url) {
    // A leading '-' would reach the opener as an option.
    if (url.empty() || url[0] == '-' || url.find('\0') != std::string::npos) {
        return;
    }
    // Everything the children need is built before fork: after it, only
    // async-signal-safe calls (another thread may hold the allocator's lock).
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        return;
    }
    if (child == 0) {
        if (fork() == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);
            setsid();
            const int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
            close_range(3, ~0U, 0); // no game socket or file leaks into the browser
            execvp(program, argv);
            _exit(127); // no opener installed: nothing to say
        }
        _exit(0);
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace plat
