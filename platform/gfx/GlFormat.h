// How our pixel formats are stored and uploaded in OpenGL.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/gfx/D3dTypes.h"

namespace gfx {

struct GlFormat {
    GLint internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_BYTE;
    bool compressed = false;
};

// target: a render target (always eight bits per colour, with alpha when asked).
GlFormat GlFormatOf(D3DFORMAT format, bool target);

} // namespace gfx
