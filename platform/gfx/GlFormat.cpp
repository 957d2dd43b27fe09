/*
 * Maps a Direct3D pixel format to the internal format, format and type that an OpenGL upload
 * takes. The answer starts as the GlFormat defaults, eight-bit BGRA stored as RGBA8, and a case
 * sets just the fields that differ. Render targets take a separate path that looks only at whether
 * the format is A8R8G8B8.
 */
#include "platform/gfx/GlFormat.h"

namespace gfx {

GlFormat GlFormatOf(D3DFORMAT format, bool target) {
    GlFormat f;
    if (target) {
        f.internal = format == D3DFMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8;
        return f;
    }
    switch (format) {
    case D3DFMT_A8R8G8B8:
        break;
    case D3DFMT_X8R8G8B8:
        f.internal = GL_RGB8; // the fourth byte is not alpha
        break;
    case D3DFMT_R8G8B8:
        f.internal = GL_RGB8;
        f.format = GL_BGR;
        break;
    case D3DFMT_R5G6B5:
        f.internal = GL_RGB8;
        // The unreversed packed type puts the first component in the high bits, so red is named
        // first here; the _REV types below start at the low bits and keep the default BGRA order.
        f.format = GL_RGB;
        f.type = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case D3DFMT_X1R5G5B5:
        f.internal = GL_RGB5;
        f.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        break;
    case D3DFMT_A1R5G5B5:
        f.internal = GL_RGB5_A1;
        f.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        break;
    case D3DFMT_A4R4G4B4:
        f.internal = GL_RGBA4;
        f.type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        break;
    case D3DFMT_A8:
        f.internal = GL_ALPHA8;
        f.format = GL_ALPHA;
        break;
    case D3DFMT_L8:
        f.internal = GL_LUMINANCE8;
        f.format = GL_LUMINANCE;
        break;
    case D3DFMT_A8L8:
        f.internal = GL_LUMINANCE8_ALPHA8;
        f.format = GL_LUMINANCE_ALPHA;
        break;
    case D3DFMT_DXT1:
        f.internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        f.compressed = true;
        break;
    case D3DFMT_DXT3:
        f.internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        f.compressed = true;
        break;
    case D3DFMT_DXT5:
        f.internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        f.compressed = true;
        break;
    default:
        break;
    }
    return f;
}

} // namespace gfx
