// The OpenGL entry points beyond 1.1, loaded through SDL from the current context.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace gfx {

struct GlApi {
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    void(APIENTRYP ClientActiveTexture)(GLenum) = nullptr;
    PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
    PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;

    // The texture-environment combiner with "a0 * a2 + a1" (for smooth add and
    // alpha-modulated add), when the driver has it.
    bool modulateAdd = false;

    // False (with the missing name) when the context lacks something we need.
    bool Load(std::string* missing);
};

} // namespace gfx
