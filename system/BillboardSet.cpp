/*
 * Lends quad records from a shared pool to billboard sets and draws each set as one batch.
 * CreateInstance fills the pool for the first set, CreateBillboard takes records from it, and
 * ClearBillboards or the destructor gives them back. In the scene pass OnUpdate refreshes the
 * world matrix and OnCollect queues a visible set with its distance as sort key. Render then turns
 * the quads towards the camera on the CPU and appends them to the shared dynamic buffers.
 */
#include "system/BillboardSet.h"

#include <vector>

#include "platform/gfx/D3d9.h"
#include "system/CameraMgr.h"
#include "system/HwBuffer.h"
#include "system/HwBufferMgrD3D.h"
#include "system/LogMgr.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/SceneView.h"

namespace {

// The field order and the size, 12 + 4 + 8 = 24 bytes, must match kBillboardFvf: position, diffuse
// colour, one texture coordinate pair.
struct BillboardVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(BillboardVertex) == 24);

constexpr uint32_t kBillboardFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142

// The pool: free records on a stack, and the sets alive.
std::vector<Billboard*> s_free;
uint32_t s_liveSets = 0;

const D3DXVECTOR2 kCorners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
const float kCornerUv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

void SetTranslation(D3DXMATRIX* m, const D3DXVECTOR3& p) {
    m->m[3][0] = p.x;
    m->m[3][1] = p.y;
    m->m[3][2] = p.z;
}

} // namespace

// The node's world rotation is left out on purpose of facing the camera: a turned parent moves the
// quads but does not tilt them.
void FacingWorldMatrix(const CSceneNode& node, D3DXMATRIX* out) {
    const D3DXVECTOR3& s = node.GetWorldScale();
    D3DXMatrixScaling(out, s.x, s.y, s.z);
    SetTranslation(out, node.GetWorldPosition());
}

float DistanceToEyeSq(const CSceneNode& node) {
    const D3DXVECTOR3 eye =
        g_pCameraMgr != nullptr ? g_pCameraMgr->GetCamera()->GetEye() : CurrentSceneView().eye;
    const D3DXVECTOR3 d = node.GetWorldPosition() - eye;
    return D3DXVec3LengthSq(&d);
}

CBillboardSet::CBillboardSet() {
    lighting = false;
    D3DXMatrixIdentity(&m_world);
}

CBillboardSet* CBillboardSet::CreateInstance() {
    if (s_liveSets == 0) {
        // Room for every record at once, so giving records back never makes the vector grow.
        s_free.reserve(kPoolSize);
        for (uint32_t i = 0; i < kPoolSize; ++i) {
            s_free.push_back(new Billboard);
        }
    }
    ++s_liveSets;
    return new CBillboardSet;
}

CBillboardSet::~CBillboardSet() {
    // This set's records must be back on the stack before the count drops, or the last set would
    // delete the pool without them.
    ClearBillboards();
    if (s_liveSets > 0 && --s_liveSets == 0) {
        for (Billboard* b : s_free) {
            delete b;
        }
        s_free.clear();
    }
}

std::size_t CBillboardSet::FreeRecords() {
    return s_free.size();
}

Billboard* CBillboardSet::CreateBillboard(const D3DXVECTOR3& position, const D3DXVECTOR2& size) {
    if (s_free.empty()) {
        if (g_pLogMgr != nullptr) {
            g_pLogMgr->Log(LOG_ERROR, "BillboardSet", 175, "CBillboardSet::CreateBillboard",
                           "Billboard pool exhausted!");
        }
        return nullptr;
    }
    Billboard* b = s_free.back();
    s_free.pop_back();
    // A reused record still holds its last user's values, so each field is written again.
    b->position = position;
    b->width = size.x;
    b->height = size.y;
    b->rotation = 0;
    b->colour = 0xFFFFFFFF;
    m_billboards.push_back(b);
    return b;
}

void CBillboardSet::ClearBillboards() {
    for (Billboard* b : m_billboards) {
        s_free.push_back(b);
    }
    m_billboards.clear();
}

void CBillboardSet::OnUpdate() {
    FacingWorldMatrix(*this, &m_world);
}

void CBillboardSet::OnCollect() {
    if (visible && g_pRenderQueue != nullptr) {
        sortKey = DistanceToEyeSq(*this);
        g_pRenderQueue->AddRenderable(this);
    }
}

void CBillboardSet::Render() {
    if (m_billboards.empty() || g_pRenderSysD3D == nullptr || g_pHwBufferMgr == nullptr) {
        return;
    }
    const auto n = static_cast<uint32_t>(m_billboards.size());
    ApplyRenderStates();
    g_pRenderSysD3D->SetWorldMatrix(&m_world);

    CHwVtxBufferD3D* vertices = g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColorTex);
    CHwIdxBufferD3D* indexes = g_pHwBufferMgr->GetDynamicIndexBuffer();
    if (vertices == nullptr || indexes == nullptr) {
        return;
    }
    uint32_t firstVertex = 0;
    auto* v = static_cast<BillboardVertex*>(vertices->LockAppend(&firstVertex, 4 * n));
    if (v == nullptr) {
        return;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Without a camera manager the identity stands in, and the quads keep the set's own axes.
    const D3DXMATRIX& inverseView =
        g_pCameraMgr != nullptr ? g_pCameraMgr->GetInverseView() : identity;
    for (const Billboard* b : m_billboards) {
        D3DXMATRIX m;
        D3DXMatrixRotationZ(&m, b->rotation);
        // The order of the two steps makes the mode. A position set before the product is turned
        // with the quad, so it runs along the camera's axes; one set after it overwrites the
        // translation and stays along the set's axes.
        if (orientation == 1) {
            SetTranslation(&m, b->position);
            D3DXMatrixMultiply(&m, &m, &inverseView);
        } else if (orientation == 0) {
            D3DXMatrixMultiply(&m, &m, &inverseView);
            SetTranslation(&m, b->position);
        }
        // Rows 0 and 1 are the quad's own x and y axes, so the size applies before the rotation
        // and leaves the position in row 3 alone. A width of 10 puts the corners at -5 and 5 along
        // x.
        for (int c = 0; c < 4; ++c) {
            m.m[0][c] *= b->width;
            m.m[1][c] *= b->height;
        }
        D3DXVECTOR4 out[4];
        D3DXVec2TransformArray(out, sizeof(D3DXVECTOR4), kCorners, sizeof(D3DXVECTOR2), &m, 4);
        for (int c = 0; c < 4; ++c) {
            *v++ = BillboardVertex{out[c].x,  out[c].y,        out[c].z,
                                   b->colour, kCornerUv[c][0], kCornerUv[c][1]};
        }
    }
    // Unlocked before the index lock, so the early return below leaves no buffer locked.
    vertices->Unlock();

    uint32_t firstIndex = 0;
    auto* idx = static_cast<uint16_t*>(indexes->LockAppend(&firstIndex, 6 * n));
    if (idx == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Indexes count from this batch's first vertex, since the draw call adds firstVertex. Quad
        // 1 gives 4, 6, 5 and 5, 6, 7; a full pool ends at 4 * 255 + 3 = 1023, well within 16
        // bits.
        const auto f = static_cast<uint16_t>(4 * i);
        const uint16_t quad[6] = {f,
                                  static_cast<uint16_t>(f + 2),
                                  static_cast<uint16_t>(f + 1),
                                  static_cast<uint16_t>(f + 1),
                                  static_cast<uint16_t>(f + 2),
                                  static_cast<uint16_t>(f + 3)};
        for (uint16_t k : quad) {
            *idx++ = k;
        }
    }
    indexes->Unlock();

    g_pRenderSysD3D->SetTexture(0, texture);
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    device->SetFVF(kBillboardFvf);
    g_pRenderSysD3D->SetVertexBuffer(0, vertices);
    g_pRenderSysD3D->SetIndexBuffer(indexes);
    // Three quads make 12 vertices, 18 indexes and 6 triangles.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<int32_t>(firstVertex), 0, 4 * n,
                                 firstIndex, 2 * n);
}
