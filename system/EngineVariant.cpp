/*
 * Holds a process-wide flag in an atomic, false until set, readable from any thread.
 */
#include "system/EngineVariant.h"

#include <atomic>

namespace zor {

namespace {

std::atomic<bool> g_companionEngine{false};

} // namespace

void SetCompanionEngine(bool on) {
    g_companionEngine = on;
}

bool IsCompanionEngine() {
    return g_companionEngine;
}

} // namespace zor
