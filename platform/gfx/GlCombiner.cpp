/*
 * Translates one Direct3D texture-stage operation and its two arguments into the mode, sources,
 * operands and scale of a GL texture-environment combiner. CombineFor maps both arguments first
 * and puts them in slots 0 and 1; the operation's case then picks the mode and rearranges the
 * slots where GL wants another order. Nothing here calls GL or keeps state. The result is a plain
 * value whose comparison lets a caller skip sending a combiner that is already set.
 */
#include "platform/gfx/GlCombiner.h"

#include "platform/gfx/D3d9Defs.h"

#ifndef GL_MODULATE_ADD_ATI
#define GL_MODULATE_ADD_ATI 0x8744
#endif

namespace gfx {

namespace {

struct Arg {
    GLenum source;
    GLenum operand;
};

// Splits an argument into its source, chosen by the select bits, and its modifiers. An alpha
// operation must get an alpha operand, since GL's alpha combiner takes no colour ones; in a colour
// operation the replicate bit asks for the same.
Arg MapArg(uint32_t arg, bool alpha) {
    Arg a{GL_PREVIOUS, GL_SRC_COLOR};
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_SPECULAR: // not a combiner source: the nearest is the vertex colour
        a.source = GL_PRIMARY_COLOR;
        break;
    case D3DTA_TEXTURE:
        a.source = GL_TEXTURE;
        break;
    case D3DTA_TFACTOR:
        a.source = GL_CONSTANT;
        break;
    default: // current, and what we do not have
        a.source = GL_PREVIOUS;
        break;
    }
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE) != 0) {
        a.operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    } else {
        a.operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }
    return a;
}

// Swaps an operand with its one-minus partner. The default case covers GL_ONE_MINUS_SRC_ALPHA, the
// last of the four operands MapArg can give.
GLenum Complement(GLenum operand) {
    switch (operand) {
    case GL_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case GL_ONE_MINUS_SRC_COLOR:
        return GL_SRC_COLOR;
    case GL_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    default:
        return GL_SRC_ALPHA;
    }
}

void Set(GlCombine& c, int slot, Arg a) {
    c.source[slot] = a.source;
    c.operand[slot] = a.operand;
}

} // namespace

bool GlCombine::operator==(const GlCombine& o) const {
    for (int i = 0; i < 3; ++i) {
        if (source[i] != o.source[i] || operand[i] != o.operand[i]) {
            return false;
        }
    }
    return mode == o.mode && scale == o.scale;
}

GlCombine CombineFor(uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha, bool modulateAdd) {
    GlCombine c;
    const Arg a1 = MapArg(arg1, alpha);
    const Arg a2 = MapArg(arg2, alpha);
    Set(c, 0, a1);
    Set(c, 1, a2);
    switch (op) {
    case D3DTOP_DISABLE: // an alpha stage switched off keeps the alpha it got
        c.mode = GL_REPLACE;
        Set(c, 0, Arg{GL_PREVIOUS, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)});
        break;
    case D3DTOP_SELECTARG1:
        c.mode = GL_REPLACE;
        break;
    case D3DTOP_SELECTARG2:
        c.mode = GL_REPLACE;
        Set(c, 0, a2);
        break;
    case D3DTOP_MODULATE4X:
        // The scale multiplies the result before GL clamps it to 1: 0.5 * 0.4 becomes 0.8.
        c.scale = 4.0f;
        c.mode = GL_MODULATE;
        break;
    case D3DTOP_MODULATE2X:
        c.scale = 2.0f;
        c.mode = GL_MODULATE;
        break;
    case D3DTOP_ADD:
        c.mode = GL_ADD;
        break;
    case D3DTOP_ADDSIGNED2X:
        c.scale = 2.0f;
        c.mode = GL_ADD_SIGNED;
        break;
    case D3DTOP_ADDSIGNED:
        c.mode = GL_ADD_SIGNED;
        break;
    case D3DTOP_SUBTRACT:
        c.mode = GL_SUBTRACT;
        break;
    case D3DTOP_ADDSMOOTH:
        // a1 + a2 - a1 * a2 = a2 * (1 - a1) + a1
        if (modulateAdd) {
            // With both arguments at 0.5 this gives 0.5 * 0.5 + 0.5 = 0.75, where the plain add
            // below gives 1.
            c.mode = GL_MODULATE_ADD_ATI;
            Set(c, 0, a2);
            Set(c, 1, a1);
            Set(c, 2, Arg{a1.source, Complement(a1.operand)});
        } else {
            c.mode = GL_ADD;
        }
        break;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        // a1 + a1.alpha * a2
        if (modulateAdd && !alpha) {
            c.mode = GL_MODULATE_ADD_ATI;
            Set(c, 0, Arg{a1.source, GL_SRC_ALPHA});
            Set(c, 1, a1);
            Set(c, 2, a2);
        } else {
            c.mode = GL_ADD;
        }
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: {
        // a1 * alpha + a2 * (1 - alpha)
        c.mode = GL_INTERPOLATE;
        GLenum source = GL_PREVIOUS;
        if (op == D3DTOP_BLENDDIFFUSEALPHA) {
            source = GL_PRIMARY_COLOR;
        } else if (op == D3DTOP_BLENDTEXTUREALPHA) {
            source = GL_TEXTURE;
        } else if (op == D3DTOP_BLENDFACTORALPHA) {
            source = GL_CONSTANT;
        }
        // GL computes slot 0 * slot 2 + slot 1 * (1 - slot 2), so the weight belongs in slot 2:
        // 0.25 takes a quarter of a1 and three quarters of a2.
        Set(c, 2, Arg{source, GL_SRC_ALPHA});
        break;
    }
    default: // modulate, and the operations the engine never uses
        c.mode = GL_MODULATE;
        break;
    }
    return c;
}

} // namespace gfx
