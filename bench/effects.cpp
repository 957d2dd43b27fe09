// bench-effects: the cost of the effect system against drawing the same particles in plain
// OpenGL. The effect: the sample pack's snow (about 2,000 alpha-blended billboards) at
// steady state under the default camera, the frame clock advancing 16 ms a frame (one
// simulation step). Ours runs the manager's update and pass 0 through the render system
// and our device, simulation included. Straight draws the quads captured from the same
// frames beforehand (world matrix, colours, texture, blend mode of every particle drawn)
// with plain GL: one fan per particle, changing texture and blending where ours would. Both
// draw into an offscreen 800x600 frame, copy it to the window the same way and wait for the
// GPU every frame. Run under a display (xvfb-run) from the build's folder or below it.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/FakeServices.h"

namespace {

constexpr int kSnow = 15;
constexpr int kWarmUpSteps = 450; // past one flake's life of 398 steps: steady
constexpr int kFrames = 240;      // captured and replayed
constexpr int kRounds = 3;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kFrameMs = 16;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One particle as ours draws it.
struct DrawnQuad {
    D3DXMATRIX world;
    uint32_t diffuse;
    uint32_t specular; // added with lighting off, as ours draws it
    uint32_t texture;  // engine handle
    int32_t blend;
};
using CapturedFrame = std::vector<DrawnQuad>;

std::string SampleArchive() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "sample" / "Datas.sai")) {
            return (dir / "sample" / "Datas").string();
        }
    }
    return {};
}

// The manager with snow started and run to steady state; the same sequence every time.
std::unique_ptr<CEft3DMgr> StartSnow(test::FakeLocalTime* clock, CEft3DHandle* handle) {
    GameRandom() = NewGameRandom();
    std::srand(1);
    clock->time = 1000;
    auto mgr = std::make_unique<CEft3DMgr>();
    mgr->Load();
    handle->Start(kSnow, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    for (int i = 0; i < kWarmUpSteps; ++i) {
        mgr->Step();
    }
    return mgr;
}

bool Drawn(const EftEmitter* p) {
    return p->treeDelay <= 0 && p->randomDelay <= 0 && p->life != 0 && p->started &&
           (p->flags & EFT_HIDDEN) == 0 && p->HasQuad() && (p->flags & EFT_MODEL) == 0 &&
           (p->flags & EFT_RING) == 0;
}

CapturedFrame Capture(CEft3DMgr* mgr) {
    CapturedFrame frame;
    for (const EftEmitter* p = mgr->FirstParticle(); p != nullptr; p = mgr->NextParticle(p)) {
        if (Drawn(p)) {
            const uint32_t texture =
                p->frameCount > 0 ? mgr->TextureHandle(p->frameTexture[p->currentFrame]) : 0;
            frame.push_back(DrawnQuad{EftQuadWorld(p, mgr->Instance(p->instance)), p->diffuse,
                                      p->specular, texture, p->blend});
        }
    }
    return frame;
}

// Where a frame's time goes, for reading the result: presenting the last frame, handing
// this one's drawing to GL (ours: drawing and ending the scene), waiting for GL to finish.
struct Phases {
    std::vector<double> present, draw, finish;

    void Print(const char* who) const {
        std::printf("  %s: present %.3f, draw %.3f, finish %.3f ms (medians)\n", who,
                    Median(present), Median(draw), Median(finish));
    }
};

// Pixels of the frame just drawn (the bound framebuffer) that are not black: both paths
// must show the snow, not merely go through the motions.
size_t LitPixels() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
    }
    return lit;
}

// Ours: the frame clock, the manager's update and pass 0 through the render system.
double OursFrame(CEft3DMgr* mgr, test::FakeLocalTime* clock, std::vector<double>* updates,
                 Phases* phases) {
    const auto start = Clock::now();
    CRenderSysD3D* render = g_pRenderSysD3D;
    render->SwapBuffers();
    phases->present.push_back(Since(start));
    render->BeginScene();
    render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    g_pCameraMgr->ApplyViewProjection();
    clock->time += kFrameMs;
    const auto update = Clock::now();
    mgr->Update();
    updates->push_back(Since(update));
    const auto draw = Clock::now();
    mgr->Render(0);
    render->EndScene();
    phases->draw.push_back(Since(draw));
    const auto finish = Clock::now();
    glFinish();
    phases->finish.push_back(Since(finish));
    return Since(start);
}

// A texture's levels as ours holds them (32-bit texels), for the straight path to upload.
struct TexelLevel {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> texels; // 0xAARRGGBB, rows packed
};
using TexelLevels = std::vector<TexelLevel>;

// Every level of an engine texture in a 32-bit format; none when it has another format.
TexelLevels ReadTexels(uint32_t handle) {
    TexelLevels levels;
    IDirect3DTexture9* t = g_pTextureMgr ? g_pTextureMgr->GetTexture(handle) : nullptr;
    if (t == nullptr) {
        return levels;
    }
    for (uint32_t level = 0; level < t->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        if (t->GetLevelDesc(level, &desc) != D3D_OK ||
            (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) ||
            t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
            return {};
        }
        TexelLevel out{desc.Width, desc.Height, {}};
        out.texels.resize(static_cast<size_t>(desc.Width) * desc.Height);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            const auto* row = static_cast<const uint8_t*>(locked.pBits) +
                              static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch);
            std::memcpy(out.texels.data() + static_cast<size_t>(y) * desc.Width, row,
                        static_cast<size_t>(desc.Width) * 4);
            if (desc.Format == D3DFMT_X8R8G8B8) {
                for (uint32_t x = 0; x < desc.Width; ++x) {
                    out.texels[static_cast<size_t>(y) * desc.Width + x] |= 0xFF000000u;
                }
            }
        }
        t->UnlockRect(level);
        levels.push_back(std::move(out));
    }
    return levels;
}

struct GlVertex {
    float x, y, z;
    uint32_t colour;
    uint32_t specular;
    float u, v;
};

// 0xAARRGGBB as the bytes R, G, B, A.
uint32_t Rgba(uint32_t c) {
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

// Straight: the captured quads in plain OpenGL, in a context of its own.
class StraightPath {
public:
    StraightPath(SDL_Window* window, const std::map<uint32_t, TexelLevels>& textures)
        : m_window(window) {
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

        // The effect's own textures with every level, filtered as the engine sets its
        // sampler (linear, nearest level).
        for (const auto& [handle, levels] : textures) {
            if (levels.empty()) {
                continue;
            }
            GLuint t = 0;
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            for (size_t level = 0; level < levels.size(); ++level) {
                const TexelLevel& l = levels[level];
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8,
                             static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), 0,
                             GL_BGRA, GL_UNSIGNED_BYTE, l.texels.data());
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                            static_cast<GLint>(levels.size() - 1));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            levels.size() > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_textures[handle] = t;
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
        glViewport(0, 0, kWidth, kHeight);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glEnable(GL_COLOR_SUM);
        SDL_GL_SetSwapInterval(0);
    }
    ~StraightPath() {
        SDL_GL_MakeCurrent(m_window, m_context);
        for (const auto& [handle, t] : m_textures) {
            glDeleteTextures(1, &t);
        }
        glDeleteTextures(1, &m_frame);
        m_gl.DeleteFramebuffers(1, &m_fbo);
        m_gl.DeleteRenderbuffers(1, &m_depth);
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }

    void MakeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

    double Frame(const CapturedFrame& quads, const D3DXMATRIX& view, const D3DXMATRIX& projection,
                 Phases* phases) {
        const auto start = Clock::now();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        m_gl.BlitFramebuffer(0, 0, kWidth, kHeight, 0, h, kWidth, h - kHeight, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        SDL_GL_SwapWindow(m_window);
        phases->present.push_back(Since(start));
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        // Clearing honours the depth mask: without this the depth buffer is never cleared
        // and every particle fails the depth test.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        const auto draw = Clock::now();
        // Depth from 0..1 to -1..1: z' = 2z - w.
        const D3DXMATRIX depth(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);
        const D3DXMATRIX glProjection = projection * depth;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&glProjection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        uint32_t texture = 0xFFFFFFFF;
        int32_t blend = -1;
        for (const DrawnQuad& q : quads) {
            if (q.texture != texture) {
                texture = q.texture;
                const auto it = m_textures.find(texture);
                if (it != m_textures.end()) {
                    glEnable(GL_TEXTURE_2D);
                    glBindTexture(GL_TEXTURE_2D, it->second);
                } else {
                    glDisable(GL_TEXTURE_2D);
                }
            }
            if (q.blend != blend) {
                blend = q.blend;
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, blend == 1 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
            }
            const D3DXMATRIX modelView = q.world * view;
            glLoadMatrixf(&modelView.m[0][0]);
            const uint32_t c = Rgba(q.diffuse), sp = Rgba(q.specular);
            const GlVertex v[4] = {{-0.5f, -0.5f, 0, c, sp, 0, 1},
                                   {0.5f, -0.5f, 0, c, sp, 1, 1},
                                   {0.5f, 0.5f, 0, c, sp, 1, 0},
                                   {-0.5f, 0.5f, 0, c, sp, 0, 0}};
            const auto* base = reinterpret_cast<const uint8_t*>(v);
            glVertexPointer(3, GL_FLOAT, sizeof(GlVertex), base);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), base + 12);
            m_gl.SecondaryColorPointer(3, GL_UNSIGNED_BYTE, sizeof(GlVertex), base + 16);
            glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), base + 20);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        phases->draw.push_back(Since(draw));
        const auto finish = Clock::now();
        glFinish();
        phases->finish.push_back(Since(finish));
        return Since(start);
    }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    gfx::GlApi m_gl;
    GLuint m_fbo = 0, m_frame = 0, m_depth = 0;
    std::map<uint32_t, GLuint> m_textures;
};

int Run() {
    const std::string archive = SampleArchive();
    if (archive.empty()) {
        std::fprintf(stderr, "bench-effects: no sample pack (build the sample target first)\n");
        return 1;
    }
    plat::UseSdlWindowBackend();
    CWindowWnd window;
    window.Initialize();
    CRenderSysD3D render;
    render.Initialize();
    if (gfx::RecordOf(render.GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-effects: no OpenGL device (is there a display?)\n");
        return 1;
    }
    auto* clock = new test::FakeLocalTime;
    CKernel kernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
    CResourceMgr cache;
    CCameraMgr cameras;
    cameras.Update();
    CArcFile::StartArc(archive.c_str());

    // The frames as ours will draw them.
    std::vector<CapturedFrame> frames;
    std::map<uint32_t, TexelLevels> textures;
    size_t particles = 0;
    {
        CEft3DHandle handle;
        std::unique_ptr<CEft3DMgr> mgr = StartSnow(clock, &handle);
        particles = static_cast<size_t>(mgr->ActiveCount());
        for (int i = 0; i < kFrames; ++i) {
            clock->time += kFrameMs;
            mgr->Update();
            frames.push_back(Capture(mgr.get()));
            for (const DrawnQuad& q : frames.back()) {
                if (textures.find(q.texture) == textures.end()) {
                    textures[q.texture] = ReadTexels(q.texture);
                }
            }
        }
        handle.Stop();
    }
    size_t draws = 0;
    for (const CapturedFrame& f : frames) {
        draws += f.size();
    }

    std::vector<double> ours, straight, updates;
    size_t oursLit = 0, straightLit = 0;
    Phases oursPhases, straightPhases;
    {
        StraightPath plain(plat::SdlWindowOf(window.GetHandle()), textures);
        const D3DXMATRIX view = cameras.GetViewMatrix();
        const D3DXMATRIX projection = cameras.GetProjectionMatrix();
        for (int round = 0; round < kRounds; ++round) {
            // Ours replays the captured frames from the same start.
            CEft3DHandle handle;
            std::unique_ptr<CEft3DMgr> mgr = StartSnow(clock, &handle);
            render.SwapBuffers(); // back on the device's context
            for (int i = 0; i < kFrames; ++i) {
                ours.push_back(OursFrame(mgr.get(), clock, &updates, &oursPhases));
            }
            oursLit = LitPixels();
            handle.Stop();
            mgr.reset();
            plain.MakeCurrent();
            for (int i = 0; i < kFrames; ++i) {
                straight.push_back(
                    plain.Frame(frames[static_cast<size_t>(i)], view, projection, &straightPhases));
            }
            straightLit = LitPixels();
        }
        render.SwapBuffers();
    }
    CArcFile::EndArc();
    ClearCurrentArc();
    render.Shutdown();
    const double a = Median(ours), b = Median(straight);
    std::printf("effect: snow.eft, %zu live particles, %zu drawn a frame on average, %dx%d\n",
                particles, draws / frames.size(), kWidth, kHeight);
    std::printf("ours (update + pass 0):  median %.3f ms over %zu frames\n", a, ours.size());
    std::printf("  of which the simulation step: median %.3f ms\n", Median(updates));
    std::printf("straight (plain OpenGL): median %.3f ms over %zu frames\n", b, straight.size());
    std::printf("  pixels lit in the last frame: ours %zu, straight %zu\n", oursLit, straightLit);
    oursPhases.Print("ours");
    straightPhases.Print("straight");
    if (oursLit == 0 || straightLit == 0) {
        std::fprintf(stderr, "bench-effects: a path drew nothing; the comparison means nothing\n");
        return 1;
    }
    std::printf("RESULT particles=%zu draws=%zu ours_ms=%.3f straight_ms=%.3f cost_ratio=%.3f\n",
                particles, draws / frames.size(), a, b, a / b);
    return 0;
}

} // namespace

int main() {
    return Run();
}
