#include "system/ArcFile.h"

namespace {
thread_local std::string t_currentArc;
} // namespace

bool CArcFile::StartArc(const char* name) {
    (void)name;
    return true;
}

void CArcFile::EndArc() {}

void SetCurrentArc(const char* name) {
    t_currentArc = name ? name : "";
}

std::string GetCurrentArc() {
    return t_currentArc;
}
