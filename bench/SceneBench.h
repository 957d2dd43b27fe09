// The six-dancer scene and its two ways of drawing, shared by the benchmarks that draw the
// stage. Ours runs the client's scene steps (clock, camera, scene update and animation,
// render queue, meshes, the device with its skinning); plain draws the same data in plain
// OpenGL 2.1 (static data in buffer objects, a matrix-palette loop skinning each frame,
// palettes and camera matrices recorded from our run). Both draw into 800x600 and wait
// for the GPU each frame.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/Utilix.h"
#include "platform/d3dx/D3dxImage.h"
#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/GlApi.h"
#include "platform/gfx/Skinning.h"
#include "platform/gfx/VertexLayout.h"
#include "system/AnimPlayer.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/MotionLibrary.h"
#include "system/MshFile.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"

namespace scenebench {

// DancerX spreads exactly this many figures evenly about the middle, from -25 to 25, so a
// different count also needs a different start or step there.
constexpr int kDancers = 6;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kFrameMs = 1000.0 / 60.0;

using Clock = std::chrono::steady_clock;

// The steady clock cannot be set back, so the difference is never negative; the result is in
// milliseconds with the fraction kept.
inline double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values: 1, 2, 3, 4 gives index 2, which is 3. An empty list gives 0.
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The frame clock advancing 16.667 ms a frame (whole milliseconds, the remainder carried).
class SteppedClock : public ILocalTime {
public:
    uint32_t GetTime() override { return m_time; }
    uint32_t GetElapsed() override { return m_elapsed; }
    bool IsTimeUp(uint32_t* stamp, uint32_t period, int renew) override {
        // Unsigned subtraction stays right when the millisecond count wraps past its 32-bit end. A
        // period that has just been reached counts as up: stamp 1000, period 16, time 1016 gives
        // true.
        if (m_time - *stamp < period) {
            return false;
        }
        // Without renew the stamp stays as it was, so the same question keeps answering true on
        // later calls.
        if (renew) {
            *stamp = m_time;
        }
        return true;
    }
    void Update() override {
        // The sum is kept in m_exact and is cut to whole milliseconds only for reading, so the
        // fractions are not lost. From 1000 the first update gives 1016.67, read as 1016 with 16
        // elapsed; the second gives 1033.33, read as 1033 with 17 elapsed.
        m_exact += kFrameMs;
        const uint32_t now = static_cast<uint32_t>(m_exact);
        m_elapsed = now - m_time;
        m_time = now;
    }
    void SetTime(uint32_t t) override { m_time = t; }
    void SetElapsed(uint32_t e) override { m_elapsed = e; }
    // Where the clock stands, so that two paths taking turns each keep a time of their own.
    double Exact() const { return m_exact; }
    // Sets the exact and the whole time together, so the next Update measures one frame step and
    // not the gap between two paths. m_elapsed keeps its old value until then.
    void Resume(double exact) {
        m_exact = exact;
        m_time = static_cast<uint32_t>(exact);
    }

private:
    double m_exact = 1000.0;
    uint32_t m_time = 1000;
    uint32_t m_elapsed = 0;
};

// The whole file of an archive entry.
inline std::vector<uint8_t> ReadEntry(const char* path) {
    CArcEntryFile file;
    std::vector<uint8_t> bytes;
    if (file.Open(path)) {
        // The first resize makes room for the whole entry, the second cuts the vector to the bytes
        // Read reports. An entry that does not open gives an empty vector, which callers have to
        // expect.
        bytes.resize(file.GetSize());
        bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
        file.Close();
    }
    return bytes;
}

// The dancers' clips: one each from a library category of twelve.
constexpr uint32_t kDanceCategory = 33;
// The stage's camera list (row 0 of the scene table): paths around the stage in turn.
constexpr uint32_t kCameraRow = 0;

// What plain needs of one frame of ours.
struct RecordedFrame {
    // Copied from the camera manager once the frame is drawn, so plain looks at the same picture
    // from the same place.
    D3DXMATRIX view, projection;
    // Per dancer, per skinned mesh, per subset: the palette.
    std::vector<std::vector<std::vector<std::vector<D3DXMATRIXA16>>>> palettes;
};

// The client's scene: a stage, six dancers each on its own skeleton with its own clip from
// the motion library, one light node, the camera manager playing the stage's camera list,
// the render queue.
class OurScene {
public:
    // The sample archive must be open.
    bool Load() {
        // Has to come first: Place takes its models from the cache and hangs its nodes under the
        // queue, and LoadBase makes both.
        if (!LoadBase()) {
            return false;
        }
        stage = Place("Scene\\scn0000\\scene.msh", "Scene\\scn0000\\scene.hrc");
        if (stage == nullptr) {
            return false;
        }
        for (int i = 0; i < kDancers; ++i) {
            // Even dancers are male and odd ones female. The same flag picks the skeleton and the
            // clip, so a clip is always asked for with the sex of the skeleton it will move.
            const bool male = i % 2 == 0;
            CModelNode* d =
                Place("Avatar\\dancer.msh", male ? "Avatar\\male.hrc" : "Avatar\\female.hrc");
            // The dancer's number is also the clip's number, so the six use clips 0 to 5 and each
            // moves differently.
            CMotion* clip = m_library->GetMotion(kDanceCategory, static_cast<uint32_t>(i), male);
            if (d == nullptr || clip == nullptr) {
                std::fprintf(stderr, "bench: no dancer or no clip %d of category %u\n", i,
                             kDanceCategory);
                return false;
            }
            d->SetPositionXYZ(DancerX(i), 0, DancerZ(i));
            d->PlayMotion(clip, 1, false, 0, 0);
            dancers.push_back(d);
        }
        return true;
    }

    // Where dancer i stands.
    static float DancerX(int i) { return -25.0f + 10.0f * static_cast<float>(i); }
    // Odd dancers stand 4 units further along z than even ones, which makes two staggered rows:
    // dancer 0 is at (-25, 5), dancer 1 at (-15, 9), dancer 2 at (-5, 5).
    static float DancerZ(int i) { return 5.0f + 4.0f * static_cast<float>(i % 2); }

    // Everything but the stage and the dancers: the clock, the kernel, the caches, the
    // motion library, the cameras, the render queue with its light.
    bool LoadBase() {
        // The kernel gets the clock on the next line. The raw pointer is kept so that Frame can
        // advance it and FrameClock can hand it out.
        m_clock = new SteppedClock;
        m_kernel = std::make_unique<CKernel>(nullptr, m_clock, nullptr);
        m_cache = std::make_unique<CResourceMgr>();
        m_library = std::make_unique<CMotionLibrary>();
        m_library->Load();
        m_cameras = std::make_unique<CCameraMgr>();
        m_cameras->LoadSceneCameras(kCameraRow);
        // An empty camera list is treated as a failed load, as there would be no path to start or
        // to draw from.
        if (m_cameras->GetMainCount() == 0) {
            std::fprintf(stderr, "bench: no camera list for the stage\n");
            return false;
        }
        m_cameras->StartMainList();
        // Place reads from whichever archive is current, so this selection has to stand before the
        // first model is asked for.
        SetCurrentArc("Datas.bin");
        m_queue = std::make_unique<CRenderQueue>();
        m_queue->ReserveBuckets();
        auto* light = new CLightNode;
        // This is the way the light travels. PlainScene::SetUpFrame holds the same vector negated,
        // so a change here needs the same change there or the two pictures differ.
        light->direction = D3DXVECTOR3(0.4f, -0.8f, 0.45f);
        light->diffuse = D3DCOLORVALUE{1, 1, 1, 1};
        m_queue->GetRoot()->AddChild(light);
        return true;
    }
    // Takes things down in the reverse of the order LoadBase made them: the queue with its nodes
    // goes before the cache the models came from, and the kernel goes last. The library is tested
    // because LoadBase may never have run.
    ~OurScene() {
        m_queue.reset();
        m_cameras.reset();
        if (m_library) {
            m_library->Unload();
        }
        m_library.reset();
        m_cache.reset();
        m_kernel.reset();
    }

    // One frame of the client's scene steps; the time to the GPU's end. step runs after the
    // clock, before the cameras (what a state does with its figures each frame); draw after
    // the render queue, inside the scene.
    double Frame(RecordedFrame* record = nullptr, const std::function<void()>& step = {},
                 const std::function<void()>& draw = {}) {
        const auto start = Clock::now();
        CRenderSysD3D* render = g_pRenderSysD3D;
        // The clock moves before anything reads it, so the step, the cameras and the animation of
        // this frame work with one and the same time.
        m_clock->Update();
        if (step) {
            step();
        }
        m_cameras->Update();
        m_queue->UpdateTransforms();
        // The swap stands at the start of the frame, ahead of the new drawing, so it belongs to
        // the picture of the frame before. PlainScene::Frame swaps at the same point, which keeps
        // the two timings alike.
        render->SwapBuffers();
        render->BeginScene();
        // The colour 0x203040 and the ambient 0x50 below are repeated in PlainScene; they have to
        // agree for both to draw the same picture.
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
        m_cameras->ApplyViewProjection();
        render->EnableLighting();
        render->SetAmbient(0x50, 0x50, 0x50);
        m_queue->Render();
        if (draw) {
            draw();
        }
        render->EndScene();
        // Waits until the GPU has carried out the commands. Without it the time would end when the
        // work was merely queued.
        glFinish();
        // The time is taken before the recording below, so asking for a record does not add to the
        // result.
        const double ms = Since(start);
        if (record != nullptr) {
            record->view = m_cameras->GetViewMatrix();
            record->projection = m_cameras->GetProjectionMatrix();
            // Replaces whatever an earlier frame left, so one RecordedFrame can be used again and
            // again.
            record->palettes.assign(dancers.size(), {});
            for (size_t d = 0; d < dancers.size(); ++d) {
                CModel* model = dancers[d]->GetInstance()->GetModel();
                const CSkeleton* skeleton = dancers[d]->GetInstance()->GetSkeleton();
                for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
                    // The cast is unchecked: a dancer's model must consist of skinned meshes. The
                    // stage is not in this loop.
                    auto* mesh = static_cast<CSkinnedMesh*>(model->GetMesh(m));
                    std::vector<std::vector<D3DXMATRIXA16>> subsets(mesh->GetSubsetCount());
                    for (uint32_t s = 0; s < mesh->GetSubsetCount(); ++s) {
                        // Builds the palette again from the skeleton as this frame left it. The
                        // result is stored at palettes[dancer][mesh][subset], the order in which
                        // PlainScene reads it back.
                        mesh->PaletteMatrices(skeleton, s, &subsets[s]);
                    }
                    record->palettes[d].push_back(std::move(subsets));
                }
            }
        }
        return ms;
    }

    // Triangles and draws of the last frame.
    void Counts(uint32_t* triangles, uint32_t* draws) const {
        *triangles = 0;
        *draws = 0;
        for (const CModelNode* node : dancers) {
            CModel* model = node->GetInstance()->GetModel();
            for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
                for (uint32_t s = 0; s < model->GetMesh(m)->GetSubsetCount(); ++s) {
                    *triangles += model->GetMesh(m)->GetSubset(s).triangleCount;
                    *draws += 1;
                }
            }
        }
        // The stage must have been placed, so this is for use after a successful Load; LoadBase
        // alone leaves the pointer null.
        CModel* model = stage->GetInstance()->GetModel();
        for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
            for (uint32_t s = 0; s < model->GetMesh(m)->GetSubsetCount(); ++s) {
                // A stage subset without triangles is not counted as a draw, while every dancer
                // subset above counts as one. Stage subsets of 10, 0 and 5 triangles add 15
                // triangles and 2 draws.
                const uint32_t t = model->GetMesh(m)->GetSubset(s).triangleCount;
                *triangles += t;
                *draws += t > 0 ? 1 : 0;
            }
        }
    }

    CRenderQueue* Queue() const { return m_queue.get(); }
    CResourceMgr* Cache() const { return m_cache.get(); }
    CMotionLibrary* Library() const { return m_library.get(); }
    SteppedClock* FrameClock() const { return m_clock; }

    CModelNode* stage = nullptr;
    std::vector<CModelNode*> dancers;

    // A model on a skeleton, both from the current archive, under the queue's root.
    CModelNode* Place(const char* model, const char* skeleton) {
        CModel* m = m_cache->GetModel(model);
        CSkeleton* s = m_cache->GetSkeleton(skeleton);
        if (m == nullptr || s == nullptr) {
            std::fprintf(stderr, "bench: cannot load %s or %s\n", model, skeleton);
            return nullptr;
        }
        CModelNode* node = CModelNode::Create(m, s);
        // Gives back the references that GetModel and GetSkeleton handed out. This has to wait
        // until Create has built the node from them.
        m->Release();
        s->Release();
        // Under the root the node is reached by the queue's UpdateTransforms and Render, so a
        // placed model needs no other step to be drawn.
        m_queue->GetRoot()->AddChild(node);
        return node;
    }

private:
    SteppedClock* m_clock = nullptr;
    // The owners are declared in the order they are made, so their default destruction would also
    // run from the queue back to the kernel.
    std::unique_ptr<CKernel> m_kernel;
    std::unique_ptr<CResourceMgr> m_cache;
    std::unique_ptr<CMotionLibrary> m_library;
    std::unique_ptr<CCameraMgr> m_cameras;
    std::unique_ptr<CRenderQueue> m_queue;
};

// The plain matrix-palette loop: position and normal of every vertex of a subset.
inline void PlainSkin(const uint8_t* vertices, uint32_t first, uint32_t count,
                      const std::vector<D3DXMATRIXA16>& palette, float* out) {
    for (uint32_t i = first; i < first + count; ++i) {
        // Assumes one fixed layout of 48 bytes: position at 0, three weights at 12, four bone
        // indexes at 24, normal at 28 and texture coordinates at 40. A mesh with another stride
        // would be read wrongly.
        const uint8_t* v = vertices + static_cast<size_t>(i) * 48;
        float p[3], w[4], n[3];
        uint8_t idx[4];
        std::memcpy(p, v, 12);
        std::memcpy(w, v + 12, 12);
        std::memcpy(idx, v + 24, 4);
        std::memcpy(n, v + 28, 12);
        // The file stores three weights and the fourth is what is left of 1: weights 0.5, 0.3 and
        // 0.1 leave 0.1.
        w[3] = 1.0f - w[0] - w[1] - w[2];
        // Output is placed by the vertex's number in the mesh, not in the subset: vertex 100
        // starts at float 600. Subsets thus fill their own parts of one buffer, and the mesh's
        // indexes fit it unchanged.
        float* o = out + static_cast<size_t>(i) * 6;
        float acc[6] = {};
        for (int k = 0; k < 4; ++k) {
            // An index beyond the palette falls back to matrix 0, so the palette must hold at
            // least one matrix.
            const D3DMATRIX& m = palette[idx[k] < palette.size() ? idx[k] : 0];
            for (int c = 0; c < 3; ++c) {
                // Row vector times matrix, as in Direct3D. The position also takes the translation
                // in row 3; the normal below must not, as it is a direction.
                acc[c] +=
                    w[k] * (p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c]);
                acc[3 + c] += w[k] * (n[0] * m.m[0][c] + n[1] * m.m[1][c] + n[2] * m.m[2][c]);
            }
        }
        std::memcpy(o, acc, sizeof(acc));
    }
}

// Our device's skinning step for the same subset, as a draw runs it.
inline void LayerSkin(const MshMeshRecord& mesh, const MeshSubset& subset,
                      const std::vector<D3DXMATRIXA16>& palette, std::vector<D3DMATRIX>& world,
                      std::vector<float>* out) {
    static gfx::VertexLayout layout;
    gfx::DescribeFvf(mesh.fvf, &layout);
    // Copies no more than both sides hold. Entries of world past the palette's end keep what an
    // earlier call left there.
    for (size_t i = 0; i < palette.size() && i < world.size(); ++i) {
        world[i] = palette[i];
    }
    gfx::SkinInput in;
    in.vertices = mesh.vertexData.data();
    in.stride = mesh.stride;
    in.first = subset.firstVertex;
    in.count = subset.vertexCount;
    in.layout = &layout;
    // The number of weights stored in the vertex, one fewer than the influences because the last
    // follows from the rest: 4 influences give 3. One influence or none gives 0.
    in.blend = mesh.influences > 1 ? mesh.influences - 1 : 0;
    in.indexed = true;
    in.world = world.data();
    gfx::SkinVertices(in, out);
}

// Plain OpenGL 2.1 in a context of its own, drawing what ours drew.
class PlainScene {
public:
    PlainScene(SDL_Window* window) : m_window(window) {
        m_context = SDL_GL_CreateContext(window);
        // The context has to be current before any GL entry point is looked up or any object is
        // made, so this precedes the rest of the constructor.
        SDL_GL_MakeCurrent(window, m_context);
        std::string missing;
        m_gl.Load(&missing);
        m_genBuffers =
            reinterpret_cast<void (*)(GLsizei, GLuint*)>(SDL_GL_GetProcAddress("glGenBuffers"));
        m_bindBuffer =
            reinterpret_cast<void (*)(GLenum, GLuint)>(SDL_GL_GetProcAddress("glBindBuffer"));
        m_bufferData = reinterpret_cast<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>(
            SDL_GL_GetProcAddress("glBufferData"));
        m_deleteBuffers = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(
            SDL_GL_GetProcAddress("glDeleteBuffers"));
        glGenTextures(1, &m_frame);
        glBindTexture(GL_TEXTURE_2D, m_frame);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        // The default minifying filter expects mipmaps. With this filter and a highest level of 0,
        // the single level makes a complete texture that can be attached and drawn into.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        m_gl.GenRenderbuffers(1, &m_depth);
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
        m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        m_gl.GenFramebuffers(1, &m_fbo);
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // Drawing goes into this texture and not the window, so the picture is 800x600 whatever
        // size the window's drawable has.
        m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frame, 0);
        m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        // Turns off waiting for the display's refresh, which would otherwise be measured as part
        // of the frame.
        SDL_GL_SetSwapInterval(0);
    }
    ~PlainScene() {
        // GL deletes objects in the current context, and another may be current by now, so ours is
        // selected first.
        SDL_GL_MakeCurrent(m_window, m_context);
        for (const Mesh& m : m_meshes) {
            m_deleteBuffers(1, &m.vertices);
            m_deleteBuffers(1, &m.indexes);
        }
        m_deleteBuffers(1, &m_stream);
        for (auto& t : m_textures) {
            // The name is 0 for a picture that did not load; GL ignores 0 here, so no test is
            // needed.
            glDeleteTextures(1, &t.second);
        }
        glDeleteTextures(1, &m_frame);
        m_gl.DeleteFramebuffers(1, &m_fbo);
        m_gl.DeleteRenderbuffers(1, &m_depth);
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }

    // Frame does not select the context itself, so call this before it whenever another context
    // has been used in between.
    void MakeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

    // The same files ours loaded, read straight from the archive.
    bool Load(const char* stagePath, const char* dancerPath, const std::string& folder,
              const std::string& stageFolder) {
        MakeCurrent();
        std::vector<uint8_t> bytes = ReadEntry(stagePath);
        ReadMshFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &m_stage);
        bytes = ReadEntry(dancerPath);
        ReadMshFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &m_dancer);
        // The order matters: the stage's meshes go into m_meshes first and the dancers' after
        // them. Frame relies on it when it finds dancer mesh m at m_stage.size() + m.
        for (auto& mesh : m_stage) {
            AddMesh(mesh, stageFolder, true);
        }
        for (auto& mesh : m_dancer) {
            AddMesh(mesh, folder, false);
        }
        m_genBuffers(1, &m_stream);
        // Failure shows as an empty mesh list, for the stage or for the dancer. A missing texture
        // does not make the load fail.
        return !m_stage.empty() && !m_dancer.empty();
    }

    const std::vector<MshMeshRecord>& DancerMeshes() const { return m_dancer; }

    double Frame(const RecordedFrame& f, const std::vector<D3DXMATRIX>& dancerWorlds) {
        const auto start = Clock::now();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Shows the previous frame's picture: only the draw side was bound to the window, so the
        // reading side is still m_fbo. GL counts rows from the bottom, so a drawable 900 high gets
        // it in rows 300 to 900, at the top left.
        m_gl.BlitFramebuffer(0, 0, kWidth, kHeight, 0, h, kWidth, h - kHeight, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        SDL_GL_SwapWindow(m_window);
        // Binds both sides again, which the drawing below and the next frame's blit depend on.
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetUpFrame(f);
        // The stage: static buffers, its own bone at the origin.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        for (size_t m = 0; m < m_stage.size(); ++m) {
            DrawStatic(m_meshes[m], m_stage[m], f.view, identity);
        }
        // The dancers: each subset skinned with its recorded palette, then drawn.
        for (size_t d = 0; d < f.palettes.size(); ++d) {
            for (size_t m = 0; m < m_dancer.size(); ++m) {
                // The dancers share one set of meshes and differ by their palettes alone. The
                // record must come from the same model, as its meshes and subsets are matched by
                // position.
                DrawSkinned(m_meshes[m_stage.size() + m], m_dancer[m], f.palettes[d][m], f.view);
            }
        }
        (void)dancerWorlds;
        glFinish();
        return Since(start);
    }

private:
    struct Mesh {
        GLuint vertices = 0, indexes = 0;
        std::vector<GLuint> textures; // per material
        // Six floats a vertex, position then normal. Sized once in AddMesh and overwritten at each
        // draw, so skinning allocates nothing; empty for the stage.
        std::vector<float> skinned;
    };

    void AddMesh(const MshMeshRecord& r, const std::string& folder, bool isStatic) {
        Mesh mesh;
        m_genBuffers(1, &mesh.vertices);
        m_bindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
        m_bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.vertexData.size()),
                     r.vertexData.data(), GL_STATIC_DRAW);
        m_genBuffers(1, &mesh.indexes);
        m_bindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexes);
        m_bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.indexData.size()),
                     r.indexData.data(), GL_STATIC_DRAW);
        for (const MshMaterialRecord& m : r.materials) {
            // Pushed in the order of the materials, because a subset's material number is used as
            // the index. The names are simply joined, so the folder must end with its separator.
            mesh.textures.push_back(Texture(folder + m.textureName));
        }
        mesh.skinned.resize(isStatic ? 0 : static_cast<size_t>(r.VertexCount()) * 6);
        m_meshes.push_back(std::move(mesh));
    }

    GLuint Texture(const std::string& path) {
        // Meshes that name the same picture share one texture. A failed load is remembered too, as
        // 0, so the file is not read again.
        auto it = m_textures.find(path);
        if (it != m_textures.end()) {
            return it->second;
        }
        const std::vector<uint8_t> bytes = ReadEntry(path.c_str());
        D3DXImage image;
        GLuint name = 0;
        if (D3DXLoadImageFromFileInMemory(bytes.data(), bytes.size(), &image)) {
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                         static_cast<GLsizei>(image.height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         image.data.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        m_textures[path] = name;
        return name;
    }

    void SetUpFrame(const RecordedFrame& f) {
        // The engine's projection: depth from [0, 1] to [-1, 1].
        const GLfloat depth[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        glMatrixMode(GL_PROJECTION);
        // Loaded first, so it acts last, after the projection. It makes the new z equal 2z - w:
        // with w = 1, depth 0 becomes -1, 0.5 becomes 0 and 1 stays 1.
        glLoadMatrixf(depth);
        // Direct3D's row-major matrices for row vectors lie in memory just as GL's column-major
        // ones for column vectors, so they can be passed without transposing.
        glMultMatrixf(&f.projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&f.view.m[0][0]);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        // Direct3D's usual convention takes clockwise triangles as front faces; GL's default is
        // the opposite and would cull the wrong side.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glEnable(GL_LIGHTING);
        // Blending several bone matrices leaves normals that are not of unit length, and PlainSkin
        // does not correct them, so GL does it before lighting.
        glEnable(GL_NORMALIZE);
        const GLfloat ambient[4] = {0x50 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        const GLfloat towards[4] = {-0.4f, 0.8f, -0.45f, 0};
        const GLfloat white[4] = {1, 1, 1, 1};
        // A fourth component of 0 means a direction towards the light. GL transforms it by the
        // modelview matrix of this moment, so the view must already be loaded, and no mesh's world
        // matrix may be.
        glLightfv(GL_LIGHT0, GL_POSITION, towards);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glEnable(GL_LIGHT0);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    void DrawStatic(const Mesh& mesh, const MshMeshRecord& r, const D3DXMATRIX& view,
                    const D3DXMATRIX& world) {
        glMatrixMode(GL_MODELVIEW);
        // With row vectors the left matrix acts first: model to world, then world to view.
        const D3DXMATRIX wv = world * view;
        glLoadMatrixf(&wv.m[0][0]);
        m_bindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
        m_bindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexes);
        glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(r.stride), nullptr);
        // With a buffer bound the pointer is a byte offset. Stage vertices have the normal at 12
        // and the texture coordinates at 24, with no weights or indexes between.
        glNormalPointer(GL_FLOAT, static_cast<GLsizei>(r.stride),
                        reinterpret_cast<const void*>(12));
        glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(r.stride),
                          reinterpret_cast<const void*>(24));
        const GLenum type = r.IndexSize() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        for (const MeshSubset& s : r.subsets) {
            glBindTexture(GL_TEXTURE_2D, mesh.textures[s.material]);
            // The last argument is a byte offset into the index buffer: a subset starting at
            // triangle 10 with 2-byte indexes begins at 10 * 3 * 2 = 60.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.triangleCount * 3), type,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(s.firstTriangle) *
                                                         3 * r.IndexSize()));
        }
    }

    void DrawSkinned(Mesh& mesh, const MshMeshRecord& r,
                     const std::vector<std::vector<D3DXMATRIXA16>>& palettes,
                     const D3DXMATRIX& view) {
        glMatrixMode(GL_MODELVIEW);
        // Just the view and no world matrix: the recorded palettes already carry the vertices to
        // the dancer's place in the world.
        glLoadMatrixf(&view.m[0][0]);
        m_bindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexes);
        const GLenum type = r.IndexSize() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        // Subsets hold vertices of their own: skin them all, upload once, draw each.
        for (size_t si = 0; si < r.subsets.size(); ++si) {
            const MeshSubset& s = r.subsets[si];
            PlainSkin(r.vertexData.data(), s.firstVertex, s.vertexCount, palettes[si],
                      mesh.skinned.data());
        }
        m_bindBuffer(GL_ARRAY_BUFFER, m_stream);
        // Specifying the whole store anew lets the driver supply fresh memory, so it need not wait
        // for an earlier draw that still reads the old contents. m_stream can therefore serve
        // every dancer mesh in turn.
        m_bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.skinned.size() * sizeof(float)),
                     mesh.skinned.data(), GL_STREAM_DRAW);
        glVertexPointer(3, GL_FLOAT, 24, nullptr);
        glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
        // Each pointer call remembers the buffer bound at that moment. Positions and normals were
        // set with the stream bound; texture coordinates do not change, so they come from the
        // static buffer, at offset 40 of the file's vertex.
        m_bindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
        glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(r.stride),
                          reinterpret_cast<const void*>(40));
        for (const MeshSubset& s : r.subsets) {
            glBindTexture(GL_TEXTURE_2D, mesh.textures[s.material]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.triangleCount * 3), type,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(s.firstTriangle) *
                                                         3 * r.IndexSize()));
        }
        m_bindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // The window belongs to the caller and has to outlive this object, whose destructor still uses
    // it.
    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    gfx::GlApi m_gl;
    void (*m_genBuffers)(GLsizei, GLuint*) = nullptr;
    void (*m_bindBuffer)(GLenum, GLuint) = nullptr;
    void (*m_bufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
    void (*m_deleteBuffers)(GLsizei, const GLuint*) = nullptr;
    GLuint m_fbo = 0, m_frame = 0, m_depth = 0, m_stream = 0;
    std::vector<MshMeshRecord> m_stage, m_dancer;
    std::vector<Mesh> m_meshes;
    // Keyed by the full archive path and the owner of the texture names; the lists in Mesh merely
    // refer to them.
    std::map<std::string, GLuint> m_textures;
};

} // namespace scenebench
