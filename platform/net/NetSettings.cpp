/*
 * Holds the process-wide settings of the network library: the server key pin behind a mutex, and a
 * timer, a clock and an error hook in atomics. Each is read afresh on use, so a change takes
 * effect at the next read. With nothing installed, NowMs uses the steady clock and ReportError
 * stays silent.
 */
#include "platform/net/NetSettings.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/net/NetCrypto.h"
#include "platform/net/NetLog.h"
#include "platform/net/Netvio.h"

namespace plat::net {
namespace {

// Set from one thread (a test's, the program's start) and read on the client's.
std::mutex g_mutex;
ServerKeyPin g_pin;
std::atomic<INormalTimer*> g_normalTime{nullptr};
std::atomic<void (*)(const char*)> g_errorHook{nullptr};
std::atomic<uint64_t (*)()> g_clock{nullptr};

} // namespace

ServerKeyPin GetServerKeyPin() {
    std::lock_guard lock(g_mutex);
    return g_pin;
}

INormalTimer* GetNormalTime() {
    return g_normalTime.load();
}

uint64_t NowMs() {
    // Loaded once, so a clock removed between the test and the call cannot leave a null pointer to
    // call.
    if (uint64_t(*clock)() = g_clock.load()) {
        return clock();
    }
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void ReportError(const char* format, ...) {
    void (*hook)(const char*) = g_errorHook.load();
    if (!hook) {
        return;
    }
    // Longer reports are cut to 511 characters and a terminator. The buffer lives only for the
    // call, so a hook that keeps the text must copy it.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    hook(text);
}

} // namespace plat::net

void SetEncMsgId(const uint32_t* ids, int count) {
    // Every message is sealed already (see Netvio.h).
    (void)ids;
    (void)count;
}

void SetNormalTime(INormalTimer* timer) {
    plat::net::g_normalTime.store(timer);
}

void SetServerPublicKey(const std::string& hex) {
    // Settings files may leave blanks or a line end around the value.
    const char* blanks = " \t\r\n";
    const std::size_t first = hex.find_first_not_of(blanks);
    const std::string trimmed = first == std::string::npos
                                    ? std::string()
                                    : hex.substr(first, hex.find_last_not_of(blanks) - first + 1);
    plat::net::ServerKeyPin pin;
    // Kept apart from valid, so that a mistyped key can be told from no key at all.
    pin.set = !trimmed.empty();
    if (pin.set) {
        pin.valid = plat::net::FromHex(trimmed, pin.key.data(), pin.key.size());
    }
    // Parsing is finished by now; the lock covers just the copy, and a reader sees the old pin or
    // the new one, never a mix.
    std::lock_guard lock(plat::net::g_mutex);
    plat::net::g_pin = pin;
}

void SetNetClock(uint64_t (*nowMs)()) {
    plat::net::g_clock.store(nowMs);
}

void SetNetErrorHook(void (*hook)(const char* text)) {
    plat::net::g_errorHook.store(hook);
}
