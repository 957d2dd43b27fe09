/*
 * Collects quads, shapes, models and texts, each with a depth, and draws them lowest depth first,
 * so higher depths cover lower ones. With batching on, the Add methods only queue records and
 * Flush sorts, uploads and draws them; with batching off they draw at once through the dynamic
 * buffers. Flush leaves the queues filled, so Clear has to run before a new set is collected.
 * Records keep the caller's world matrix by pointer, and the matrix pool supplies slots whose
 * addresses stay put. The functions at the end cut a picture into horizontal bands and hand each
 * one to a CUIPiece.
 */
#include "2DControl/UIDrawList.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "platform/gfx/D3d9.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FontMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/RenderSysD3D.h"

namespace {

// The bits describe QuadVertex to the device: position, then diffuse colour, then one texture
// coordinate pair. Format and struct have to change together.
constexpr uint32_t kQuadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142
constexpr uint32_t kShapeFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;              // 0x42
constexpr uint32_t kBufferUsage = HWBUFFER_DYNAMIC | HWBUFFER_WRITEONLY; // 6

// Field order and size follow kQuadFvf: 12 bytes of position, 4 of colour and 8 of texture
// coordinates make the 24-byte stride that the batch buffer is created with.
struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The same layout without texture coordinates, 16 bytes, matching kShapeFvf.
struct ShapeVertex {
    float x, y, z;
    uint32_t colour;
};

// What one shape takes in the vertex buffer and in the draw call. The vertex count must equal the
// number of vertices WriteShape puts for that type, or the shapes packed behind it would be
// overwritten or shifted.
struct ShapeKind {
    uint32_t vertices;
    D3DPRIMITIVETYPE primitive;
    uint32_t primitives;
};

// Unknown kinds draw nothing.
bool KindOf(int32_t type, ShapeKind* kind) {
    // A strip of n vertices gives n - 1 lines or n - 2 triangles, hence 4 vertices for the 3 edges
    // of an outline and also 4 for the 2 triangles of a rectangle. On an unknown type *kind is
    // left untouched, which PrepareShapes relies on.
    switch (type) {
    case UISHAPE_LINE:
        *kind = {2, D3DPT_LINELIST, 1};
        return true;
    case UISHAPE_TRIANGLE:
        *kind = {3, D3DPT_TRIANGLELIST, 1};
        return true;
    case UISHAPE_TRIANGLE_EDGE:
        *kind = {4, D3DPT_LINESTRIP, 3};
        return true;
    case UISHAPE_RECT:
        *kind = {4, D3DPT_TRIANGLESTRIP, 2};
        return true;
    default:
        return false;
    }
}

// Reads p as x, y pairs: two points for a line, three for a triangle. The caller must have room
// for the vertex count KindOf gives for the type; an unknown type writes nothing.
void WriteShape(ShapeVertex* v, const float* p, int32_t type, uint32_t colour) {
    auto put = [&](int i, float x, float y) { v[i] = ShapeVertex{x, y, 0.0f, colour}; };
    switch (type) {
    case UISHAPE_LINE:
        put(0, p[0], p[1]);
        put(1, p[2], p[3]);
        break;
    case UISHAPE_TRIANGLE:
        put(0, p[0], p[1]);
        put(1, p[2], p[3]);
        put(2, p[4], p[5]);
        break;
    case UISHAPE_TRIANGLE_EDGE:
        put(0, p[0], p[1]);
        put(1, p[2], p[3]);
        put(2, p[4], p[5]);
        // The first point again closes the outline, because a line strip does not return to its
        // start by itself.
        put(3, p[0], p[1]);
        break;
    case UISHAPE_RECT:
        // Here p is left, top, right, bottom, so two corners are enough. The order top left, top
        // right, bottom left, bottom right makes the strip's two triangles cover the whole
        // rectangle.
        put(0, p[0], p[1]);
        put(1, p[2], p[1]);
        put(2, p[0], p[3]);
        put(3, p[2], p[3]);
        break;
    default:
        break;
    }
}

// Writes the corners in strip order: top left, top right, bottom left, bottom right. The four
// colours follow the same order, so c[0] and c[1] are the top edge and c[2] and c[3] the bottom
// one.
void WriteQuad(QuadVertex* v, const UIRectF& d, const UIRectF& t, const uint32_t c[4]) {
    v[0] = QuadVertex{d.left, d.top, 0.0f, c[0], t.left, t.top};
    v[1] = QuadVertex{d.right, d.top, 0.0f, c[1], t.right, t.top};
    v[2] = QuadVertex{d.left, d.bottom, 0.0f, c[2], t.left, t.bottom};
    v[3] = QuadVertex{d.right, d.bottom, 0.0f, c[3], t.right, t.bottom};
}

// Looks the pointer up among the manager's live buffers without reading through it, so it can be
// asked about a buffer that has already been deleted. Without a manager the answer is false and
// the caller leaves the pointer alone.
bool Tracked(CHwVtxBufferD3D* buffer) {
    if (buffer == nullptr || g_pHwBufferMgr == nullptr) {
        return false;
    }
    std::vector<CHwVtxBufferD3D*> vertices;
    std::vector<CHwIdxBufferD3D*> indexes;
    g_pHwBufferMgr->Tracked(&vertices, &indexes);
    return std::find(vertices.begin(), vertices.end(), buffer) != vertices.end();
}

// Gives null when there is no buffer manager. The preparing and drawing code checks for that and
// skips the draw.
CHwVtxBufferD3D* NewBuffer(uint32_t stride, uint32_t count) {
    if (g_pHwBufferMgr == nullptr) {
        return nullptr;
    }
    return g_pHwBufferMgr->CreateVertexBuffer(stride, count, kBufferUsage, HWPOOL_DEFAULT, false);
}

// Doubles a batch buffer until it holds needed vertices.
void GrowBuffer(CHwVtxBufferD3D*& buffer, uint32_t stride, uint32_t needed) {
    if (buffer != nullptr && buffer->GetCount() >= needed) {
        return;
    }
    // Doubling starts from the present size, or from kInitialVertices without a buffer: a buffer
    // of 1024 vertices asked for 1500 is replaced by one of 2048. The old contents are not carried
    // over, so the caller has to write all its vertices after this call.
    uint32_t count = buffer != nullptr ? buffer->GetCount() : CUIDrawList::kInitialVertices;
    while (count < needed) {
        count *= 2;
    }
    if (Tracked(buffer)) {
        delete buffer;
    }
    buffer = NewBuffer(stride, count);
}

// The matrix slots of the nodes: stable addresses, reused after return.
struct MatrixPool {
    std::mutex lock;
    std::deque<D3DXMATRIX> slots;
    std::vector<D3DXMATRIX*> free;
};

MatrixPool& Pool() {
    static auto* pool = new MatrixPool; // nodes may outlive static destructors
    return *pool;
}

// Records the states the default block holds into another block, without touching the
// device: between BeginBlock and EndBlock the device records instead of applying.
class SameStatesRecorder : public IStateBlockRecorder {
public:
    void RecordStateBlock(CRenderStateBlockD3D* block) override {
        CRenderStateBlockD3D* defaults =
            g_pRenderStateBatchMgr != nullptr ? g_pRenderStateBatchMgr->GetDefaultBlock() : nullptr;
        block->BeginBlock();
        // Without a default block the begin and end calls still run and the block simply records
        // no states.
        if (defaults != nullptr) {
            defaults->Apply();
        }
        block->EndBlock();
    }
};

// Has no data of its own, so one object serves every draw list.
SameStatesRecorder g_sameStates;

} // namespace

// Takes a returned slot if there is one, else adds a new one. Either way it is reset to identity,
// since a reused slot still holds its former owner's matrix.
D3DXMATRIX* CUIDrawList::AllocMatrix() {
    MatrixPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    D3DXMATRIX* slot = nullptr;
    if (!pool.free.empty()) {
        slot = pool.free.back();
        pool.free.pop_back();
    } else {
        slot = &pool.slots.emplace_back();
    }
    D3DXMatrixIdentity(slot);
    return slot;
}

// The slot goes back to the pool and its memory stays in place. Return a slot once only: a second
// return would list it twice and give the same matrix to two later owners. Queued records may
// still point at it, so it should stay out of the pool until they are flushed or cleared.
void CUIDrawList::FreeMatrix(D3DXMATRIX* matrix) {
    if (matrix == nullptr) {
        return;
    }
    MatrixPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.free.push_back(matrix);
}

// A null renderer falls back to the global one. The drawing methods use m_render without a check,
// so one of the two has to exist by then.
CUIDrawList::CUIDrawList(CRenderSysD3D* render)
    : m_render(render != nullptr ? render : g_pRenderSysD3D) {
    m_quadBuffer = NewBuffer(sizeof(QuadVertex), kInitialVertices);
    m_shapeBuffer = NewBuffer(sizeof(ShapeVertex), kInitialVertices);
}

CUIDrawList::~CUIDrawList() {
    // Buffers and the block are the managers' too: gone already when they shut down first.
    if (Tracked(m_quadBuffer)) {
        delete m_quadBuffer;
    }
    if (Tracked(m_shapeBuffer)) {
        delete m_shapeBuffer;
    }
    if (m_stateBlock != nullptr && g_pRenderStateBatchMgr != nullptr &&
        g_pRenderStateBatchMgr->HasBlock(m_stateBlock)) {
        delete m_stateBlock;
    }
    // Another list may have become the shared instance meanwhile, so the pointer is cleared only
    // if it still names this one.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

// Only decides what later Add calls do. Records already queued stay queued until Flush draws them
// or Clear drops them.
void CUIDrawList::SetBatching(bool on) {
    m_batching = on;
}

// Null stands for no transform. Identity has to be set explicitly, because the device would
// otherwise keep the matrix of the item drawn before.
void CUIDrawList::SetWorld(const D3DXMATRIX* world) {
    if (world != nullptr) {
        m_render->SetWorldMatrix(world);
    } else {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        m_render->SetWorldMatrix(&identity);
    }
}

// Colours are given in the order top left, top right, bottom left, bottom right. The world matrix
// is not copied: while batching, it must stay alive until Flush, and a change made before then
// shows in the drawn quad. With batching off the depth has no effect and call order decides what
// covers what.
void CUIDrawList::AddQuadGradient(const UIRectF& dest, uint32_t depth, const UIRectF& tex,
                                  uint32_t texture, uint32_t c0, uint32_t c1, uint32_t c2,
                                  uint32_t c3, const D3DXMATRIX* world) {
    QuadRecord quad;
    quad.dest = dest;
    quad.tex = tex;
    quad.texture = texture;
    quad.colours[0] = c0;
    quad.colours[1] = c1;
    quad.colours[2] = c2;
    quad.colours[3] = c3;
    quad.world = world;
    quad.depth = depth;
    if (m_batching) {
        m_quads.push_back(quad);
        // The buffer no longer matches the queue, so the next Flush sorts and uploads the quads
        // again.
        m_quadsPrepared = false;
    } else {
        DrawQuadNow(quad);
    }
}

void CUIDrawList::AddQuad(const UIRectF& dest, uint32_t depth, const UIRectF& tex, uint32_t texture,
                          uint32_t colour, const D3DXMATRIX* world) {
    AddQuadGradient(dest, depth, tex, texture, colour, colour, colour, colour, world);
}

// Six floats are copied whatever the type, so the caller must pass a full array even for a line or
// rectangle, which use only four. An unknown type is accepted here and skipped when drawing.
void CUIDrawList::AddShape(const float points[6], uint32_t depth, uint32_t colour,
                           const D3DXMATRIX* world, int32_t type) {
    ShapeRecord shape;
    std::copy(points, points + 6, shape.points);
    shape.type = type;
    shape.colour = colour;
    shape.world = world;
    shape.depth = depth;
    if (m_batching) {
        m_shapes.push_back(shape);
        m_shapesPrepared = false;
    } else {
        DrawShapeNow(shape);
    }
}

// The model pointer is stored as it is, so while batching the model must live until Flush has
// drawn it. Drawn at once, the model gets its own BeginModels and EndModels pair; the depth still
// counts there, as it picks the depth range in DrawModel.
void CUIDrawList::AddModel(const RECT& viewport, uint32_t depth, IUIModel* model) {
    ModelRecord record;
    record.viewport = viewport;
    record.model = model;
    record.depth = depth;
    if (m_batching) {
        m_models.push_back(record);
    } else {
        BeginModels();
        DrawModel(record);
        EndModels();
    }
}

void CUIDrawList::AddText(const RECT& rect, uint32_t depth, uint32_t font, const char* text,
                          int32_t length, uint32_t flags, uint32_t colour, uint32_t outlineColour,
                          int32_t outlineStyle, const D3DXMATRIX* world) {
    if (text == nullptr) {
        return;
    }
    TextRecord record;
    record.rect = rect;
    record.font = font;
    record.length = length;
    record.flags = flags;
    record.colour = colour;
    record.outlineColour = outlineColour;
    record.outlineStyle = outlineStyle;
    record.depth = depth;
    record.world = world;
    if (m_batching) {
        // The characters are copied, so the caller's buffer may go after the call. The copy runs
        // to the terminating zero whatever length says; length is only handed on to the font
        // manager.
        record.text = text;
        m_texts.push_back(std::move(record));
    } else {
        SetWorld(world);
        // DrawTextFlat takes a pointer to a changeable rectangle, so it gets a copy and the
        // caller's stays as it was.
        RECT r = rect;
        if (g_pFontMgr != nullptr) {
            g_pFontMgr->DrawTextFlat(font, text, length, &r, flags, colour, outlineColour,
                                     outlineStyle);
        }
    }
}

// Empty queues need no upload, which is why both flags are set rather than reset. The vertex
// buffers keep their size for the next set.
void CUIDrawList::Clear() {
    m_quadsPrepared = true;
    m_shapesPrepared = true;
    m_quads.clear();
    m_shapes.clear();
    m_models.clear();
    m_texts.clear();
    m_shapeFirst.clear();
}

// Draws a quad with free corners at once, even while batching is on, so it comes before anything
// still waiting for Flush. Corners go top left, top right, bottom left, bottom right; their z is
// dropped and 0 used.
void CUIDrawList::DrawQuadPoints(const D3DXVECTOR3 corners[4], const UIRectF& tex, uint32_t texture,
                                 uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                                 const D3DXMATRIX* world) {
    CHwVtxBufferD3D* buffer = g_pHwBufferMgr != nullptr
                                  ? g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColorTex)
                                  : nullptr;
    if (buffer == nullptr) {
        return;
    }
    // LockAppend reports where in the shared dynamic buffer the four vertices were placed. The
    // draw call has to start at that index, not at 0.
    uint32_t first = 0;
    auto* v = static_cast<QuadVertex*>(buffer->LockAppend(&first, 4));
    if (v == nullptr) {
        return;
    }
    v[0] = QuadVertex{corners[0].x, corners[0].y, 0.0f, c0, tex.left, tex.top};
    v[1] = QuadVertex{corners[1].x, corners[1].y, 0.0f, c1, tex.right, tex.top};
    v[2] = QuadVertex{corners[2].x, corners[2].y, 0.0f, c2, tex.left, tex.bottom};
    v[3] = QuadVertex{corners[3].x, corners[3].y, 0.0f, c3, tex.right, tex.bottom};
    buffer->Unlock();
    SetWorld(world);
    m_render->SetVertexBuffer(0, buffer);
    m_render->SetTexture(0, texture);
    m_render->GetDevice()->SetFVF(kQuadFvf);
    m_render->GetDevice()->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

void CUIDrawList::DrawQuadNow(const QuadRecord& quad) {
    CHwVtxBufferD3D* buffer = g_pHwBufferMgr != nullptr
                                  ? g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColorTex)
                                  : nullptr;
    if (buffer == nullptr) {
        return;
    }
    uint32_t first = 0;
    auto* v = static_cast<QuadVertex*>(buffer->LockAppend(&first, 4));
    if (v == nullptr) {
        return; // nothing written: nothing to draw
    }
    WriteQuad(v, quad.dest, quad.tex, quad.colours);
    // The vertices must be unlocked before the device draws from the buffer.
    buffer->Unlock();
    SetWorld(quad.world);
    m_render->SetVertexBuffer(0, buffer);
    m_render->SetTexture(0, quad.texture);
    m_render->GetDevice()->SetFVF(kQuadFvf);
    m_render->GetDevice()->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

void CUIDrawList::DrawShapeNow(const ShapeRecord& shape) {
    ShapeKind kind;
    // Checked before any device state is touched, so an unknown type leaves no trace.
    if (!KindOf(shape.type, &kind)) {
        return;
    }
    CHwVtxBufferD3D* buffer = g_pHwBufferMgr != nullptr
                                  ? g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColor)
                                  : nullptr;
    if (buffer == nullptr) {
        return;
    }
    SetWorld(shape.world);
    // Shapes have no texture coordinates. Texture 0 replaces whatever the last quad had bound.
    m_render->SetTexture(0, 0);
    m_render->SetVertexBuffer(0, buffer);
    m_render->GetDevice()->SetFVF(kShapeFvf);
    uint32_t first = 0;
    auto* v = static_cast<ShapeVertex*>(buffer->LockAppend(&first, kind.vertices));
    if (v == nullptr) {
        return;
    }
    WriteShape(v, shape.points, shape.type, shape.colour);
    buffer->Unlock();
    m_render->GetDevice()->DrawPrimitive(kind.primitive, first, kind.primitives);
}

void CUIDrawList::DrawTextNow(const TextRecord& text) {
    SetWorld(text.world);
    RECT r = text.rect;
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->DrawTextFlat(text.font, text.text.c_str(), text.length, &r, text.flags,
                                 text.colour, text.outlineColour, text.outlineStyle);
    }
}

// Switches the device from flat drawing to models; each call needs an EndModels after the last
// model. The camera set here is built once, on first use, and looks along +z at the origin.
// DrawModel replaces it with the model's own camera when there is a camera manager.
void CUIDrawList::BeginModels() {
    static const D3DXMATRIX fixedCamera = [] {
        D3DXMATRIX view;
        const D3DXVECTOR3 eye(0.0f, 0.0f, -110.0f);
        const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        return view;
    }();
    m_render->SetViewMatrix(&fixedCamera);
    RenderLight light;
    light.kind = 1;
    light.direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    light.diffuse = D3DCOLORVALUE{0.36f, 0.38f, 0.39f, 1.0f};
    m_render->SetLight(0, &light);
    // A block of our own with the default block's states: capturing into the default
    // block itself would leave the 2-D states in it for every later 3-D drawable.
    if (m_stateBlock == nullptr && g_pRenderStateBatchMgr != nullptr) {
        m_stateBlock = g_pRenderStateBatchMgr->CreateBlock(0, &g_sameStates);
        g_sameStates.RecordStateBlock(m_stateBlock);
    }
    if (m_stateBlock != nullptr) {
        // Capture reads the device's present values for the recorded states, and EndModels applies
        // them again. It runs on every call, since the flat states may differ from one depth to
        // the next.
        m_stateBlock->Capture();
    }
    // Set after the capture, so that the block cannot pick up the wrap mode as a state to restore.
    m_render->SetTextureAddress(0, TADDRESS_WRAP);
}

// Draws one model inside its rectangle, then gives the viewport and the camera manager back their
// screen-wide values. Must run between BeginModels and EndModels, which set the light and restore
// the view and projection matrices.
void CUIDrawList::DrawModel(const ModelRecord& record) {
    const RECT& r = record.viewport;
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    // An empty or inverted rectangle has no viewport and no aspect ratio.
    if (record.model == nullptr || width <= 0 || height <= 0 || r.left < 0 || r.top < 0) {
        return;
    }
    D3DVIEWPORT9 viewport;
    viewport.X = static_cast<uint32_t>(r.left);
    viewport.Y = static_cast<uint32_t>(r.top);
    viewport.Width = static_cast<uint32_t>(width);
    viewport.Height = static_cast<uint32_t>(height);
    // Splits the depth buffer in two: depths below kModelDepthSplit use the far half, 0.5 to 1,
    // the others the near half, 0 to 0.5. Models of the two groups thus never share a depth range,
    // without clearing the buffer in between.
    viewport.MinZ = record.depth < kModelDepthSplit ? 0.5f : 0.0f;
    viewport.MaxZ = record.depth < kModelDepthSplit ? 1.0f : 0.5f;
    m_render->SetViewport(viewport);

    CCameraMgr* cameras = g_pCameraMgr;
    float savedFov = CCameraMgr::kDefaultFov;
    if (cameras != nullptr) {
        // The field of view belongs to the camera manager that others use too, so it is kept and
        // put back at the end.
        savedFov = cameras->fieldOfView;
        cameras->fieldOfView = CCameraMgr::kDefaultFov;
        cameras->aspect = static_cast<float>(width) / static_cast<float>(height);
        // The camera's viewport is always 128 wide, with the height scaled to the rectangle's
        // shape: 200 by 300 gives 300 * 128 / 200 = 192. The fraction is cut off, so 100 by 30
        // gives 38. The width check above rules out a division by zero.
        const uint32_t viewportHeight =
            static_cast<uint32_t>(height) * 128u / static_cast<uint32_t>(width);
        cameras->viewportWidth = 128.0f;
        cameras->viewportHeight = static_cast<float>(viewportHeight);
        // Size, aspect and both flags are set before the projection getters below are called, so
        // those are asked with the model's values in place.
        cameras->projectionDirty = 1;
        cameras->altProjectionDirty = 1;
        const D3DXMATRIX* view = nullptr;
        const D3DXMATRIX* projection = nullptr;
        switch (record.model->GetCameraKind()) {
        case 1:
            view = &CCameraMgr::GetPresetCamera2();
            projection = &cameras->GetNarrowPerspective();
            break;
        case 2:
            view = &CCameraMgr::GetPresetCamera3();
            projection = &cameras->GetWidePerspective();
            break;
        default:
            view = &CCameraMgr::GetPresetCamera1();
            projection = &cameras->GetOrthoMatrix();
            break;
        }
        m_render->SetViewMatrix(view);
        m_render->SetProjectionMatrix(projection);
    }
    m_render->SetNormalizeNormals(true);
    record.model->Render();

    const uint32_t screenWidth = g_pClientConfig != nullptr ? g_pClientConfig->width : 800;
    const uint32_t screenHeight = g_pClientConfig != nullptr ? g_pClientConfig->height : 600;
    D3DVIEWPORT9 whole;
    whole.Width = screenWidth;
    whole.Height = screenHeight;
    m_render->SetViewport(whole);
    if (cameras != nullptr) {
        cameras->viewportWidth = static_cast<float>(screenWidth);
        cameras->viewportHeight = static_cast<float>(screenHeight);
        cameras->fieldOfView = savedFov;
        // A height of 0 in the configuration is raised to 1 to avoid dividing by zero.
        cameras->aspect =
            static_cast<float>(screenWidth) / static_cast<float>(std::max(screenHeight, 1u));
        cameras->projectionDirty = 1;
        cameras->altProjectionDirty = 1;
    }
}

// Undoes BeginModels: the captured states come back, light 0 is removed, and the view returns to
// identity with the UI manager's projection, as quads, shapes and texts expect.
void CUIDrawList::EndModels() {
    if (m_stateBlock != nullptr) {
        m_stateBlock->Apply();
    }
    m_render->SetLight(0, nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_render->SetViewMatrix(&identity);
    if (g_pZorUIMgr != nullptr) {
        m_render->SetProjectionMatrix(g_pZorUIMgr->GetProjection());
    }
}

// Sorts and uploads the quads if any were added since the last time; otherwise queue and buffer
// still match and nothing is done. The stable sort keeps quads of equal depth in the order they
// were added.
void CUIDrawList::PrepareQuads() {
    if (m_quadsPrepared) {
        return;
    }
    m_quadsPrepared = true;
    std::stable_sort(m_quads.begin(), m_quads.end(),
                     [](const QuadRecord& a, const QuadRecord& b) { return a.depth < b.depth; });
    // Quad i of the sorted queue owns vertices i * 4 to i * 4 + 3, which is how Flush finds them.
    const auto needed = static_cast<uint32_t>(std::min<size_t>(m_quads.size() * 4, UINT32_MAX / 2));
    GrowBuffer(m_quadBuffer, sizeof(QuadVertex), needed);
    if (m_quadBuffer == nullptr || needed == 0) {
        return;
    }
    auto* v = static_cast<QuadVertex*>(m_quadBuffer->LockRange(0, needed));
    if (v == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_quads.size(); ++i) {
        WriteQuad(v + i * 4, m_quads[i].dest, m_quads[i].tex, m_quads[i].colours);
    }
    m_quadBuffer->Unlock();
}

void CUIDrawList::PrepareShapes() {
    if (m_shapesPrepared) {
        return;
    }
    m_shapesPrepared = true;
    std::stable_sort(m_shapes.begin(), m_shapes.end(),
                     [](const ShapeRecord& a, const ShapeRecord& b) { return a.depth < b.depth; });
    // Shapes differ in vertex count, so the first vertex of each is noted in sorted order. A line,
    // a rectangle and a triangle start at 0, 2 and 6 and need 9 vertices in all. The sort has to
    // come first, as the entries are matched to the shapes by index.
    m_shapeFirst.clear();
    uint32_t needed = 0;
    for (const ShapeRecord& shape : m_shapes) {
        // Starts at zero vertices, so a shape of unknown type takes no room but still gets its
        // entry, keeping both lists the same length.
        ShapeKind kind{0, D3DPT_POINTLIST, 0};
        KindOf(shape.type, &kind);
        m_shapeFirst.push_back(needed);
        needed += kind.vertices;
    }
    GrowBuffer(m_shapeBuffer, sizeof(ShapeVertex), needed);
    if (m_shapeBuffer == nullptr || needed == 0) {
        return;
    }
    auto* v = static_cast<ShapeVertex*>(m_shapeBuffer->LockRange(0, needed));
    if (v == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_shapes.size(); ++i) {
        WriteShape(v + m_shapeFirst[i], m_shapes[i].points, m_shapes[i].type, m_shapes[i].colour);
    }
    m_shapeBuffer->Unlock();
}

// Merges the four sorted queues, one depth per pass. Within a depth the order is quads, shapes,
// models, texts, so text lies on top. With quads at 1 and 3, a shape at 2 and a text at 1, it
// draws quad, text, shape, quad. The records are kept, so a second call draws the same set again.
void CUIDrawList::Flush() {
    if (m_quads.empty() && m_shapes.empty() && m_models.empty() && m_texts.empty()) {
        return;
    }
    PrepareQuads();
    PrepareShapes();
    auto byDepth = [](const auto& a, const auto& b) { return a.depth < b.depth; };
    std::stable_sort(m_models.begin(), m_models.end(), byDepth);
    std::stable_sort(m_texts.begin(), m_texts.end(), byDepth);

    IDirect3DDevice9* device = m_render->GetDevice();
    size_t q = 0, s = 0, m = 0, t = 0;
    while (q < m_quads.size() || s < m_shapes.size() || m < m_models.size() || t < m_texts.size()) {
        // The smallest depth at the heads of the queues. It belongs to at least one unfinished
        // queue, so each pass moves forward; a record at UINT32_MAX itself is still matched.
        uint32_t depth = UINT32_MAX;
        if (q < m_quads.size())
            depth = std::min(depth, m_quads[q].depth);
        if (s < m_shapes.size())
            depth = std::min(depth, m_shapes[s].depth);
        if (m < m_models.size())
            depth = std::min(depth, m_models[m].depth);
        if (t < m_texts.size())
            depth = std::min(depth, m_texts[t].depth);

        if (q < m_quads.size() && m_quads[q].depth == depth) {
            // Buffer and vertex format are set again for each depth, because shapes, models and
            // texts drawn in between may have changed them.
            m_render->SetVertexBuffer(0, m_quadBuffer);
            device->SetFVF(kQuadFvf);
            for (; q < m_quads.size() && m_quads[q].depth == depth; ++q) {
                SetWorld(m_quads[q].world);
                m_render->SetTexture(0, m_quads[q].texture);
                // Without a buffer the quad is skipped but q still advances, or the outer loop
                // would not end.
                if (m_quadBuffer != nullptr) {
                    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<uint32_t>(q * 4), 2);
                }
            }
        }
        if (s < m_shapes.size() && m_shapes[s].depth == depth) {
            m_render->SetTexture(0, 0);
            m_render->SetVertexBuffer(0, m_shapeBuffer);
            device->SetFVF(kShapeFvf);
            for (; s < m_shapes.size() && m_shapes[s].depth == depth; ++s) {
                ShapeKind kind;
                if (m_shapeBuffer == nullptr || !KindOf(m_shapes[s].type, &kind)) {
                    continue;
                }
                SetWorld(m_shapes[s].world);
                device->DrawPrimitive(kind.primitive, m_shapeFirst[s], kind.primitives);
            }
        }
        if (m < m_models.size() && m_models[m].depth == depth) {
            // One pair of calls serves all models of this depth. The flat states must be back
            // before the texts below and the next depth are drawn.
            BeginModels();
            for (; m < m_models.size() && m_models[m].depth == depth; ++m) {
                DrawModel(m_models[m]);
            }
            EndModels();
        }
        for (; t < m_texts.size() && m_texts[t].depth == depth; ++t) {
            DrawTextNow(m_texts[t]);
        }
    }
}

// Cuts source rows into bands and gives each a top and bottom colour, fading the alpha between two
// limits. The limits are compared with y on the target, not with source rows. Colour is full on
// limitA's side and transparent on limitB's; equal limits mean no fade.
std::vector<CUIDrawList::Band> CUIDrawList::FadedBands(int32_t count, int32_t y, int32_t srcTop,
                                                       int32_t srcBottom, uint32_t colour,
                                                       int32_t limitA, int32_t limitB) {
    std::vector<Band> bands;
    const int32_t h = srcBottom - srcTop;
    if (h <= 0) {
        return bands;
    }
    // A count of 0 or less takes one band per ten rows and one more: 35 rows give 4 bands.
    const int32_t n = count > 0 ? count : h / 10 + 1;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    // The colour of an edge; an edge exactly on a limit keeps the value of the same edge
    // of the band before.
    uint32_t previousTop = colour;
    uint32_t previousBottom = colour;
    auto edgeColour = [&](int32_t edge, uint32_t& previous) {
        uint32_t result = previous;
        const int32_t a = limitA;
        const int32_t b = limitB;
        if (a > b) {
            if (edge > a) {
                result = colour;
            } else if (edge < b) {
                result = rgb;
            } else if (edge != a && edge != b) {
                // Linear between the limits: with a = 200 and b = 100, edge 150 gives 50 * 255 /
                // 100 = 127, so an opaque colour gets alpha 127. The case below mirrors this for a
                // < b.
                const auto alpha = static_cast<uint32_t>((edge - b) * 255 / (a - b));
                result = rgb | ((alpha << 24) & colour & 0xFF000000u);
            }
        } else if (a < b) {
            if (edge > b) {
                result = rgb;
            } else if (edge < a) {
                result = colour;
            } else if (edge != a && edge != b) {
                const auto alpha = static_cast<uint32_t>((b - edge) * 255 / (b - a));
                result = rgb | ((alpha << 24) & colour & 0xFF000000u);
            }
        } else {
            result = colour;
        }
        previous = result;
        return result;
    };
    for (int32_t i = 0; i < n; ++i) {
        Band band;
        // Offsets are computed from the start each time, so rounding does not add up and bands
        // meet without gaps: 35 rows in 4 bands start at 0, 8, 17 and 26, and the last ends at 35.
        // The product is taken in 64 bits to avoid overflow.
        const auto offset = static_cast<int32_t>(int64_t{i} * h / n);
        band.srcTop = srcTop + offset;
        band.srcBottom =
            i + 1 == n ? srcBottom : srcTop + static_cast<int32_t>(int64_t{i + 1} * h / n);
        band.y = y + offset;
        band.topColour = edgeColour(band.y, previousTop);
        // Top and bottom edges remember their previous value separately, so an edge on a limit
        // repeats the colour of its own kind.
        band.bottomColour = edgeColour(y + (band.srcBottom - srcTop), previousBottom);
        bands.push_back(band);
    }
    return bands;
}

// A render item is queued or drawn exactly like any other model, with the same lifetime rule.
void CUIDrawList::AddRenderItem(const RECT& viewport, uint32_t depth, CUIRenderItem* item) {
    AddModel(viewport, depth, item);
}

namespace {

// A band count for a source of height h: 0 takes the default; more bands than rows would
// only add empty ones, so a caller's huge count costs no more than one band per row.
int32_t BandCount(int32_t count, int32_t h, int32_t perDefault) {
    // With 35 rows and perDefault 2, a count of 0 gives 18 bands and a count of 500 is cut to 35.
    const int32_t n = count > 0 ? count : h / perDefault + 1;
    return std::min(n, std::max(h, 1));
}

// 0 for an empty, inverted or overflowing source.
int32_t SourceHeight(const RECT& src) {
    // The difference is taken in 64 bits, as extreme edges would overflow 32.
    const int64_t h = int64_t{src.bottom} - src.top;
    return h > 0 && h <= INT32_MAX ? static_cast<int32_t>(h) : 0;
}

// Band i of n over the source rows: rows [top + i * h / n, top + (i + 1) * h / n), the
// last one to the bottom.
RECT BandRect(const RECT& src, int32_t i, int32_t n) {
    // Expects a source that passed SourceHeight, so the difference fits and is positive. Held in
    // 64 bits, it keeps i * h from overflowing.
    const int64_t h = src.bottom - src.top;
    RECT band = src;
    band.top = src.top + static_cast<int32_t>(i * h / n);
    band.bottom = i + 1 == n ? src.bottom : src.top + static_cast<int32_t>((i + 1) * h / n);
    return band;
}

} // namespace

// Draws the picture band by band, each moved down by its offset in the source so the bands join
// up. Every band gets the same matrix and the same four colours, so a gradient in them starts anew
// in each band.
void CUIDrawList::DrawStretchedPieces(int32_t count, float x, float y, uint32_t picture,
                                      const RECT& src, uint32_t c0, uint32_t c1, uint32_t c2,
                                      uint32_t c3, const D3DXMATRIX* matrix) {
    const int32_t h = SourceHeight(src);
    if (h <= 0) {
        return;
    }
    const int32_t n = BandCount(count, h, 2);
    for (int32_t i = 0; i < n; ++i) {
        const RECT band = BandRect(src, i, n);
        Ctl2D::CUIPiece piece;
        piece.DrawPictureTransformed(x, y + static_cast<float>(band.top - src.top), picture, &band,
                                     c0, c1, c2, c3, matrix);
    }
}

// Every band gets the same amplitude, phase and period; only its y and its source rows differ from
// one band to the next.
void CUIDrawList::DrawTransformedPieces(int32_t count, float x, float y, uint32_t picture,
                                        const RECT& src, uint32_t colour, float amplitude,
                                        float phase, float period) {
    const int32_t h = SourceHeight(src);
    if (h <= 0) {
        return;
    }
    const int32_t n = BandCount(count, h, 2);
    for (int32_t i = 0; i < n; ++i) {
        const RECT band = BandRect(src, i, n);
        Ctl2D::CUIPiece piece;
        piece.DrawPictureWave(x, y + static_cast<float>(band.top - src.top), picture, &band, colour,
                              amplitude, phase, period);
    }
}

void CUIDrawList::DrawFadedPieces(int32_t count, float x, float y, uint32_t picture,
                                  const RECT& src, uint32_t colour, int32_t limitA,
                                  int32_t limitB) {
    const int32_t h = SourceHeight(src);
    if (h <= 0) {
        return;
    }
    // The count is settled here, so FadedBands gets a positive number and does not apply its own
    // default.
    const int32_t n = BandCount(count, h, 10);
    const auto bands =
        FadedBands(n, static_cast<int32_t>(y), src.top, src.bottom, colour, limitA, limitB);
    for (const Band& b : bands) {
        const RECT band{src.left, b.srcTop, src.right, b.srcBottom};
        Ctl2D::CUIPiece piece;
        // Both upper corners take the top colour and both lower ones the bottom colour, so the
        // fade runs only downwards.
        piece.DrawPictureGradient(x, y + static_cast<float>(b.srcTop - src.top), picture, &band,
                                  b.topColour, b.topColour, b.bottomColour, b.bottomColour);
    }
}
