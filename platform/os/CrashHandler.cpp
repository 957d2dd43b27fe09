// The crash record: fatal signals append the signal number and the faulting instruction
// address to the log, then the process dies of the same signal. The handler runs in a
// broken process, so it uses only async-signal-safe calls and no allocation.
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/os/Os.h"

namespace plat {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char g_logPath[4096];
// Room for the handler even when the crash is a stack overflow.
alignas(16) char g_altStack[64 * 1024];

// "%08x": at least eight digits, all of them when the value is wider.
char* AppendHex(char* out, uint64_t value) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = n; pad < 8; ++pad) {
        *out++ = '0';
    }
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

char* AppendText(char* out, const char* text) {
    const std::size_t len = std::strlen(text);
    std::memcpy(out, text, len);
    return out + len;
}

uint64_t FaultAddress(void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc == nullptr) {
        return 0;
    }
#if defined(__x86_64__)
    return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uint32_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return uc->uc_mcontext.pc;
#else
    return 0;
#endif
}

void OnFatalSignal(int sig, siginfo_t*, void* context) {
    const int savedErrno = errno;
    if (g_logPath[0] != '\0') {
        char buf[128];
        char* p = AppendText(buf, "<ExceptionCode>");
        p = AppendHex(p, static_cast<uint32_t>(sig));
        // Line ends as in the rest of the log.
        p = AppendText(p, "</ExceptionCode>\r\n<ExceptionAddr>");
        p = AppendHex(p, FaultAddress(context));
        p = AppendText(p, "</ExceptionAddr>\r\n");
        const int fd = open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const ssize_t ignored = write(fd, buf, static_cast<std::size_t>(p - buf));
            (void)ignored;
            close(fd);
        }
    }
    errno = savedErrno;
    // The action is back to the default (SA_RESETHAND); a sent signal would not come
    // back on return, so raise it again with it unblocked.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

} // namespace

void InstallCrashHandler(const char* logPath) {
    g_logPath[0] = '\0';
    if (logPath != nullptr && std::strlen(logPath) < sizeof(g_logPath)) {
        std::memcpy(g_logPath, logPath, std::strlen(logPath) + 1);
    }
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) {
        sigaction(sig, &action, nullptr);
    }
}

} // namespace plat
