/*
 * Writes formatted lines to stderr while the environment variable ZOR_TRACE is exactly "1",
 * looking it up anew for every line.
 */
#include "system/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool TraceOn() {
    const char* trace = std::getenv("ZOR_TRACE");
    return trace != nullptr && std::strcmp(trace, "1") == 0;
}

void TraceLine(const char* format, ...) {
    if (!TraceOn()) {
        return;
    }
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
