// Texture-stage operations as texture-environment combiners.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace gfx {

struct GlCombine {
    GLenum mode = GL_MODULATE;
    GLenum source[3] = {GL_TEXTURE, GL_PREVIOUS, GL_PREVIOUS};
    GLenum operand[3] = {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_COLOR};
    GLfloat scale = 1.0f;

    bool operator==(const GlCombine& o) const;
    bool operator!=(const GlCombine& o) const { return !(*this == o); }
};

// op, arg1, arg2: a stage's colour (alpha false) or alpha (alpha true) operation.
// modulateAdd: the "a0 * a2 + a1" combiner exists; without it, smooth add becomes add.
GlCombine CombineFor(uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha, bool modulateAdd);

} // namespace gfx
