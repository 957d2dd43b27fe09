/*
 * Chooses which capture object CreateObj hands out and where failure reports go. A backend that
 * has been set takes over creation completely; otherwise MakeCapture is used. Both choices are
 * process-wide, and changing the backend does not affect objects already made.
 */
#include <atomic>
#include <cstdio>

#include "platform/video/CaptureDetail.h"
#include "platform/video/Vidora.h"

namespace plat::video::detail {

CBaseObj* MakeCapture();

namespace {

std::atomic<void (*)(const char*)> g_videoLogHook{nullptr};
IVideoBackend* g_videoBackend = nullptr;

} // namespace

void Report(const std::string& text) {
    // Loaded once, so the test and the call use the same hook even if another thread changes it in
    // between.
    void (*hook)(const char*) = g_videoLogHook.load();
    if (hook != nullptr) {
        hook(text.c_str());
    } else {
        std::fprintf(stderr, "video: %s\n", text.c_str());
    }
}

} // namespace plat::video::detail

CBaseObj* CreateObj(plat::WindowObj* window) {
    if (plat::video::detail::g_videoBackend != nullptr) {
        return plat::video::detail::g_videoBackend->Create(window);
    }
    return plat::video::detail::MakeCapture();
}

namespace plat {

void SetVideoBackend(IVideoBackend* backend) {
    video::detail::g_videoBackend = backend;
}

void SetVideoLogHook(void (*hook)(const char* text)) {
    video::detail::g_videoLogHook.store(hook);
}

} // namespace plat
