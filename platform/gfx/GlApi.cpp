/*
 * Looks up the OpenGL functions the backend calls through pointers and notes one optional
 * extension. Load must run with a context current, since SDL answers for that context.
 */
#include "platform/gfx/GlApi.h"

#include <SDL.h>

#include <cstring>

namespace gfx {

namespace {

// Keeps only the first missing name, as later failures find the string already filled.
template <class T> bool Get(T& fn, const char* name, std::string* missing) {
    fn = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    if (fn == nullptr && missing->empty()) {
        *missing = name;
    }
    return fn != nullptr;
}

} // namespace

bool GlApi::Load(std::string* missing) {
    missing->clear();
    bool ok = true;
    // Using &= rather than && means each lookup runs even after a failure.
    ok &= Get(ActiveTexture, "glActiveTexture", missing);
    ok &= Get(ClientActiveTexture, "glClientActiveTexture", missing);
    ok &= Get(BlendEquation, "glBlendEquation", missing);
    ok &= Get(SecondaryColorPointer, "glSecondaryColorPointer", missing);
    ok &= Get(CompressedTexImage2D, "glCompressedTexImage2D", missing);
    ok &= Get(GenFramebuffers, "glGenFramebuffers", missing);
    ok &= Get(DeleteFramebuffers, "glDeleteFramebuffers", missing);
    ok &= Get(BindFramebuffer, "glBindFramebuffer", missing);
    ok &= Get(FramebufferTexture2D, "glFramebufferTexture2D", missing);
    ok &= Get(FramebufferRenderbuffer, "glFramebufferRenderbuffer", missing);
    ok &= Get(CheckFramebufferStatus, "glCheckFramebufferStatus", missing);
    ok &= Get(BlitFramebuffer, "glBlitFramebuffer", missing);
    ok &= Get(GenRenderbuffers, "glGenRenderbuffers", missing);
    ok &= Get(DeleteRenderbuffers, "glDeleteRenderbuffers", missing);
    ok &= Get(BindRenderbuffer, "glBindRenderbuffer", missing);
    ok &= Get(RenderbufferStorage, "glRenderbufferStorage", missing);
    // Optional: its absence clears modulateAdd but does not make Load fail.
    modulateAdd = SDL_GL_ExtensionSupported("GL_ATI_texture_env_combine3") == SDL_TRUE;
    return ok;
}

} // namespace gfx
