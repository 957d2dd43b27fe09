// bench-render: the cost of drawing through the render system and our device against the
// same drawing in plain OpenGL. The scene: a few thousand small textured, blended quads,
// appended to the engine's dynamic vertex ring in batches that fit it. Both paths draw into
// an offscreen 800x600 frame of the same formats with the same states, copy it to the
// window the same way, and wait for the GPU (glFinish) every frame. Run under a display
// (xvfb-run); each path has a context of its own, so they take turns without disturbing
// each other's state. Each path's quads drawn and the pixels its last frame lit are
// printed; a path that drew or lit nothing fails the run.
// Then the glow: the glow filter's three passes (the frame filtered down into a small
// texture, blurred into a second, blended back over the frame) over the same frame of quads,
// against the same passes written straight in OpenGL with the same textures, combiner
// stages, blends and quads. Only the passes are timed, each to the GPU's end.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/ClientBench.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/GlowFilter.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"

#ifndef GL_MODULATE_ADD_ATI
#define GL_MODULATE_ADD_ATI 0x8744
#endif

namespace {

constexpr int kQuads = 3000;
constexpr int kQuadsPerBatch = 340; // 2040 vertices: the 2048-vertex ring holds a batch
constexpr int kWarmUp = 30;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 60; // 360 measured frames per path
constexpr int kWidth = clientbench::kScreenWidth;
constexpr int kHeight = clientbench::kScreenHeight;
// The glow filter as the client makes it: 256-texel textures, three taps.
constexpr int kGlowSize = 256;
constexpr int kGlowTaps = 3;

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

struct QuadSpec {
    float x, y, size;
    uint32_t colour;
};

std::vector<QuadSpec> MakeScene() {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> x(0.0f, 770.0f), y(0.0f, 570.0f), size(12.0f, 40.0f);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
    std::vector<QuadSpec> quads(kQuads);
    for (QuadSpec& q : quads) {
        q = QuadSpec{x(random), y(random), size(random), 0xA0000000u | colour(random)};
    }
    return quads;
}

// Two triangles per quad, as a list.
void WriteQuad(const QuadSpec& q, ScreenVertex* v) {
    const float x0 = q.x - 0.5f, y0 = q.y - 0.5f, x1 = x0 + q.size, y1 = y0 + q.size;
    const ScreenVertex a{x0, y0, 0, 1, q.colour, 0, 0}, b{x1, y0, 0, 1, q.colour, 1, 0},
        c{x0, y1, 0, 1, q.colour, 0, 1}, d{x1, y1, 0, 1, q.colour, 1, 1};
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = b;
    v[4] = d;
    v[5] = c;
}

uint32_t TexelAt(uint32_t x, uint32_t y) {
    const uint32_t dx = x > 32 ? x - 32 : 32 - x, dy = y > 32 ? y - 32 : 32 - y;
    const uint32_t alpha = dx * dx + dy * dy < 900 ? 0xFFu : 0x40u;
    return (alpha << 24) | ((x * 4) << 16) | ((y * 4) << 8) | 0x80u;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The engine's path: the render system, its ring and the device.
class EnginePath {
public:
    EnginePath(const std::vector<QuadSpec>& scene) : m_scene(scene) {
        m_texture =
            g_pTextureMgr->CreateTexture(nullptr, "bench", 64, 64, TEXKIND_PLAIN, D3DFMT_A8R8G8B8);
        IDirect3DTexture9* t = g_pTextureMgr->GetTexture(m_texture);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, 0);
        for (uint32_t y = 0; y < 64; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                    static_cast<size_t>(y) * locked.Pitch);
            for (uint32_t x = 0; x < 64; ++x) {
                row[x] = TexelAt(x, y);
            }
        }
        t->UnlockRect(0);
    }
    ~EnginePath() { g_pTextureMgr->ReleaseTexture(m_texture); }

    double Frame() {
        const auto start = Clock::now();
        DrawScene();
        g_pRenderSysD3D->EndScene();
        glFinish();
        return Since(start);
    }
    // The glow filter's passes over a frame of the quads, timed from the quads drawn to the
    // passes drawn.
    double GlowFrame(CGlowFilter& glow) {
        DrawScene();
        Finish();
        const auto start = Clock::now();
        glow.PostProcess();
        Finish();
        const double ms = Since(start);
        g_pRenderSysD3D->EndScene();
        ++glowFrames;
        return ms;
    }
    // The quads into the frame, the scene left open.
    void DrawScene() {
        CRenderSysD3D* render = g_pRenderSysD3D;
        render->SwapBuffers();
        render->BeginScene();
        render->SetLighting(false);
        render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        render->SetDepthState(false, false);
        render->SetTexture(0, m_texture);
        IDirect3DDevice9* device = render->GetDevice();
        CHwVtxBufferD3D* ring = g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatScreenColorTex);
        for (int first = 0; first < kQuads; first += kQuadsPerBatch) {
            const int count = std::min(kQuadsPerBatch, kQuads - first);
            uint32_t start = 0;
            auto* v = static_cast<ScreenVertex*>(ring->LockAppend(&start, 6 * count));
            for (int i = 0; i < count; ++i) {
                WriteQuad(m_scene[first + i], v + 6 * i);
            }
            ring->Unlock();
            render->SetVertexBuffer(0, ring);
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            if (device->DrawPrimitive(D3DPT_TRIANGLELIST, start, 2 * count) == D3D_OK) {
                quads += static_cast<size_t>(count);
            }
        }
    }
    // Everything handed to the device so far drawn to the end (its event query).
    static void Finish() {
        IDirect3DQuery9* drawn = nullptr;
        if (SUCCEEDED(g_pRenderSysD3D->GetDevice()->CreateQuery(D3DQUERYTYPE_EVENT, &drawn)) &&
            drawn != nullptr) {
            drawn->Issue(D3DISSUE_END);
            while (drawn->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
            }
            drawn->Release();
        }
        glFinish();
    }
    // The pixels the last frame lit, read from the device's frame.
    size_t Lit() {
        IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
        IDirect3DSurface9* surface = nullptr;
        if (device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8,
                                                D3DPOOL_SYSTEMMEM, &surface) != D3D_OK) {
            return 0;
        }
        size_t lit = 0;
        D3DLOCKED_RECT locked;
        if (device->GetFrontBufferData(0, surface) == D3D_OK &&
            surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (int y = 0; y < kHeight; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
                for (int x = 0; x < kWidth; ++x) {
                    lit += (row[x] & 0xFFFFFFu) != 0 ? 1 : 0;
                }
            }
            surface->UnlockRect();
        }
        surface->Release();
        return lit;
    }

    size_t quads = 0;      // drawn over all frames
    size_t glowFrames = 0; // frames with the glow

private:
    const std::vector<QuadSpec>& m_scene;
    uint32_t m_texture = 0;
};

// The same in plain OpenGL, in a context of its own.
class DirectPath {
public:
    DirectPath(SDL_Window* window, const std::vector<QuadSpec>& scene)
        : m_window(window), m_scene(scene), m_vertices(6 * kQuadsPerBatch) {
        m_context = SDL_GL_CreateContext(window);
        SDL_GL_MakeCurrent(window, m_context);
        std::string missing;
        m_gl.Load(&missing);
        glGenTextures(1, &m_frame);
        glBindTexture(GL_TEXTURE_2D, m_frame);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        m_gl.GenRenderbuffers(1, &m_depth);
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
        m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        m_gl.GenFramebuffers(1, &m_fbo);
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frame, 0);
        m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);

        std::vector<uint32_t> texels(64 * 64);
        for (uint32_t y = 0; y < 64; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                texels[y * 64 + x] = TexelAt(x, y);
            }
        }
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

        // The glow's two textures, each a target of its own.
        glGenTextures(2, m_glow);
        m_gl.GenFramebuffers(2, m_glowFbo);
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, m_glow[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kGlowSize, kGlowSize, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_glowFbo[i]);
            m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                      m_glow[i], 0);
        }
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        m_samples = CGlowFilter::Samples(kGlowTaps);
        for (CGlowFilter::Sample& sample : m_samples) {
            sample.u /= static_cast<float>(kGlowSize);
            sample.v /= static_cast<float>(kGlowSize);
        }
        SceneState();
        SDL_GL_SetSwapInterval(0);
    }
    ~DirectPath() {
        SDL_GL_MakeCurrent(m_window, m_context);
        glDeleteTextures(1, &m_texture);
        glDeleteTextures(1, &m_frame);
        glDeleteTextures(2, m_glow);
        m_gl.DeleteFramebuffers(1, &m_fbo);
        m_gl.DeleteFramebuffers(2, m_glowFbo);
        m_gl.DeleteRenderbuffers(1, &m_depth);
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }

    void MakeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

    double Frame() {
        const auto start = Clock::now();
        DrawScene();
        glFinish();
        return Since(start);
    }

    // The glow's passes over a frame of the quads, timed as the engine's are.
    double GlowFrame() {
        SceneState();
        DrawScene();
        glFinish();
        const auto start = Clock::now();
        // The copy: the frame filtered down into the first texture.
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_glowFbo[0]);
        m_gl.BlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kGlowSize, kGlowSize,
                             GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The blur: both units read the copy at two of the samples' offsets; the second
        // sample's weight rides in the colour's alpha, and the units add
        // unit 0 + its alpha x unit 1.
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_glowFbo[1]);
        glViewport(0, 0, kGlowSize, kGlowSize);
        Ortho(kGlowSize, kGlowSize);
        for (int unit = 0; unit < 2; ++unit) {
            m_gl.ActiveTexture(GL_TEXTURE0 + unit);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, m_glow[0]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            if (unit == 0) {
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
            } else if (m_gl.modulateAdd) {
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE_ADD_ATI);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
                glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS);
                glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_TEXTURE);
                glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
            } else {
                // Without the combiner the device adds, and so does this path.
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
            }
        }
        const auto* base = reinterpret_cast<const uint8_t*>(m_glowQuad);
        glVertexPointer(3, GL_FLOAT, sizeof(GlowVertex), base);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(GlowVertex), base + 16);
        m_gl.ClientActiveTexture(GL_TEXTURE0);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GlowVertex), base + 20);
        m_gl.ClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GlowVertex), base + 28);
        glBlendFunc(GL_ONE, GL_ONE);
        const float size = static_cast<float>(kGlowSize);
        for (size_t i = 0; i < m_samples.size(); i += 2) {
            // The first quad covers the target: written as it is, without a clear.
            if (i == 0) {
                glDisable(GL_BLEND);
            }
            const CGlowFilter::Sample& a = m_samples[i];
            const uint32_t w0 = a.weight;
            if (i + 1 < m_samples.size()) {
                const CGlowFilter::Sample& b = m_samples[i + 1];
                GlowQuad(size, size, (uint32_t{b.weight} << 24) | (w0 << 16) | (w0 << 8) | w0,
                         a.u, a.v, b.u, b.v);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            } else {
                m_gl.ActiveTexture(GL_TEXTURE1);
                glDisable(GL_TEXTURE_2D);
                GlowQuad(size, size, (w0 << 16) | (w0 << 8) | w0, a.u, a.v, 0, 0);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                glEnable(GL_TEXTURE_2D);
            }
            if (i == 0) {
                glEnable(GL_BLEND);
            }
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        m_gl.ClientActiveTexture(GL_TEXTURE0);
        m_gl.ActiveTexture(GL_TEXTURE1);
        glDisable(GL_TEXTURE_2D);
        // The blend back: the blurred texture over the frame in a grey, half-transparent
        // colour.
        m_gl.ActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_glow[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, kWidth, kHeight);
        Ortho(kWidth, kHeight);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const float w = static_cast<float>(kWidth), h = static_cast<float>(kHeight);
        const uint32_t grey = CGlowFilter::kBlendColour;
        const ScreenVertex screen[4] = {{-0.5f, -0.5f, 0, 1, grey, 0, 0},
                                        {w - 0.5f, -0.5f, 0, 1, grey, 1, 0},
                                        {-0.5f, h - 0.5f, 0, 1, grey, 0, 1},
                                        {w - 0.5f, h - 0.5f, 0, 1, grey, 1, 1}};
        base = reinterpret_cast<const uint8_t*>(screen);
        glVertexPointer(3, GL_FLOAT, sizeof(ScreenVertex), base);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(ScreenVertex), base + 16);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ScreenVertex), base + 20);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
        const double ms = Since(start);
        ++glowFrames;
        return ms;
    }

    // The quads' states: one texture modulated by the vertex colour, alpha blending.
    void SceneState() {
        m_gl.ActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
        glViewport(0, 0, kWidth, kHeight);
        Ortho(kWidth, kHeight);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    // The frame of the previous turn to the window, then the quads into the frame.
    void DrawScene() {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        m_gl.BlitFramebuffer(0, 0, kWidth, kHeight, 0, h, kWidth, h - kHeight, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        SDL_GL_SwapWindow(m_window);
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int first = 0; first < kQuads; first += kQuadsPerBatch) {
            const int count = std::min(kQuadsPerBatch, kQuads - first);
            for (int i = 0; i < count; ++i) {
                WriteQuad(m_scene[first + i], m_vertices.data() + 6 * i);
            }
            const auto* base = reinterpret_cast<const uint8_t*>(m_vertices.data());
            glVertexPointer(3, GL_FLOAT, sizeof(ScreenVertex), base);
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(ScreenVertex), base + 16);
            glTexCoordPointer(2, GL_FLOAT, sizeof(ScreenVertex), base + 20);
            glDrawArrays(GL_TRIANGLES, 0, 6 * count);
            quads += static_cast<size_t>(count);
        }
    }
    // The pixels the last frame lit, read from the path's own frame.
    size_t Lit() {
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        return clientbench::LitPixels();
    }

    size_t quads = 0;      // drawn over all frames
    size_t glowFrames = 0; // frames with the glow

private:
    // Pixel coordinates of a target with pixel centres on whole numbers, as the device's.
    static void Ortho(int width, int height) {
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        glMatrixMode(GL_PROJECTION);
        const GLfloat ortho[16] = {2.0f / w, 0, 0, 0, 0,  2.0f / h, 0, 0,
                                   0,        0, 2, 0, 1.0f / w - 1, 1.0f / h - 1, -1, 1};
        glLoadMatrixf(ortho);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // The blur's quad over a w x h target, each unit's reads offset.
    void GlowQuad(float w, float h, uint32_t colour, float du0, float dv0, float du1, float dv1) {
        m_glowQuad[0] = {-0.5f, -0.5f, 0, 1, colour, du0, dv0, du1, dv1};
        m_glowQuad[1] = {w - 0.5f, -0.5f, 0, 1, colour, 1 + du0, dv0, 1 + du1, dv1};
        m_glowQuad[2] = {-0.5f, h - 0.5f, 0, 1, colour, du0, 1 + dv0, du1, 1 + dv1};
        m_glowQuad[3] = {w - 0.5f, h - 0.5f, 0, 1, colour, 1 + du0, 1 + dv0, 1 + du1, 1 + dv1};
    }

    struct GlowVertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u0, v0, u1, v1;
    };

    SDL_Window* m_window;
    const std::vector<QuadSpec>& m_scene;
    std::vector<ScreenVertex> m_vertices;
    SDL_GLContext m_context = nullptr;
    gfx::GlApi m_gl;
    GLuint m_fbo = 0, m_frame = 0, m_depth = 0, m_texture = 0;
    GLuint m_glow[2] = {}, m_glowFbo[2] = {};
    std::vector<CGlowFilter::Sample> m_samples; // offsets in texture coordinates
    GlowVertex m_glowQuad[4] = {};
};

int Run() {
    plat::UseSdlWindowBackend();
    CWindowWnd window;
    window.Initialize();
    CRenderSysD3D render;
    render.Initialize();
    if (gfx::RecordOf(render.GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-render: no OpenGL device (is there a display?)\n");
        return 1;
    }
    const std::vector<QuadSpec> scene = MakeScene();
    std::vector<double> engine, direct, glowEngine, glowDirect;
    size_t engineQuads = 0, directQuads = 0, engineLit = 0, directLit = 0;
    size_t engineGlows = 0, directGlows = 0;
    bool glowReady = false;
    {
        EnginePath ours(scene);
        DirectPath plain(plat::SdlWindowOf(window.GetHandle()), scene);
        for (int i = 0; i < kWarmUp; ++i) {
            plain.Frame();
        }
        for (int i = 0; i < kWarmUp; ++i) {
            ours.Frame(); // the device makes its own context current again
        }
        ours.quads = plain.quads = 0; // the measured frames' alone
        // Turns, so that drift of the machine falls on both alike.
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kFramesPerRound; ++i) {
                engine.push_back(ours.Frame());
            }
            plain.MakeCurrent();
            for (int i = 0; i < kFramesPerRound; ++i) {
                direct.push_back(plain.Frame());
            }
        }
        engineQuads = ours.quads;
        directQuads = plain.quads;
        directLit = plain.Lit();
        ours.Frame(); // back on the device's context before the path goes
        engineLit = ours.Lit();

        // The glow: the client's filter over the device's frame, its passes straight.
        CGlowFilter glow(kGlowSize, kGlowTaps, 0);
        glow.active = true;
        glowReady = glow.Ready() && glow.Taps() == kGlowTaps && glow.Stages() == 2;
        for (int i = 0; glowReady && i < kWarmUp; ++i) {
            ours.GlowFrame(glow);
        }
        plain.MakeCurrent();
        for (int i = 0; glowReady && i < kWarmUp; ++i) {
            plain.GlowFrame();
        }
        ours.glowFrames = plain.glowFrames = 0;
        for (int round = 0; glowReady && round < kRounds; ++round) {
            for (int i = 0; i < kFramesPerRound; ++i) {
                glowEngine.push_back(ours.GlowFrame(glow));
            }
            plain.MakeCurrent();
            for (int i = 0; i < kFramesPerRound; ++i) {
                glowDirect.push_back(plain.GlowFrame());
            }
        }
        engineGlows = ours.glowFrames;
        directGlows = plain.glowFrames;
        ours.Frame(); // back on the device's context before the filter and the path go
    }
    render.Shutdown();
    const double a = Median(engine), b = Median(direct);
    std::printf("scene: %d textured blended quads in batches of %d, %dx%d frame, glFinish each\n",
                kQuads, kQuadsPerBatch, kWidth, kHeight);
    std::printf("render system + device: median %.3f ms over %zu frames, %zu quads drawn, %zu "
                "pixels lit\n",
                a, engine.size(), engineQuads, engineLit);
    std::printf("plain OpenGL:           median %.3f ms over %zu frames, %zu quads drawn, %zu "
                "pixels lit\n",
                b, direct.size(), directQuads, directLit);
    std::printf("RESULT cost_ratio=%.3f engine_ms=%.3f direct_ms=%.3f engine_quads=%zu "
                "direct_quads=%zu engine_lit=%zu direct_lit=%zu\n",
                b > 0 ? a / b : 0.0, a, b, engineQuads, directQuads, engineLit, directLit);
    const double g = Median(glowEngine), d = Median(glowDirect);
    std::printf("glow filter, %d-texel textures, %d taps: median %.3f ms over %zu frames\n",
                kGlowSize, kGlowTaps, g, engineGlows);
    std::printf("the same passes in plain OpenGL:          median %.3f ms over %zu frames\n", d,
                directGlows);
    std::printf("RESULT glow_ratio=%.3f glow_engine_ms=%.3f glow_direct_ms=%.3f "
                "glow_engine_frames=%zu glow_direct_frames=%zu\n",
                d > 0 ? g / d : 0.0, g, d, engineGlows, directGlows);
    if (engineQuads == 0 || directQuads == 0 || engineLit == 0 || directLit == 0) {
        std::fprintf(stderr, "bench-render: a path did no work\n");
        return 1;
    }
    if (!glowReady || engineGlows == 0 || directGlows == 0) {
        std::fprintf(stderr, "bench-render: the glow filter did not blur in two stages\n");
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    return Run();
}
