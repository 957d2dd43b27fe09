/*
 * Owns the log sinks and routes formatted events to the current one.
 */
#include "system/LogMgr.h"

#include <cstdarg>

CLogMgr* g_pLogMgr = nullptr;

CLogMgr::CLogMgr() {
    g_pLogMgr = this;
    m_sinks.push_back(new CLogXml(kFileName, 0));
    m_current = m_sinks.back();
}

CLogMgr::~CLogMgr() {
    // m_current only points at a sink owned by m_sinks, so it is cleared and not deleted
    // separately.
    m_current = nullptr;
    for (ILogSink* sink : m_sinks)
        delete sink;
    m_sinks.clear();
    if (g_pLogMgr == this)
        g_pLogMgr = nullptr;
}

void CLogMgr::Log(int type, const char* file, int line, const char* function, const char* message) {
    // The sink counts every event and filters by its own level.
    if (m_current)
        m_current->WriteEvent(type, file, line, function, message);
}

void LogEventF(int type, const char* file, int line, const char* function, const char* format,
               ...) {
    CLogMgr* logMgr = g_pLogMgr;
    if (!logMgr)
        return;
    char message[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts an overlong message and still terminates it, so the fixed buffer cannot
    // overflow.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    logMgr->Log(type, file, line, function, message);
}
