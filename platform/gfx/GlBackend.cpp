// The OpenGL backend: context, frame, targets, textures, presenting and read-back.
#include "platform/gfx/GlBackend.h"


#include <algorithm>

#include "platform/gfx/Caps.h"
#include "platform/gfx/GlFormat.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/window/WindowSdl.h"

namespace gfx {

// Takes over a context that must already be current, with the entry points in api loaded, since GL
// is called from the first line on. The destructor deletes the context.
CGlBackend::CGlBackend(SDL_Window* window, void* hwnd, SDL_GLContext context, const GlApi& api)
    : m_window(window), m_hwnd(hwnd), m_context(context), m_gl(api) {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTexture);
    // Three framebuffers keep the jobs apart: m_drawFbo for drawing and clearing, m_readFbo as the
    // source of copies and read-back, m_blitFbo as the destination of Stretch. What the cache
    // members say about m_drawFbo's attachments therefore stays true across copies.
    m_gl.GenFramebuffers(1, &m_drawFbo);
    m_gl.GenFramebuffers(1, &m_readFbo);
    m_gl.GenFramebuffers(1, &m_blitFbo);
    // One white texel stands in for a stage that is enabled without a texture. GL drops a unit
    // with no complete texture from the combiner chain, while white leaves a modulate unchanged.
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_DITHER);
    // ApplyRaster picks the face to cull on the assumption that counter-clockwise is the front, so
    // the two must change together.
    glFrontFace(GL_CCW);
    // Rows are packed without padding. With GL's default alignment of 4, a row of three 16-bit
    // pixels would advance 8 bytes instead of 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    m_vertexArray = true;
    // Blending and combining read the destination as opaque: the frame has no alpha.
    SDL_GL_SetSwapInterval(0);
}

// The context has to be current while its objects are deleted and must itself go last. The depth
// buffer is checked because it exists only once Reset has run; glDeleteTextures ignores a name of
// 0 by itself.
CGlBackend::~CGlBackend() {
    MakeCurrent();
    DeleteDeadTextures();
    m_gl.DeleteFramebuffers(1, &m_drawFbo);
    m_gl.DeleteFramebuffers(1, &m_readFbo);
    m_gl.DeleteFramebuffers(1, &m_blitFbo);
    if (m_depthBuffer != 0) {
        m_gl.DeleteRenderbuffers(1, &m_depthBuffer);
    }
    glDeleteTextures(1, &m_backTexture);
    glDeleteTextures(1, &m_white);
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
}

// Asks SDL first, so the usual case of a context that is already current costs no switch.
void CGlBackend::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != m_context) {
        SDL_GL_MakeCurrent(m_window, m_context);
    }
}

void CGlBackend::FillCaps(D3DCAPS9* caps) {
    gfx::FillCaps(caps, static_cast<uint32_t>(m_maxTexture));
}

// Sizes the offscreen frame and its depth buffer, then marks cached state stale so that the next
// draw sends it again. An open batch is drawn first, while the old frame still exists. A size
// beyond the texture limit fails before anything is changed, and an unchanged size keeps the
// storage it has.
HRESULT CGlBackend::Reset(const D3DPRESENT_PARAMETERS& params, CSurface*, CSurface*) {
    MakeCurrent();
    FlushBatch();
    if (params.BackBufferWidth > static_cast<uint32_t>(m_maxTexture) ||
        params.BackBufferHeight > static_cast<uint32_t>(m_maxTexture)) {
        return D3DERR_NOTAVAILABLE;
    }
    if (params.BackBufferWidth != m_width || params.BackBufferHeight != m_height) {
        m_width = params.BackBufferWidth;
        m_height = params.BackBufferHeight;
        if (m_backTexture == 0) {
            glGenTextures(1, &m_backTexture);
        }
        glBindTexture(GL_TEXTURE_2D, m_backTexture);
        // GL_RGB8 stores no alpha, so blend factors that read the destination's alpha see 1.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, static_cast<GLsizei>(m_width),
                     static_cast<GLsizei>(m_height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (m_depthBuffer == 0) {
            m_gl.GenRenderbuffers(1, &m_depthBuffer);
        }
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16,
                                 static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        // The storage behind the attachments was replaced, so BindTargets must attach both again.
        m_attachedColourName = 0;
        m_attachedDepth = false;
        // The bind calls above went to whichever unit was active, which is not recorded, so no
        // unit's cached binding can be relied on.
        for (Unit& u : m_units) {
            u.bound = 0;
        }
    }
    m_targetsStale = true;
    m_mode = Mode::None;
    m_lightingStale = true;
    m_rasterStale = true;
    m_litKnown = false;
    return D3D_OK;
}

// Deletes the names ForgetTexture queued and needs the context current. The list is swapped out
// under the lock, so the GL calls run without holding it.
void CGlBackend::DeleteDeadTextures() {
    std::vector<GLuint> dead;
    {
        std::lock_guard<std::mutex> guard(m_deadLock);
        dead.swap(m_deadTextures);
    }
    if (dead.empty()) {
        return;
    }
    for (GLuint name : dead) {
        // An attachment or binding of a deleted texture must not look current later on,
        // when the name comes back for another texture.
        if (name == m_attachedColourName) {
            m_attachedColourName = 0;
            m_targetsStale = true;
        }
        for (Unit& u : m_units) {
            if (u.bound == name) {
                u.bound = 0;
            }
        }
    }
    glDeleteTextures(static_cast<GLsizei>(dead.size()), dead.data());
}

// Only queues the GL name, because a release may come on a thread where the context is not
// current. Zeroing backendName makes a later Prepare start with a new GL texture.
void CGlBackend::ForgetTexture(CTexture* texture) {
    if (texture->backendName != 0) {
        std::lock_guard<std::mutex> guard(m_deadLock);
        m_deadTextures.push_back(texture->backendName);
        texture->backendName = 0;
    }
}

// Binds the texture on the active unit as a side effect, so the caller must choose the unit
// beforehand and record the binding in m_units afterwards.
GLuint CGlBackend::Prepare(CTexture* t) {
    if (t->backendName == 0) {
        glGenTextures(1, &t->backendName);
        glBindTexture(GL_TEXTURE_2D, t->backendName);
        // GL treats a mipmapped texture as complete only when the levels up to this maximum exist.
        // Three levels give a maximum of 2, in place of the default 1000.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                        static_cast<GLint>(t->LevelCount()) - 1);
        // No wrap or filter value equals this marker, so ApplySampler sends all four parameters
        // the first time.
        std::fill(std::begin(t->backendParams), std::end(t->backendParams), 0xFFFFFFFFu);
        t->backendAllocated = false;
    } else {
        glBindTexture(GL_TEXTURE_2D, t->backendName);
    }
    // A target's pixels are made by GL, so it only gets storage, once, with undefined contents.
    // Other textures are filled from memory whenever they have been marked dirty.
    if (t->IsTarget()) {
        if (!t->backendAllocated) {
            const GlFormat f = GlFormatOf(t->format, true);
            for (uint32_t i = 0; i < t->LevelCount(); ++i) {
                const CSurface* s = t->Level(i);
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal,
                             static_cast<GLsizei>(s->width), static_cast<GLsizei>(s->height), 0,
                             f.format, f.type, nullptr);
            }
            t->backendAllocated = true;
        }
    } else if (t->TakeDirty(&m_dirty)) {
        Upload(t, m_dirty);
    }
    return t->backendName;
}

// Sends one changed rectangle per level from the memory copy. A level goes up whole when the
// texture has no storage yet, when the format is compressed, or when the rectangle covers it. On
// the first upload even a level with an empty rectangle is sent, since the mip chain must be
// complete.
void CGlBackend::Upload(CTexture* t, const std::vector<D3DRECT>& rects) {
    const GlFormat f = GlFormatOf(t->format, false);
    PixelFormat pf;
    DescribeFormat(t->format, &pf);
    for (uint32_t i = 0; i < t->LevelCount() && i < rects.size(); ++i) {
        const CSurface* s = t->Level(i);
        const D3DRECT& r = rects[i];
        const bool whole = !t->backendAllocated || f.compressed ||
                           (r.x1 == 0 && r.y1 == 0 && r.x2 == static_cast<int32_t>(s->width) &&
                            r.y2 == static_cast<int32_t>(s->height));
        if (!whole && (r.x2 <= r.x1 || r.y2 <= r.y1)) {
            continue;
        }
        if (f.compressed) {
            m_gl.CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal,
                                      static_cast<GLsizei>(s->width),
                                      static_cast<GLsizei>(s->height), 0,
                                      static_cast<GLsizei>(s->bits.size()), s->bits.data());
            continue;
        }
        // Lets GL step over full rows of the level when only part of each row is sent.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(s->width));
        if (whole) {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal,
                         static_cast<GLsizei>(s->width), static_cast<GLsizei>(s->height), 0,
                         f.format, f.type, s->bits.data());
        } else {
            // For a corner at (8, 4), a pitch of 256 and 4 bytes per pixel, the first byte is 4 *
            // 256 + 8 * 4 = 1056.
            const uint8_t* first = s->bits.data() + static_cast<size_t>(r.y1) * s->pitch +
                                   static_cast<size_t>(r.x1) * pf.bytesPerPixel;
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), r.x1, r.y1, r.x2 - r.x1,
                            r.y2 - r.y1, f.format, f.type, first);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    t->backendAllocated = true;
}

// Attaches to whichever framebuffer is bound at target. Prepare may create the texture and binds
// it, so unit 0 is selected first and its cached binding updated.
void CGlBackend::AttachColour(GLenum target, CSurface* surface) {
    GLuint name = m_backTexture;
    GLint level = 0;
    if (surface->kind == SurfaceKind::TextureLevel) {
        m_gl.ActiveTexture(GL_TEXTURE0);
        name = Prepare(surface->texture);
        m_units[0].bound = name;
        level = static_cast<GLint>(surface->level);
    }
    m_gl.FramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level);
}

// Attachments stay with the framebuffer object, so they are changed only when they differ from the
// cached ones. The GL name is compared along with the surface, because the same surface may have
// been given a new texture. A name of 0 means that no GL texture exists yet, and AttachColour
// creates it.
void CGlBackend::BindTargets(const DeviceState& state) {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    CSurface* colour = state.target;
    GLuint name = m_backTexture;
    if (colour->kind == SurfaceKind::TextureLevel) {
        name = colour->texture->backendName;
    }
    if (colour != m_attachedColour || name != m_attachedColourName || name == 0) {
        AttachColour(GL_FRAMEBUFFER, colour);
        m_attachedColour = colour;
        m_attachedColourName = colour->kind == SurfaceKind::TextureLevel
                                   ? colour->texture->backendName
                                   : m_backTexture;
    }
    const bool depth = state.depth != nullptr;
    if (depth != m_attachedDepth) {
        m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                     depth ? m_depthBuffer : 0);
        m_attachedDepth = depth;
    }
    m_targetsStale = false;
}

// glClear obeys the write masks and the scissor. The masks are therefore opened first and put back
// from the device's states afterwards, and the scissor confines the clear to rect. The rectangle
// needs no flip, as targets are stored top row first.
void CGlBackend::Clear(DeviceState& state, const D3DRECT& rect, uint32_t flags, D3DCOLOR color,
                       float z) {
    MakeCurrent();
    FlushBatch();
    if (m_targetsStale || (state.dirty & DIRTY_TARGET) != 0) {
        BindTargets(state);
        // Only the target bit is settled here; the other dirty bits stay for the next draw.
        state.dirty &= ~DIRTY_TARGET;
    }
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f,
                     static_cast<float>(color >> 24) / 255.0f);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && state.depth != nullptr) {
        bits |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE); // clears ignore the depth-write state
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    const uint32_t mask = state.rs[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    glDepthMask(state.rs[D3DRS_ZWRITEENABLE] != 0);
}

// Copies the frame into the part of the window that FrameViewport gives, scaling if the sizes
// differ, then swaps. An open batch belongs to this frame and so is drawn first.
HRESULT CGlBackend::Present() {
    MakeCurrent();
    FlushBatch();
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    const SDL_Rect r = plat::FrameViewport(static_cast<plat::HWND>(m_hwnd), w, h);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                              m_backTexture, 0);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The picture leaves part of the window uncovered, so the whole window is painted black before
    // the copy.
    if (r.x != 0 || r.y != 0 || r.w != w || r.h != h) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        m_rasterStale = true; // the colour mask comes back with the raster states
    }
    const bool scaled = r.w != static_cast<int>(m_width) || r.h != static_cast<int>(m_height);
    // Our rows are top first; the window's bottom first.
    m_gl.BlitFramebuffer(0, 0, static_cast<GLint>(m_width), static_cast<GLint>(m_height), r.x,
                         h - r.y, r.x + r.w, h - r.y - r.h, GL_COLOR_BUFFER_BIT,
                         scaled ? GL_LINEAR : GL_NEAREST);
    SDL_GL_SwapWindow(m_window);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_targetsStale = true;
    // The batch has been drawn by now, so no pending triangles still need a queued texture.
    DeleteDeadTextures();
    return D3D_OK;
}

// Reads 32-bit BGRA pixels into out, top row first. The draw framebuffer is bound again on both
// paths, because later drawing relies on it.
HRESULT CGlBackend::ReadTarget(CSurface* target, const D3DRECT& area, uint8_t* out,
                               uint32_t pitch) {
    MakeCurrent();
    FlushBatch();
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    AttachColour(GL_READ_FRAMEBUFFER, target);
    HRESULT hr = D3D_OK;
    if (m_gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        hr = D3DERR_INVALIDCALL;
    } else {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // GL counts the row length in pixels, 4 bytes each: a pitch of 2560 is 640 pixels.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
        glReadPixels(area.x1, area.y1, static_cast<GLsizei>(area.x2 - area.x1),
                     static_cast<GLsizei>(area.y2 - area.y1), GL_BGRA, GL_UNSIGNED_BYTE, out);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    return hr;
}

// Copies between two surfaces through the read and blit framebuffers, which are attached anew on
// each call. Both ends are stored top row first, so the rectangles pass through unflipped.
HRESULT CGlBackend::Stretch(CSurface* source, const D3DRECT& sr, CSurface* dest, const D3DRECT& dr,
                            D3DTEXTUREFILTERTYPE filter) {
    MakeCurrent();
    FlushBatch();
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    AttachColour(GL_READ_FRAMEBUFFER, source);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    AttachColour(GL_DRAW_FRAMEBUFFER, dest);
    HRESULT hr = D3D_OK;
    if (m_gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE ||
        m_gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        hr = D3DERR_INVALIDCALL;
    } else {
        m_gl.BlitFramebuffer(
            sr.x1, sr.y1, sr.x2, sr.y2, dr.x1, dr.y1, dr.x2, dr.y2, GL_COLOR_BUFFER_BIT,
            filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    }
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    return hr;
}

// The attributes must be set before the context is created to have an effect. The compatibility
// profile is required because drawing uses the fixed-function pipeline. On success the context is
// left current.
SDL_GLContext CreateGlContext(SDL_Window* sdl, std::string* error) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (context == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(sdl, context);
    return context;
}

// Returns null with error filled in when a step fails. Load needs the context current, and until
// the backend is constructed this function must delete the context itself.
std::unique_ptr<IBackend> MakeGlBackend(void* window, const D3DPRESENT_PARAMETERS& params,
                                        std::string* error) {
    (void)params;
    SDL_Window* sdl = plat::SdlWindowOf(static_cast<plat::HWND>(window));
    if (sdl == nullptr) {
        *error = "no SDL window";
        return nullptr;
    }
    SDL_GLContext context = CreateGlContext(sdl, error);
    if (context == nullptr) {
        return nullptr;
    }
    GlApi api;
    std::string missing;
    if (!api.Load(&missing)) {
        *error = "OpenGL lacks " + missing;
        SDL_GL_MakeCurrent(sdl, nullptr);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return std::make_unique<CGlBackend>(sdl, window, context, api);
}

} // namespace gfx
