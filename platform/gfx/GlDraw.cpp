// Drawing on OpenGL: the device's states become fixed-function states, changed only when
// the device marked them; vertices go straight from memory as client arrays.
#include <algorithm>
#include <cstring>

#include "platform/gfx/GlBackend.h"
#include "platform/gfx/Skinning.h"

namespace gfx {

namespace {

// Factors without a case of their own fall back to GL_ONE.
GLenum BlendFactor(uint32_t blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// The default covers D3DCMP_ALWAYS as well as values outside the enumeration, so an unset function
// lets every pixel pass.
GLenum Compare(uint32_t func) {
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLenum BlendEquation(uint32_t op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// Address modes other than mirror and clamp, border included, are treated as repeat.
GLint Wrap(uint32_t address) {
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// GL folds the minifying filter and the mip filter into one value. Linear within a level and point
// between levels, for example, becomes GL_LINEAR_MIPMAP_NEAREST. Anisotropic counts as linear.
GLint MinFilter(uint32_t min, uint32_t mip) {
    const bool linear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
    if (mip == D3DTEXF_NONE) {
        return linear ? GL_LINEAR : GL_NEAREST;
    }
    if (mip == D3DTEXF_POINT) {
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Unpacks a colour stored as 0xAARRGGBB into GL's red, green, blue, alpha order: 0x80FF0000
// becomes (1, 0, 0, 0.502).
void ColourOf(D3DCOLOR c, GLfloat out[4]) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

void ColourOf(const D3DCOLORVALUE& c, GLfloat out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Some render states carry a float's bit pattern in an integer, so the bits are copied and not
// converted: 0x3F800000 is 1.0.
float FloatOf(uint32_t bits) {
    float f = 0;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The depth resolution of the 16-bit depth buffer, for depth bias in polygon-offset units.
constexpr float kDepthSteps = 65536.0f;

} // namespace

// The viewport's Y is passed on unflipped, because targets are stored top row first. The depth
// range depends on the mode as well as on the viewport, so a change of mode alone must bring a
// call here. The cached range starts at -1, which no first request is meant to match.
void CGlBackend::ApplyViewport(const DeviceState& s, Mode mode) {
    const D3DVIEWPORT9& v = s.viewport;
    glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
               static_cast<GLsizei>(v.Height));
    // Pre-transformed vertices carry their depth as it is.
    const float nearZ = mode == Mode::Screen ? 0.0f : v.MinZ;
    const float farZ = mode == Mode::Screen ? 1.0f : v.MaxZ;
    if (nearZ != m_depthNear || farZ != m_depthFar) {
        glDepthRange(nearZ, farZ);
        m_depthNear = nearZ;
        m_depthFar = farZ;
    }
}

// Loads the projection and modelview matrices for the mode. The engine's matrices are row-major
// for row vectors, which is the same memory layout as GL's column-major for column vectors, so
// they load without transposing. It also records m_mode, which ApplyClipPlanes reads.
void CGlBackend::ApplyTransforms(const DeviceState& s, Mode mode) {
    const D3DVIEWPORT9& v = s.viewport;
    const float w = static_cast<float>(v.Width);
    const float h = static_cast<float>(v.Height);
    glMatrixMode(GL_PROJECTION);
    if (mode == Mode::Screen) {
        // Pixel coordinates of the target with pixel centres on whole numbers.
        const float x0 = static_cast<float>(v.X);
        const float y0 = static_cast<float>(v.Y);
        // With a width of 640 and x0 = 0, x = 0 maps to 1/640 - 1, which the viewport turns into
        // 0.5, the centre of the first pixel. The third column and the -1 below stretch depth from
        // [0, 1] to [-1, 1].
        const GLfloat ortho[16] = {2.0f / w,
                                   0,
                                   0,
                                   0,
                                   0,
                                   2.0f / h,
                                   0,
                                   0,
                                   0,
                                   0,
                                   2.0f,
                                   0,
                                   (1.0f - 2.0f * x0) / w - 1.0f,
                                   (1.0f - 2.0f * y0) / h - 1.0f,
                                   -1.0f,
                                   1.0f};
        glLoadMatrixf(ortho);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    } else {
        // After the engine's projection: y flipped (rows are stored top first), depth from
        // [0, 1] to [-1, 1], and half a pixel so that pixel centres fall where they did.
        const GLfloat correct[16] = {1, 0, 0, 0, 0,        -1,       0,  0,
                                     0, 0, 2, 0, 1.0f / w, 1.0f / h, -1, 1};
        // GL applies the matrix multiplied last to the vertex first, so the correction loaded here
        // acts on the result of the engine's projection. Its 1/w offset is scaled by the
        // clip-space w and survives the divide: at a width of 640, 1/640 of a half-width of 320
        // pixels is half a pixel.
        glLoadMatrixf(correct);
        glMultMatrixf(&s.projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&s.view.m[0][0]);
        // Skinned vertices must arrive in world space, since they get the view matrix alone.
        if (mode == Mode::World) {
            glMultMatrixf(&s.world[0].m[0][0]);
        }
    }
    m_mode = mode;
}

// Sends all the raster states together, because the dirty flag does not tell which of them
// changed. Clear and Present also alter some of these GL states: Clear puts the masks back itself,
// while Present marks m_rasterStale when it has opened the colour mask.
void CGlBackend::ApplyRaster(const DeviceState& s) {
    const auto& rs = s.rs;
    if (rs[D3DRS_ALPHABLENDENABLE] != 0) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
    m_gl.BlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    if (rs[D3DRS_ALPHATESTENABLE] != 0) {
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    // Only the low 8 bits of the reference count, scaled to GL's range of 0 to 1: 128 becomes
    // about 0.502.
    glAlphaFunc(Compare(rs[D3DRS_ALPHAFUNC]),
                static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    if (rs[D3DRS_ZENABLE] != 0) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(Compare(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
    // Front faces are clockwise on screen, which our flipped rows make GL's CCW.
    switch (rs[D3DRS_CULLMODE]) {
    // The mode names the winding to remove, so clockwise removes the front faces.
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    const float bias = FloatOf(rs[D3DRS_DEPTHBIAS]);
    const float slope = FloatOf(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    if (bias != 0.0f || slope != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL multiplies the second value by the smallest depth step, while the engine gives its
        // bias as a depth. A bias of 1/65536 therefore becomes exactly one unit.
        glPolygonOffset(slope, bias * kDepthSteps);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const uint32_t fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    glShadeModel(rs[D3DRS_SHADEMODE] == 1 ? GL_FLAT : GL_SMOOTH);
    m_rasterStale = false;
}

// Has three layers: the switch for lighting, the lights with the light model, and the material. An
// unlit call throws only the switch and leaves m_lightingStale as it was, so pending light changes
// are still sent at the next lit draw. It must run after ApplyTransforms, whose modelview matrix
// it saves and restores.
void CGlBackend::ApplyLighting(const DeviceState& s, bool lit, bool vertexColour) {
    const auto& rs = s.rs;
    const bool lightsDirty = m_lightingStale || (s.dirty & DIRTY_LIGHTS) != 0;
    // The material is also sent after an unlit draw, because that draw switched colour tracking
    // off, and when the presence of vertex colours changes, because that decides the tracking. New
    // lights bring it along too, since the specular switch affects both.
    const bool materialDirty = lightsDirty || (s.dirty & DIRTY_MATERIAL) != 0 || !m_lastLit ||
                               vertexColour != m_lastVertexColour;
    m_litKnown = true;
    if (!lit) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        m_lastLit = false;
        return;
    }
    glEnable(GL_LIGHTING);
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    if (lightsDirty) {
        GLfloat ambient[4];
        ColourOf(static_cast<D3DCOLOR>(rs[D3DRS_AMBIENT]), ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] != 0);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                      specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
        if (rs[D3DRS_NORMALIZENORMALS] != 0) {
            glEnable(GL_NORMALIZE);
        } else {
            glDisable(GL_NORMALIZE);
        }
        // Lights are given in world space: specify them under the view matrix alone.
        glMatrixMode(GL_MODELVIEW);
        // GL transforms a light's position and direction by the modelview matrix at the moment
        // they are set. The draw's own matrix, which may include the world matrix, is put aside
        // for that and restored after the loop.
        glPushMatrix();
        glLoadMatrixf(&s.view.m[0][0]);
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            const GLenum id = GL_LIGHT0 + i;
            // Slots past the end of the list are disabled as well, so a light from a longer list
            // does not linger.
            if (i >= s.lights.size() || !s.lights[i].enabled) {
                glDisable(id);
                continue;
            }
            const D3DLIGHT9& l = s.lights[i].light;
            GLfloat c[4];
            ColourOf(l.Diffuse, c);
            glLightfv(id, GL_DIFFUSE, c);
            ColourOf(l.Specular, c);
            glLightfv(id, GL_SPECULAR, c);
            ColourOf(l.Ambient, c);
            glLightfv(id, GL_AMBIENT, c);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                // GL wants the direction towards the light, with a w of 0 marking it as infinitely
                // far away. Light shining straight down, (0, -1, 0), becomes (0, 1, 0, 0).
                const GLfloat towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0};
                glLightfv(id, GL_POSITION, towards);
                // A light id keeps its old parameters, so the cutoff is set back to 180, which
                // means no cone, in case this slot held a spot light before.
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else {
                const GLfloat at[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
                glLightfv(id, GL_POSITION, at);
                // All three 0 (a light node's defaults) would divide by zero: no fall-off.
                const bool none =
                    l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
                glLightf(id, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
                glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
                glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                if (l.Type == D3DLIGHT_SPOT) {
                    const GLfloat dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                    glLightfv(id, GL_SPOT_DIRECTION, dir);
                    // Phi is the full cone angle in radians, GL's cutoff is half the cone in
                    // degrees, and 28.647889 is 180 / pi / 2. A Phi of 1.5708 gives 45. GL accepts
                    // nothing between 90 and 180, hence the clamp.
                    glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.Phi * 28.647889f, 0.0f, 90.0f));
                    glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
                } else {
                    glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                }
            }
            glEnable(id);
        }
        glPopMatrix();
    }
    if (materialDirty) {
        const D3DMATERIAL9& m = s.material;
        GLfloat c[4];
        ColourOf(m.Ambient, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
        ColourOf(m.Diffuse, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
        ColourOf(specular ? m.Specular : D3DCOLORVALUE{}, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
        ColourOf(m.Emissive, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
        // GL rejects a shininess outside 0 to 128.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
        // Vertex colours can stand in for the material only when the vertices have them, the
        // device enables them, and the source state of the property names the first vertex colour.
        // Diffuse and ambient decide this separately.
        const bool fromVertex = vertexColour && rs[D3DRS_COLORVERTEX] != 0;
        const bool diffuse = fromVertex && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool ambient = fromVertex && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        if (diffuse || ambient) {
            glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                                               : diffuse          ? GL_DIFFUSE
                                                                  : GL_AMBIENT);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
    }
    m_lastLit = true;
    m_lastVertexColour = vertexColour;
    m_lightingStale = false;
}

// GL carries a plane into eye space with the modelview matrix current at the call. The planes are
// in world space, so the view matrix is loaded alone for them. Pre-transformed vertices never pass
// through the view, so the planes are off in Screen mode; m_mode must already be that of the
// coming draw.
void CGlBackend::ApplyClipPlanes(const DeviceState& s) {
    const uint32_t enabled = m_mode == Mode::Screen ? 0 : s.rs[D3DRS_CLIPPLANEENABLE];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(&s.view.m[0][0]);
    for (uint32_t i = 0; i < kMaxClipPlanes; ++i) {
        const GLenum id = GL_CLIP_PLANE0 + i;
        if ((enabled & (1u << i)) == 0) {
            glDisable(id);
            continue;
        }
        const GLdouble plane[4] = {s.clipPlanes[i][0], s.clipPlanes[i][1], s.clipPlanes[i][2],
                                   s.clipPlanes[i][3]};
        glClipPlane(id, plane);
        glEnable(id);
    }
    glPopMatrix();
}

// Wrap and filter settings belong to the GL texture object and not to the unit, so the last values
// sent are remembered in the texture. The texture must be bound on the active unit.
void CGlBackend::ApplySampler(CTexture* t, const std::array<uint32_t, kSamplerStateCount>& s) {
    const uint32_t params[4] = {
        static_cast<uint32_t>(Wrap(s[D3DSAMP_ADDRESSU])),
        static_cast<uint32_t>(Wrap(s[D3DSAMP_ADDRESSV])),
        static_cast<uint32_t>(s[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR),
        static_cast<uint32_t>(MinFilter(s[D3DSAMP_MINFILTER], s[D3DSAMP_MIPFILTER]))};
    static constexpr GLenum kNames[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T,
                                         GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER};
    for (int i = 0; i < 4; ++i) {
        if (t->backendParams[i] != params[i]) {
            glTexParameteri(GL_TEXTURE_2D, kNames[i], static_cast<GLint>(params[i]));
            t->backendParams[i] = params[i];
        }
    }
}

// Brings each unit in line with its stage: enabling, texture and sampler, combiner, constant
// colour and texture matrix. Without force, a unit whose combiner was set before only has its
// enabling and texture checked, so changes to stage or sampler states take effect through force.
// The m_units entries written here are what PlanArrays and BatchContinues read later.
void CGlBackend::ApplyStages(const DeviceState& s, bool force) {
    bool off = false;
    for (uint32_t i = 0; i < kCombinedStages; ++i) {
        const auto& t = s.tss[i];
        Unit& u = m_units[i];
        // The first stage with a disabled colour operation ends the chain, and the stages after it
        // are switched off whatever they contain.
        const bool on = !off && t[D3DTSS_COLOROP] != D3DTOP_DISABLE;
        off = !on;
        if (on != u.enabled) {
            m_gl.ActiveTexture(GL_TEXTURE0 + i);
            if (on) {
                glEnable(GL_TEXTURE_2D);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            u.enabled = on;
        }
        if (!on) {
            continue;
        }
        CTexture* texture = s.textures[i];
        GLuint name = m_white;
        // The texture has no GL object, has changes in memory waiting, or is a target without
        // storage; Prepare settles all three cases.
        const bool stale =
            texture != nullptr && (texture->backendName == 0 || texture->IsDirty() ||
                                   (texture->IsTarget() && !texture->backendAllocated));
        if (stale || force || (texture != nullptr && texture->backendName != u.bound) ||
            (texture == nullptr && u.bound != m_white)) {
            // The unit is chosen before Prepare, which binds the texture on whichever unit is
            // active.
            m_gl.ActiveTexture(GL_TEXTURE0 + i);
            if (texture != nullptr) {
                name = stale ? Prepare(texture) : texture->backendName;
            }
            if (name != u.bound || stale) {
                glBindTexture(GL_TEXTURE_2D, name);
                u.bound = name;
            }
            if (texture != nullptr) {
                ApplySampler(texture, s.ss[i]);
            }
        }
        if (!force && u.combineSet) {
            continue;
        }
        m_gl.ActiveTexture(GL_TEXTURE0 + i);
        const bool smooth = m_gl.modulateAdd;
        const GlCombine rgb =
            CombineFor(t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], false, smooth);
        const GlCombine alpha =
            CombineFor(t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], true, smooth);
        // Colour and alpha are compared separately with what the unit holds, so a change to one
        // does not resend the other. The first pass sends both, as combineSet is still false.
        if (!u.combineSet || rgb != u.rgb) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(rgb.mode));
            for (int k = 0; k < 3; ++k) {
                // The enumerants of the three sources are consecutive, and so are those of the
                // operands, so adding k selects the slot.
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + k, static_cast<GLint>(rgb.source[k]));
                glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + k, static_cast<GLint>(rgb.operand[k]));
            }
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, rgb.scale);
            u.rgb = rgb;
        }
        if (!u.combineSet || alpha != u.alpha) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(alpha.mode));
            for (int k = 0; k < 3; ++k) {
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + k, static_cast<GLint>(alpha.source[k]));
                glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + k,
                          static_cast<GLint>(alpha.operand[k]));
            }
            glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, alpha.scale);
            u.alpha = alpha;
        }
        const D3DCOLOR factor = s.rs[D3DRS_TEXTUREFACTOR];
        // The constant colour belongs to the unit in GL but is a single device state in the
        // engine, so every unit tracks its own copy.
        if (!u.factorSet || factor != u.factor) {
            GLfloat c[4];
            ColourOf(factor, c);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
            u.factor = factor;
            u.factorSet = true;
        }
        u.combineSet = true;
        const uint32_t flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        glMatrixMode(GL_TEXTURE);
        if ((flags & 0xFF) == D3DTTFF_COUNT2 && (flags & D3DTTFF_PROJECTED) == 0) {
            // Two coordinates arrive as (u, v, 0, 1); the engine's matrix expects (u, v, 1)
            // and keeps its translation in the third row.
            const D3DMATRIX& m = s.texture[i];
            // The engine's third row moves to the fourth, where GL's w of 1 picks it up. A
            // translation of 0.25 in m[2][0] gives u * m[0][0] + v * m[1][0] + 0.25.
            const GLfloat g[16] = {m.m[0][0], m.m[0][1], 0, 0, m.m[1][0], m.m[1][1], 0, 0,
                                   0,         0,         1, 0, m.m[2][0], m.m[2][1], 0, 1};
            glLoadMatrixf(g);
            u.identityMatrix = false;
        } else if (flags != D3DTTFF_DISABLE) {
            glLoadMatrixf(&s.texture[i].m[0][0]);
            u.identityMatrix = false;
        } else if (!u.identityMatrix) {
            // A unit that already has the identity is left alone, which is the usual case for a
            // stage without a transform.
            glLoadIdentity();
            u.identityMatrix = true;
        }
        glMatrixMode(GL_MODELVIEW);
    }
}

// cached must be the flag that belongs to this array. Texture coordinate arrays exist once per
// unit, so for them the caller selects the client unit first.
void CGlBackend::EnableClient(GLenum array, bool& cached, bool on) {
    if (cached == on) {
        return;
    }
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
    cached = on;
}

// Decides from the vertex layout and the states which arrays a draw will feed. It reads
// m_units[i].enabled and so is only right after ApplyStages has run for the same draw.
CGlBackend::ArrayPlan CGlBackend::PlanArrays(const DeviceState& s, const VertexLayout& l,
                                             bool lit) const {
    ArrayPlan plan;
    plan.normals = lit && l.normal >= 0;
    plan.colour = l.diffuse >= 0;
    // In lit draws the specular part comes from GL's lighting, so the vertices' own specular
    // colour is added only when unlit.
    plan.sum = !lit && l.specular >= 0 && s.rs[D3DRS_SPECULARENABLE] != 0;
    for (uint32_t i = 0; i < kCombinedStages; ++i) {
        // The low 16 bits choose the coordinate set; the bits above hold a generation mode, which
        // is left out. A set the vertices do not have switches the array off for that stage.
        plan.set[i] = s.tss[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        plan.coords[i] = m_units[i].enabled && plan.set[i] < l.texCount;
    }
    return plan;
}

// Only hands pointers to GL, which reads the memory during the draw call itself, so the vertices
// must stay in place until then. Skinned data replaces position and normal with 6 floats per
// vertex, while colours and texture coordinates still come from the original vertices.
void CGlBackend::SetArrays(const ArrayPlan& plan, const VertexLayout& l, const uint8_t* v,
                           uint32_t vertexStride, const float* skinned, bool lit) {
    const GLsizei stride = static_cast<GLsizei>(vertexStride);
    if (skinned != nullptr) {
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), skinned);
    } else {
        glVertexPointer(3, GL_FLOAT, stride, v); // rhw is taken as 1
    }
    EnableClient(GL_NORMAL_ARRAY, m_normalArray, plan.normals);
    if (plan.normals) {
        if (skinned != nullptr) {
            glNormalPointer(GL_FLOAT, 6 * sizeof(float), skinned + 3);
        } else {
            glNormalPointer(GL_FLOAT, stride, v + l.normal);
        }
    } else if (lit) {
        glNormal3f(0, 0, 0); // no normals: no diffuse or specular light, as on the real thing
    }
    EnableClient(GL_COLOR_ARRAY, m_colourArray, plan.colour);
    if (plan.colour) {
        // A packed 0xAARRGGBB colour lies in little-endian memory as blue, green, red, alpha,
        // which is the order GL_BGRA names.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, v + l.diffuse);
    } else {
        // Vertices without a colour count as white. The value is set on each such draw, since GL
        // leaves the current colour undefined after drawing with a colour array.
        glColor4f(1, 1, 1, 1);
    }
    EnableClient(GL_SECONDARY_COLOR_ARRAY, m_secondaryArray, plan.sum);
    if (plan.sum) {
        m_gl.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, v + l.specular);
    }
    if (plan.sum != m_colourSum) {
        if (plan.sum) {
            glEnable(GL_COLOR_SUM);
        } else {
            glDisable(GL_COLOR_SUM);
        }
        m_colourSum = plan.sum;
    }
    for (uint32_t i = 0; i < kCombinedStages; ++i) {
        Unit& u = m_units[i];
        const bool on = plan.coords[i];
        // A unit that was off and stays off needs no client unit switch.
        if (on || u.coords) {
            m_gl.ClientActiveTexture(GL_TEXTURE0 + i);
        }
        EnableClient(GL_TEXTURE_COORD_ARRAY, u.coords, on);
        if (on) {
            const uint32_t set = plan.set[i];
            glTexCoordPointer(static_cast<GLint>(l.texSize[set]), GL_FLOAT, stride, v + l.tex[set]);
        }
    }
}

namespace {

// Vertices one batch holds before it is drawn.
constexpr uint32_t kBatchVertices = 16384;

// Moving a position by the matrix on the CPU keeps it a position (w stays 1).
bool Affine(const D3DMATRIX& m) {
    // Vectors are rows here, so the fourth column produces w. With (0, 0, 0, 1) in it, x * 0 + y *
    // 0 + z * 0 + 1 is always 1.
    return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

} // namespace

// Lit draws are left out because AddToBatch moves positions but not normals. The upper limit makes
// sure that an accepted fan fits into an empty batch, and a fan with fewer than 3 vertices has no
// triangle.
bool CGlBackend::Batchable(const DeviceState& s, const DrawCall& c, Mode mode, bool lit) {
    return c.type == D3DPT_TRIANGLEFAN && c.indices == nullptr && mode == Mode::World && !lit &&
           c.elements >= 3 && c.elements <= kBatchVertices && Affine(s.world[0]);
}

// Compares the new draw with the GL state the batch was opened under, since the batch is drawn
// with that one state. With 16380 vertices gathered, a fan of 4 still fits, while a fan of 5 ends
// the batch.
bool CGlBackend::BatchContinues(const DeviceState& s, const DrawCall& c) const {
    // Lights and material wait while nothing is lit; every other change ends the batch.
    constexpr uint32_t kAllowed = DIRTY_TRANSFORM | DIRTY_LIGHTS | DIRTY_MATERIAL;
    if ((s.dirty & ~kAllowed) != 0 || m_targetsStale || s.fvf != m_batch.fvf ||
        m_batch.count + c.elements > kBatchVertices) {
        return false;
    }
    // The dirty bit does not say which matrix changed. A new world matrix is harmless, as it is
    // applied to each fan on the CPU, but view and projection are shared by the whole batch.
    if ((s.dirty & DIRTY_TRANSFORM) != 0 &&
        (!SameMatrix(s.view, m_batch.view) || !SameMatrix(s.projection, m_batch.projection))) {
        return false;
    }
    // A texture that would be uploaded or bound again first.
    for (uint32_t i = 0; i < kCombinedStages; ++i) {
        const Unit& u = m_units[i];
        // ApplyStages turns off all units after the first disabled one, so there is nothing left
        // to compare.
        if (!u.enabled) {
            break;
        }
        const CTexture* t = s.textures[i];
        if (t == nullptr ? u.bound != m_white
                         : t->backendName == 0 || t->backendName != u.bound || t->IsDirty() ||
                               (t->IsTarget() && !t->backendAllocated)) {
            return false;
        }
    }
    return true;
}

// Runs after Draw has applied the states, because the array plan depends on the enabled units. The
// view and projection are kept both for comparison and, in the view's case, for drawing. Clearing
// the vectors keeps their capacity for the next batch.
void CGlBackend::OpenBatch(const DeviceState& s, const DrawCall& c, bool lit) {
    m_batch.open = true;
    m_batch.fvf = s.fvf;
    m_batch.layout = c.layout;
    m_batch.arrays = PlanArrays(s, c.layout, lit);
    m_batch.view = s.view;
    m_batch.projection = s.projection;
    m_batch.count = 0;
    m_batch.vertices.clear();
    m_batch.indices.clear();
}

// Appends one fan, moved to world space, as separate triangles. The batch must be open and the
// caller must have checked that the fan fits.
void CGlBackend::AddToBatch(const DeviceState& s, const DrawCall& c) {
    const D3DMATRIX& w = s.world[0];
    const uint32_t size = m_batch.layout.size;
    const uint32_t first = m_batch.count;
    m_batch.vertices.resize(static_cast<size_t>(first + c.elements) * size);
    uint8_t* out = m_batch.vertices.data() + static_cast<size_t>(first) * size;
    for (uint32_t i = 0; i < c.elements; ++i, out += size) {
        // Vertices may lie further apart in the source than their layout needs; the batch stores
        // them tightly, layout.size bytes each.
        const uint8_t* in = c.vertices + static_cast<size_t>(i) * c.stride;
        std::memcpy(out, in, size);
        float p[3];
        // Copied out through memcpy because a vertex in a byte buffer need not be aligned for
        // floats. The position comes first in the vertex, so the result overwrites the first 12
        // bytes of the copy.
        std::memcpy(p, in, sizeof(p));
        const float q[3] = {p[0] * w.m[0][0] + p[1] * w.m[1][0] + p[2] * w.m[2][0] + w.m[3][0],
                            p[0] * w.m[0][1] + p[1] * w.m[1][1] + p[2] * w.m[2][1] + w.m[3][1],
                            p[0] * w.m[0][2] + p[1] * w.m[1][2] + p[2] * w.m[2][2] + w.m[3][2]};
        std::memcpy(out, q, sizeof(q));
    }
    // A fan's triangles in its own order: (0, k, k + 1).
    for (uint32_t k = 1; k + 1 < c.elements; ++k) {
        m_batch.indices.push_back(first);
        m_batch.indices.push_back(first + k);
        m_batch.indices.push_back(first + k + 1);
    }
    m_batch.count += c.elements;
}

// Draws what has been gathered, or does nothing when no batch is open. The context must be
// current, and callers run this before they change any GL state, because the triangles rely on the
// state from when the batch was opened.
void CGlBackend::FlushBatch() {
    if (!m_batch.open) {
        return;
    }
    m_batch.open = false;
    // The vertices are in world space: the view alone remains. The projection and every
    // other state are still those the batch was opened with.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_batch.view.m[0][0]);
    // The modelview matrix no longer matches any draw's world matrix, so the next draw must load
    // its transforms even if the device marks nothing dirty.
    m_transformsStale = true;
    SetArrays(m_batch.arrays, m_batch.layout, m_batch.vertices.data(), m_batch.layout.size, nullptr,
              false);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_batch.indices.size()), GL_UNSIGNED_INT,
                   m_batch.indices.data());
}

// The context is needed only when a batch is waiting, so an empty end of scene costs no GL call.
void CGlBackend::EndScene() {
    if (m_batch.open) {
        MakeCurrent();
        FlushBatch();
    }
}

// The flush comes first so that glFinish waits for the gathered triangles too.
void CGlBackend::Finish() {
    MakeCurrent();
    FlushBatch();
    glFinish();
}

// Either adds the draw to the open batch, or flushes that batch, brings the GL state up to date
// and then opens a new batch or draws at once. The order of the steps matters: transforms set
// m_mode for the clip planes and the matrix that lighting saves, and the stages decide which
// arrays are used.
void CGlBackend::Draw(DeviceState& s, const DrawCall& c) {
    MakeCurrent();
    const VertexLayout& l = c.layout;
    const bool indexedBlend = s.rs[D3DRS_INDEXEDVERTEXBLENDENABLE] != 0;
    const bool skin = NeedsSkinning(l, s.rs[D3DRS_VERTEXBLEND], indexedBlend);
    const Mode mode = l.pretransformed ? Mode::Screen : skin ? Mode::Skinned : Mode::World;
    const bool lit = !l.pretransformed && s.rs[D3DRS_LIGHTING] != 0;
    const bool vertexColour = l.diffuse >= 0;
    // Draws that cannot be gathered still pass through here, and the flush below keeps them behind
    // the fans submitted before them.
    const bool batchable = Batchable(s, c, mode, lit);
    // Lights and material wait while nothing is lit; they are applied once lighting is on.
    const uint32_t waiting = lit ? 0u : static_cast<uint32_t>(DIRTY_LIGHTS | DIRTY_MATERIAL);

    if (m_batch.open) {
        if (batchable && BatchContinues(s, c)) {
            AddToBatch(s, c);
            // The transform bit can be cleared although GL never saw the new world matrix: the fan
            // already carries it, and FlushBatch marks the transforms stale for whoever draws
            // next.
            s.dirty &= waiting;
            return;
        }
        FlushBatch();
    }
    if (m_targetsStale || (s.dirty & DIRTY_TARGET) != 0) {
        BindTargets(s);
    }
    // ApplyTransforms overwrites m_mode, and the clip planes need to know whether the draw before
    // was in Screen mode.
    const Mode previous = m_mode;
    if (mode != m_mode || m_transformsStale ||
        (s.dirty & (DIRTY_VIEWPORT | DIRTY_TRANSFORM)) != 0) {
        ApplyViewport(s, mode);
        ApplyTransforms(s, mode);
        m_transformsStale = false;
    }
    if (m_rasterStale || (s.dirty & DIRTY_RASTER) != 0) {
        ApplyRaster(s);
    }
    // For unlit draws only a change of the lighting switch matters; lights, material and vertex
    // colours are compared only when the draw is lit.
    if (!m_litKnown || lit != m_lastLit ||
        (lit && (m_lightingStale || (s.dirty & (DIRTY_LIGHTS | DIRTY_MATERIAL)) != 0 ||
                 vertexColour != m_lastVertexColour))) {
        ApplyLighting(s, lit, vertexColour);
    }
    // Entering or leaving Screen mode switches the planes off or back on, even when the device has
    // not touched them.
    if ((s.dirty & DIRTY_CLIP) != 0 || ((previous == Mode::Screen) != (mode == Mode::Screen))) {
        ApplyClipPlanes(s);
    }
    ApplyStages(s, (s.dirty & DIRTY_STAGES) != 0);
    if (batchable) {
        // The GL state for this fan is now in place, so it can wait and let later fans join it.
        OpenBatch(s, c, lit);
        AddToBatch(s, c);
        s.dirty &= waiting;
        return;
    }

    const float* skinned = nullptr;
    if (skin) {
        // Only the vertices this draw uses: its declared range, widened to the indexes
        // it really has, and kept inside the vertices there are.
        uint32_t first = 0;
        uint32_t end = c.elements;
        if (c.indices != nullptr) {
            // The last vertex needs only its own size and not a full stride: 316 bytes with a size
            // of 28 and a stride of 32 hold (316 - 28) / 32 + 1 = 10 vertices.
            const uint64_t available =
                c.vertexBytes < l.size ? 0 : (c.vertexBytes - l.size) / c.stride + 1;
            first = std::min(c.minIndex, c.lowestIndex);
            // With minIndex 4, vertexCount 10, highestIndex 20 and 18 vertices available, the end
            // is min(max(14, 21), 18) = 18. The sums use 64 bits so that large values cannot wrap
            // around.
            end = static_cast<uint32_t>(
                std::min<uint64_t>(std::max<uint64_t>(uint64_t{c.minIndex} + c.vertexCount,
                                                      uint64_t{c.highestIndex} + 1),
                                   available));
            // Keeps the count below from going negative when the range starts past the last
            // vertex.
            first = std::min(first, end);
        }
        SkinInput in;
        in.vertices = c.vertices;
        in.stride = c.stride;
        in.first = first;
        in.count = end - first;
        in.layout = &l;
        in.blend = s.rs[D3DRS_VERTEXBLEND];
        in.indexed = indexedBlend;
        in.world = s.world.data();
        // The draw uses the original indexes with a pointer to the start of m_skinned, so vertex i
        // has to lie at float 6 * i, whatever first is.
        SkinVertices(in, &m_skinned);
        skinned = m_skinned.data();
    }
    // Planned here and not earlier, because the stages were only just applied.
    SetArrays(PlanArrays(s, l, lit), l, c.vertices, c.stride, skinned, lit);
    const GLenum primitive = PrimitiveMode(c.type);
    if (c.indices != nullptr) {
        glDrawElements(primitive, static_cast<GLsizei>(c.elements),
                       c.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, c.indices);
    } else {
        glDrawArrays(primitive, 0, static_cast<GLsizei>(c.elements));
    }
    // After an unlit draw the light and material bits stay set for the next lit one; after a lit
    // draw all bits are cleared.
    s.dirty &= waiting;
}

} // namespace gfx
