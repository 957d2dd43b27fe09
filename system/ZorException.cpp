/*
 * Turns a printf-style failure into a log record, if a log manager exists, and a CZorException
 * carrying the same text.
 */
#include "system/ZorException.h"

#include <cstdarg>
#include <cstdio>

#include "system/LogMgr.h"

void RaiseError(const char* file, int line, const char* function, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_pLogMgr)
        g_pLogMgr->Log(LOG_ERROR, file, line, function, message);
    throw CZorException(message);
}
