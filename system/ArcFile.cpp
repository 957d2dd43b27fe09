// Temporary stand-ins until the archive reader lands (it deletes this file).
#include "system/File.h"

namespace {
thread_local std::string t_currentArc;
} // namespace

void CArcFile::StartArc(const char*) {}
void CArcFile::EndArc() {}
void SetCurrentArc(const char* path) { t_currentArc = path ? path : ""; }
void ClearCurrentArc() { t_currentArc.clear(); }
std::string GetCurrentArc() { return t_currentArc; }
