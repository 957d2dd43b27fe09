/*
 * Finds the driver's version and renderer strings by making a short-lived OpenGL context on a
 * hidden window. The first success is kept in statics behind a mutex and answers later calls; a
 * failure is not kept, so the next call tries again.
 */
#include "platform/gfx/DriverInfo.h"

#include <GL/gl.h>
#include <SDL.h>

#include <mutex>

#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlBackend.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"

namespace gfx {
namespace {

// Needs a current context: glGetString returns null without one, which becomes an empty string
// here.
std::string DriverString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

bool QueryDriverStrings(std::string& version, std::string& renderer, std::string* error) {
    // Tested before the stored strings, so forcing the null device gives false even after an
    // earlier success.
    if (plat::IsNullWindowBackend() || IsNullDeviceForced()) {
        *error = "no OpenGL device here";
        return false;
    }
    // The driver does not change while the process runs: one context is enough.
    static std::mutex lock;
    static std::string knownVersion;
    static std::string knownRenderer;
    std::lock_guard<std::mutex> hold(lock);
    // A version is stored only when not empty, so an empty one means nothing is known yet.
    if (!knownVersion.empty()) {
        version = knownVersion;
        renderer = knownRenderer;
        return true;
    }
    plat::WindowDesc desc;
    desc.width = 16;
    desc.height = 16;
    desc.hidden = true;
    plat::HWND probe = plat::CreateGameWindow(desc, {});
    if (probe == nullptr) {
        *error = plat::LastWindowError();
        return false;
    }
    SDL_Window* sdl = plat::SdlWindowOf(probe);
    SDL_GLContext context = CreateGlContext(sdl, error);
    bool ok = false;
    if (context != nullptr) {
        version = DriverString(GL_VERSION);
        renderer = DriverString(GL_RENDERER);
        ok = !version.empty();
        if (!ok) {
            *error = "the context names no version";
        }
        // The context is released and deleted before the window it was made on goes.
        SDL_GL_MakeCurrent(sdl, nullptr);
        SDL_GL_DeleteContext(context);
    }
    plat::DestroyWindow(probe);
    if (ok) {
        knownVersion = version;
        knownRenderer = renderer;
    }
    return ok;
}

} // namespace gfx
