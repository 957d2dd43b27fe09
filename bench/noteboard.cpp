// bench-noteboard: the note board's frame at its busiest against the same quads drawn
// straight through the device. The 2-D board (bench/NoteBoardBench.h): the dense chart at
// speed 1, the widest window of notes, every spark slot, the held glows, combo and grade.
// Its quads are captured once from the draw list (positions, texture coordinates, colours,
// textures, blend states) and the baseline draws them from one vertex buffer in the same
// order with the same state changes. Both draw into the window's 800x600 frame and wait
// for the GPU (glFinish) every frame; warm-up frames are dropped, the paths take turns and
// the medians are compared. The 3-D board (CCtlNotesShow, upright) plays the same chart
// with every note within reach of the judge line; its baseline draws the same note meshes
// with the same world matrices and textures straight through the device. Run under a
// display (xvfb-run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "2DControl/CtlNotesShow.h"
#include "2DControl/NoteModelNode.h"
#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "bench/NoteBoardBench.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/WindowSdl.h"
#include "system/CameraMgr.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "tools/noteart/NoteArt.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"

namespace {

// Each warm-up pass draws one frame on either path. After that, 6 rounds of 30 frames give 180
// samples a path, for the 2-D comparison and again for the 3-D one.
constexpr int kWarmUp = 20;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 30;
// Position (0x002), diffuse colour (0x040) and one texture coordinate set (0x100). It has to
// describe Vertex exactly, since the buffer is filled with raw copies of that struct.
constexpr uint32_t kQuadFvf = 0x142;

// Field order and size follow kQuadFvf: 12 bytes of position, 4 of colour and 8 of texture
// coordinates, 24 in all. sizeof(Vertex) is also the stream stride, so an added or moved field
// would break the straight drawing without a compile error.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

struct CapturedQuad {
    // The zigzag order lets the four corners go out as a triangle strip: the first three make one
    // triangle, the last three the other.
    Vertex corners[4]; // top-left, top-right, bottom-left, bottom-right, world applied
    uint32_t texture = 0;
    uint32_t blend = 0, source = 0, dest = 0;
};

// Passes every quad on to the list it stands for, keeping a copy.
class CaptureList : public CUIDrawList {
public:
    // Batching is off during the capture because Keep reads the blend states from the device as a
    // quad arrives, so they must be the current ones at that moment.
    explicit CaptureList(IDirect3DDevice9* device) : m_device(device) { SetBatching(false); }

    void AddQuadGradient(const UIRectF& dest, uint32_t depth, const UIRectF& tex,
                         uint32_t texture, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                         const D3DXMATRIX* world) override {
        // The copy is taken before the base call, so the blend states read are those in force when
        // the quad came in, not ones the base call may leave behind.
        Keep(dest, tex, texture, c0, c1, c2, c3, world);
        CUIDrawList::AddQuadGradient(dest, depth, tex, texture, c0, c1, c2, c3, world);
    }
    // AddQuad comes here too.

    std::vector<CapturedQuad> quads;

private:
    // Turns two rectangles into four finished vertices. The device states are read here too,
    // because the call's arguments carry the texture and colours but not the blending.
    void Keep(const UIRectF& d, const UIRectF& t, uint32_t texture, uint32_t c0, uint32_t c1,
              uint32_t c2, uint32_t c3, const D3DXMATRIX* world) {
        CapturedQuad q;
        const float xs[4] = {d.left, d.right, d.left, d.right};
        const float ys[4] = {d.top, d.top, d.bottom, d.bottom};
        const float us[4] = {t.left, t.right, t.left, t.right};
        const float vs[4] = {t.top, t.top, t.bottom, t.bottom};
        const uint32_t cs[4] = {c0, c1, c2, c3};
        for (int i = 0; i < 4; ++i) {
            float x = xs[i], y = ys[i];
            if (world) {
                const D3DXMATRIX& m = *world;
                // Row-vector transform of (x, y, 0, 1), with just x and y kept. With a scale of 2
                // and a translation of (100, 50), the corner (10, 20) becomes (120, 90). Doing
                // this now lets the baseline draw all quads under one identity matrix.
                x = xs[i] * m._11() + ys[i] * m._21() + m._41();
                y = xs[i] * m._12() + ys[i] * m._22() + m._42();
            }
            q.corners[i] = Vertex{x, y, 0.0f, cs[i], us[i], vs[i]};
        }
        q.texture = texture;
        m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &q.blend);
        m_device->GetRenderState(D3DRS_SRCBLEND, &q.source);
        m_device->GetRenderState(D3DRS_DESTBLEND, &q.dest);
        quads.push_back(q);
    }

    IDirect3DDevice9* m_device;
};

// Takes the vector by value, so the sort leaves the caller's samples in their order. For an even
// count it returns the upper of the two middle values: with 180 samples, index 90. The vector must
// not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

// Elapsed time in fractional milliseconds. The steady clock cannot jump backwards when the system
// time is changed.
double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The swap comes first, so a frame's time includes presenting the frame before it. All four timed
// frame functions start here, which puts the same swap and clear cost on both sides of each
// comparison.
void BeginFrame(CRenderSysD3D& render) {
    render.SwapBuffers();
    render.BeginScene();
    render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
}

// The clock stops after glFinish because OpenGL calls may return before the GPU has done the work;
// without the wait this would time little more than the submission. The drawing goes through
// whichever draw list is installed, which is how Run captures a frame with this same function.
double BoardFrame(CRenderSysD3D& render, CNoteController& controller) {
    const auto start = Clock::now();
    BeginFrame(render);
    controller.Render(true);
    render.EndScene();
    glFinish();
    return Since(start);
}

// The captured quads from one static buffer, with the same texture and blend changes.
class StraightPath {
public:
    // Writes the quads back to back, so quad i starts at vertex 4 * i, which Frame relies on. The
    // quad list is kept by reference for its textures and blend states, so it must outlive this
    // object and stay unchanged. If the buffer cannot be created, m_buffer stays null and Ready
    // reports it.
    StraightPath(IDirect3DDevice9* device, const std::vector<CapturedQuad>& quads)
        : m_device(device), m_quads(quads) {
        // At four vertices of 24 bytes a quad takes 96 bytes, so 1000 quads need 96000.
        const uint32_t bytes = static_cast<uint32_t>(quads.size() * 4 * sizeof(Vertex));
        if (device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kQuadFvf, D3DPOOL_MANAGED,
                                       &m_buffer) != D3D_OK) {
            m_buffer = nullptr;
            return;
        }
        void* data = nullptr;
        if (m_buffer->Lock(0, bytes, &data, 0) == D3D_OK) {
            auto* v = static_cast<Vertex*>(data);
            for (const CapturedQuad& q : quads) {
                std::memcpy(v, q.corners, sizeof(q.corners));
                v += 4;
            }
            m_buffer->Unlock();
        }
    }
    ~StraightPath() {
        if (m_buffer) {
            m_buffer->Release();
        }
    }

    // Replays the captured quads in order. Call it only when Ready is true, as it draws from
    // m_buffer without checking.
    double Frame(CRenderSysD3D& render) {
        const auto start = Clock::now();
        BeginFrame(render);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The corners already have their world matrix applied, so any matrix left on the device
        // would move them a second time.
        m_device->SetTransform(D3DTS_WORLD, &identity);
        m_device->SetFVF(kQuadFvf);
        m_device->SetStreamSource(0, m_buffer, 0, sizeof(Vertex));
        // All bits set stands for "nothing set yet", so the first quad sends its texture and blend
        // states whatever the previous frame left on the device.
        uint32_t texture = ~0u, blend = ~0u, source = ~0u, dest = ~0u;
        for (std::size_t i = 0; i < m_quads.size(); ++i) {
            const CapturedQuad& q = m_quads[i];
            // Sent on a change only: textures 5, 5, 7, 5 cost three SetTexture calls, not four.
            // The quads are not sorted to save more, since blended quads depend on their order.
            if (q.texture != texture) {
                texture = q.texture;
                m_device->SetTexture(0, g_pTextureMgr->GetTexture(texture));
            }
            if (q.blend != blend || q.source != source || q.dest != dest) {
                blend = q.blend;
                source = q.source;
                dest = q.dest;
                m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
                m_device->SetRenderState(D3DRS_SRCBLEND, source);
                m_device->SetRenderState(D3DRS_DESTBLEND, dest);
            }
            // Two triangles from four vertices; quad 3, for example, starts at vertex 12.
            m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<uint32_t>(4 * i), 2);
        }
        render.EndScene();
        glFinish();
        return Since(start);
    }

    bool Ready() const { return m_buffer != nullptr; }

private:
    IDirect3DDevice9* m_device;
    const std::vector<CapturedQuad>& m_quads;
    IDirect3DVertexBuffer9* m_buffer = nullptr;
};

// One mesh subset as the 3-D board drew it, with the states its model drew it in.
struct CapturedMesh {
    D3DXMATRIX world;
    // Stays all zero for a mesh without a material.
    D3DMATERIAL9 material{};
    bool lighting = true, zTest = true, zWrite = true;
    uint32_t cull = D3DCULL_CCW;
    // The texture and both buffers are borrowed without a reference being added, so the board and
    // the managers that own them must live as long as the capture is drawn.
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indexes = nullptr;
    uint32_t stride = 0, fvf = 0;
    MeshSubset subset;
};

// Adds up the vertex size from the format bits: 12 bytes of position, 4 for each blend weight, 12
// for a normal, 4 for each of the two colours and 8 for each texture coordinate set. So 0x112
// gives 12 + 12 + 8 = 32, and 0x116, with one blend weight, gives 36. Coordinate sets are taken to
// be two floats wide.
uint32_t FvfStride(uint32_t fvf) {
    uint32_t bytes = (fvf & 0x00E) == 0x002 ? 12 : 12 + 4 * (((fvf & 0x00E) - 4) / 2);
    bytes += (fvf & 0x010) ? 12 : 0;
    bytes += (fvf & 0x040) ? 4 : 0;
    bytes += (fvf & 0x080) ? 4 : 0;
    return bytes + 8 * ((fvf >> 8) & 0xF);
}

// Notes the meshes, matrices, textures, view, projection and viewport of every model the
// board hands over, then lets the list draw it.
class ModelCapture : public CUIDrawList {
public:
    // The queue is held by reference and read while the list renders the model, so it shows what
    // the board queued in that very frame. The vector must outlive this object.
    ModelCapture(IDirect3DDevice9* device, const std::vector<Ctl2D::CNoteModelNode*>& queued)
        : m_device(device), m_queued(queued) {
        SetBatching(false);
    }
    void AddModel(const RECT& viewport, uint32_t depth, IUIModel* model) override {
        // The proxy lives on the stack, so the base list must have finished with it when AddModel
        // returns.
        Proxy proxy(this, model);
        CUIDrawList::AddModel(viewport, depth, &proxy);
    }

    // Keep appends here and does not clear, so this list should be installed for a single frame.
    // The camera, viewport and light below hold the values of the last model rendered.
    std::vector<CapturedMesh> meshes;
    D3DXMATRIX view, projection;
    D3DVIEWPORT9 viewport{};
    D3DLIGHT9 light{}; // the list's light for its models
    bool lightOn = false;

private:
    // Stands in for the real model so that Keep runs inside the list's own call to Render, when
    // the view, projection, viewport and light meant for the model are on the device. They are
    // read there, then the real model draws as usual.
    class Proxy : public IUIModel {
    public:
        Proxy(ModelCapture* owner, IUIModel* real) : m_owner(owner), m_real(real) {}
        int32_t GetCameraKind() const override { return m_real->GetCameraKind(); }
        void Render() override {
            m_owner->Keep();
            m_real->Render();
        }

    private:
        ModelCapture* m_owner;
        IUIModel* m_real;
    };

    void Keep() {
        m_device->GetTransform(D3DTS_VIEW, &view);
        m_device->GetTransform(D3DTS_PROJECTION, &projection);
        m_device->GetViewport(&viewport);
        m_device->GetLight(0, &light);
        m_device->GetLightEnable(0, &lightOn);
        for (const Ctl2D::CNoteModelNode* item : m_queued) {
            if (!item->IsEmpty()) {
                KeepModel(item->Node()->GetInstance());
            }
        }
    }

    // Flattens one model into a record per mesh subset. The controllers are applied before the
    // bone matrices are read and restored at the end, so the real Render that follows does not
    // start from an instance with them still applied.
    void KeepModel(CModelInstance* instance) {
        CModel* model = instance->GetModel();
        instance->ApplyControllers();
        for (uint32_t i = 0; i < model->GetMeshCount(); ++i) {
            CMeshBase* mesh = model->GetMesh(i);
            // The baseline draws indexed triangles, so a mesh lacking either buffer has nothing to
            // replay.
            if (mesh == nullptr || mesh->GetVertexBuffer() == nullptr ||
                mesh->GetIndexBuffer() == nullptr) {
                continue;
            }
            for (uint32_t s = 0; s < mesh->GetSubsetCount(); ++s) {
                CapturedMesh c;
                c.subset = mesh->GetSubset(s);
                // A subset is replayed with one rigid matrix, that of the first bone in its
                // palette. Without a skeleton, a palette or that bone, it falls back to identity.
                const Bone* bone = instance->GetSkeleton() != nullptr && !c.subset.palette.empty()
                                       ? instance->GetSkeleton()->GetBone(c.subset.palette[0])
                                       : nullptr;
                if (bone != nullptr) {
                    c.world = bone->world;
                } else {
                    D3DXMatrixIdentity(&c.world);
                }
                const MeshMaterial* material = mesh->GetMaterial(c.subset.material);
                // Texture id 0 means none; the null pointer then unbinds the previous mesh's
                // texture in the replay.
                c.texture = material != nullptr && material->texture != 0
                                ? g_pTextureMgr->GetTexture(material->texture)
                                : nullptr;
                if (material != nullptr) {
                    c.material = material->material;
                }
                c.lighting = instance->lighting;
                c.zTest = instance->zTest;
                c.zWrite = instance->zWrite;
                c.cull = ToD3DCull(instance->cullMode);
                // The cast is unchecked, so the mesh must have been built with the Direct3D vertex
                // buffer class.
                c.vertices = static_cast<CHwVtxBufferD3D*>(mesh->GetVertexBuffer())->GetD3DBuffer();
                c.indexes = mesh->GetIndexBuffer()->GetD3DBuffer();
                c.fvf = mesh->GetFvf();
                c.stride = FvfStride(c.fvf);
                meshes.push_back(c);
            }
        }
        instance->RestoreControllers();
    }

    IDirect3DDevice9* m_device;
    const std::vector<Ctl2D::CNoteModelNode*>& m_queued;
};

double Board3dFrame(CRenderSysD3D& render, Ctl2D::CCtlNotesShow& board) {
    const auto start = Clock::now();
    BeginFrame(render);
    board.Render(nullptr);
    render.EndScene();
    glFinish();
    return Since(start);
}

// The captured meshes in the same order, each with its matrix, material, texture and the
// states its model drew it in (lit by the list's light, depth tested and written).
double Straight3dFrame(CRenderSysD3D& render, const ModelCapture& capture) {
    const auto start = Clock::now();
    BeginFrame(render);
    IDirect3DDevice9* device = render.GetDevice();
    // Set after BeginFrame on purpose: Clear is limited to the current viewport, and the whole
    // window has to be cleared first.
    device->SetViewport(&capture.viewport);
    device->SetTransform(D3DTS_VIEW, &capture.view);
    device->SetTransform(D3DTS_PROJECTION, &capture.projection);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Keeps the lighting right when a world matrix scales the normals along with the mesh.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    device->SetLight(0, &capture.light);
    device->LightEnable(0, capture.lightOn);
    for (const CapturedMesh& m : capture.meshes) {
        // Unlike StraightPath::Frame, this loop sends every state for every mesh, changed or not.
        device->SetRenderState(D3DRS_LIGHTING, m.lighting ? 1 : 0);
        device->SetRenderState(D3DRS_ZENABLE, m.zTest ? 1 : 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, m.zWrite ? 1 : 0);
        device->SetRenderState(D3DRS_CULLMODE, m.cull);
        device->SetTransform(D3DTS_WORLD, &m.world);
        device->SetMaterial(&m.material);
        device->SetTexture(0, m.texture);
        device->SetFVF(m.fvf);
        device->SetStreamSource(0, m.vertices, 0, m.stride);
        device->SetIndices(m.indexes);
        // The start is given in indices, three to a triangle: firstTriangle 12 starts at index 36.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m.subset.firstVertex,
                                     m.subset.vertexCount, m.subset.firstTriangle * 3,
                                     m.subset.triangleCount);
    }
    // Puts back the full window and turns light and depth off, so the next frame's clear covers
    // everything and the board does not inherit the replay's states. This falls inside the
    // measured time.
    D3DVIEWPORT9 whole{0, 0, 800, 600, 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->LightEnable(0, false);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    render.EndScene();
    glFinish();
    return Since(start);
}

int Run() {
    plat::UseSdlWindowBackend();
    CWindowWnd window;
    window.Initialize();
    CRenderSysD3D render;
    render.Initialize();
    IDirect3DDevice9* device = render.GetDevice();
    // A non-null record here means that the device is not drawing through OpenGL, so the run ends
    // before glFinish is called or anything is timed.
    if (gfx::RecordOf(device) != nullptr) {
        std::fprintf(stderr, "bench-noteboard: no OpenGL device (is there a display?)\n");
        return 1;
    }
    // The block below closes before render.Shutdown, so the managers, boards and vertex buffer are
    // destroyed while the render system is still up.
    int status = 0;
    {
        CCameraMgr cameras;
        CFontMgr fonts;
        fonts.SetFactory(new CFontD3DWinFactory);
        fonts.Init();
        CZorUIMgr ui;
        ui.Initialize();
        ui.SetProjection(0);
        benchboard::BusyBoard board;
        if (!board.Start()) {
            std::fprintf(stderr, "bench-noteboard: the dense chart did not play\n");
            return 1;
        }
        // One frame through the capturing list.
        CUIDrawList* list = CUIDrawList::Instance();
        CaptureList capture(device);
        // Installed for one untimed frame. The normal list must be back before the timing starts,
        // or the board would pay for the capture and the quad list would grow under the straight
        // path.
        CUIDrawList::SetInstance(&capture);
        BoardFrame(render, board.Controller());
        CUIDrawList::SetInstance(list);
        std::size_t notes = 0;
        const std::vector<uint32_t>& pictures = board.Note().m_pictures[1];
        for (const CapturedQuad& q : capture.quads) {
            // The comparison adds 0 or 1, so this counts the quads whose texture is one of the
            // note pictures; the rest belong to other parts of the board.
            notes += std::find(pictures.begin(), pictures.end(), q.texture) != pictures.end();
        }
        StraightPath straight(device, capture.quads);
        if (!straight.Ready()) {
            std::fprintf(stderr, "bench-noteboard: no vertex buffer\n");
            return 1;
        }
        std::vector<double> engine, direct;
        for (int i = 0; i < kWarmUp; ++i) {
            BoardFrame(render, board.Controller());
            straight.Frame(render);
        }
        // The paths alternate in blocks of 30 frames, so a slow drift in machine speed falls on
        // both medians.
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kFramesPerRound; ++i) {
                engine.push_back(BoardFrame(render, board.Controller()));
            }
            for (int i = 0; i < kFramesPerRound; ++i) {
                direct.push_back(straight.Frame(render));
            }
        }
        const double a = Median(engine), b = Median(direct);
        std::printf("2-D board: %zu quads a frame (%zu notes), sub-mode 0, speed 1\n",
                    capture.quads.size(), notes);
        std::printf("board:             median %.3f ms over %zu frames\n", a, engine.size());
        std::printf("captured, straight: median %.3f ms over %zu frames\n", b, direct.size());
        status = a / b <= 1.3 ? 0 : 1;

        // The 3-D board upright over the same engine.
        std::vector<noteart::ArtFile> files;
        std::string error;
        // The note models are written to Datas under the working folder before the resource
        // manager and the 3-D board are made. A failure of either step ends the run with its
        // message.
        if (!noteart::Notes3dFiles(&files, &error) ||
            !noteart::WriteFiles("Datas", files, error)) {
            std::fprintf(stderr, "bench-noteboard: %s\n", error.c_str());
            return 1;
        }
        CResourceMgr resources;
        Ctl2D::CCtlNotesShow board3d(false);
        const RECT rect{20, 40, 276, 552};
        board3d.Create(nullptr, &rect, nullptr);
        // Shares the 2-D board's note engine, so both show the same notes. Being declared later,
        // board3d is destroyed before the engine it points to.
        board3d.AttachNoteEngine(&board.Note());
        if (!board3d.LoadNote("dense.ogg", 0, 0, board.Header())) {
            std::fprintf(stderr, "bench-noteboard: the 3-D board did not load\n");
            return 1;
        }
        ModelCapture models(device, board3d.Queued());
        CUIDrawList::SetInstance(&models);
        Board3dFrame(render, board3d);
        CUIDrawList::SetInstance(list);
        std::size_t notes3d = 0;
        for (const Ctl2D::CNoteModelNode* q : board3d.Queued()) {
            for (const auto& n : board3d.Notes()) {
                // Matches by address, so queued nodes that are not notes add to the mesh count but
                // not to this one.
                notes3d += n.get() == q;
            }
        }
        std::vector<double> engine3d, direct3d;
        for (int i = 0; i < kWarmUp; ++i) {
            Board3dFrame(render, board3d);
            Straight3dFrame(render, models);
        }
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kFramesPerRound; ++i) {
                engine3d.push_back(Board3dFrame(render, board3d));
            }
            for (int i = 0; i < kFramesPerRound; ++i) {
                direct3d.push_back(Straight3dFrame(render, models));
            }
        }
        const double c = Median(engine3d), d = Median(direct3d);
        std::printf("3-D board: %zu meshes a frame (%zu notes), upright, speed 1\n",
                    models.meshes.size(), notes3d);
        std::printf("board3d:            median %.3f ms over %zu frames\n", c, engine3d.size());
        std::printf("meshes, straight:   median %.3f ms over %zu frames\n", d, direct3d.size());
        std::printf("RESULT board_ratio=%.3f board3d_ratio=%.3f notes=%zu notes3d=%zu "
                    "board_ms=%.3f straight_ms=%.3f board3d_ms=%.3f straight3d_ms=%.3f\n",
                    a / b, c / d, notes, notes3d, a, b, c, d);
        // Success needs both boards within 1.3 times their baseline: 2.4 ms against 2.0 ms passes
        // at 1.2, 2.8 ms fails at 1.4. This replaces the 2-D result set earlier and becomes the
        // exit code.
        status = a / b <= 1.3 && c / d <= 1.3 ? 0 : 1;
    }
    render.Shutdown();
    return status;
}

} // namespace

int main() {
    return Run();
}
