/*
 * Keeps a fixed set of vertex slots: pair k sits at 3k and 3k + 1, the middle of segment k at 3k +
 * 2. Create fixes colours, texture coordinates and indexes per slot; Shift and AddPoints then move
 * only positions through the slots, so the fade stays at the newest end. Each sample needs Shift
 * first and AddPoints second. Render copies both arrays into the dynamic buffers and draws them in
 * one call.
 */
#include "system/RibbonTrail.h"

#include <cstring>

#include "platform/gfx/D3d9.h"
#include "system/HwBuffer.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"

namespace {

constexpr uint32_t kRibbonFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142
// The most segments whose 12N indexes still fit the 2,048-entry dynamic index ring.
constexpr uint32_t kMaxSegments = 170;

} // namespace

void CRibbonTrail::Create(uint32_t segments, uint32_t texture, uint32_t colour) {
    Release();
    // 170 x 12 is 2,040 indexes; 171 would need 2,052.
    if (segments > kMaxSegments) {
        segments = kMaxSegments;
    }
    m_segments = segments;
    m_texture = texture;
    if (segments == 0) {
        return;
    }
    const uint32_t n = segments;
    // N + 1 pairs and N middles: 4 segments take 10 + 4 = 14 vertices and 48 indexes.
    m_vertices.assign(3 * n + 2, RibbonVertex{0, 0, 0, 0, 0, 0});
    m_indexes.assign(12 * n, 0);
    // Pair 0 is the newest and fully transparent; the colour reaches full strength from the
    // first middle on.
    for (uint32_t k = 0; k <= n; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(n);
        const uint32_t c = k == 0 ? 0u : colour;
        m_vertices[3 * k] = RibbonVertex{0, 0, 0, c, u, 0};
        m_vertices[3 * k + 1] = RibbonVertex{0, 0, 0, c, u, 1};
    }
    for (uint32_t i = 0; i < n; ++i) {
        const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        m_vertices[3 * i + 2] = RibbonVertex{0, 0, 0, colour, u, 0.5f};
        const auto f = static_cast<uint16_t>(3 * i);
        // Four triangles meet at the middle f + 2, between the pair f, f + 1 and the next pair f +
        // 3, f + 4. Segment 1 gives 3 4 5, 3 5 6, 5 4 7 and 6 5 7.
        const uint16_t tri[12] = {f,
                                  static_cast<uint16_t>(f + 1),
                                  static_cast<uint16_t>(f + 2),
                                  f,
                                  static_cast<uint16_t>(f + 2),
                                  static_cast<uint16_t>(f + 3),
                                  static_cast<uint16_t>(f + 2),
                                  static_cast<uint16_t>(f + 1),
                                  static_cast<uint16_t>(f + 4),
                                  static_cast<uint16_t>(f + 3),
                                  static_cast<uint16_t>(f + 2),
                                  static_cast<uint16_t>(f + 4)};
        std::memcpy(&m_indexes[12 * i], tri, sizeof(tri));
    }
}

void CRibbonTrail::SetPosition(uint32_t vertex, const D3DXVECTOR3& p) {
    m_vertices[vertex].x = p.x;
    m_vertices[vertex].y = p.y;
    m_vertices[vertex].z = p.z;
}

D3DXVECTOR3 CRibbonTrail::Position(uint32_t vertex) const {
    const RibbonVertex& v = m_vertices[vertex];
    return D3DXVECTOR3(v.x, v.y, v.z);
}

void CRibbonTrail::Shift() {
    const uint32_t n = m_segments;
    if (n != 0) {
        // Runs from the oldest end so nothing is overwritten before it is copied. With 3 segments,
        // pair 2 goes to 3 and middle 1 to 2, then pair 1 to 2 and middle 0 to 1; pair 0 goes to 1
        // last.
        for (uint32_t s = n - 1; s >= 1; --s) {
            SetPosition(3 * (s + 1), Position(3 * s));
            SetPosition(3 * (s + 1) + 1, Position(3 * s + 1));
            SetPosition(3 * s + 2, Position(3 * (s - 1) + 2));
        }
        SetPosition(3, Position(0));
        SetPosition(4, Position(1));
    }
    if (m_full == 0) {
        ++m_samples;
    }
}

void CRibbonTrail::AddPoints(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    if (m_segments == 0) {
        return;
    }
    // Carries the line from a through b as far again past b: x of 1 and 3 gives 5.
    const D3DXVECTOR3 first = a + (b - a) * 2.0f;
    const D3DXVECTOR3 second(c.x, c.y + 0.5f, c.z);
    SetPosition(0, first);
    SetPosition(1, second);
    // The middle is the average of segment 0's four corners. Vertices 3 and 4 hold the previous
    // newest pair only once Shift has run.
    const D3DXVECTOR3 midFirst = (first + Position(3)) * 0.5f;
    const D3DXVECTOR3 midSecond = (second + Position(4)) * 0.5f;
    SetPosition(2, (midFirst + midSecond) * 0.5f);
}

void CRibbonTrail::Render(IDirect3DDevice9* device) {
    const uint32_t n = m_segments;
    // Slots start at the origin. N + 1 samples fill all the pairs, and 2N is never fewer, so a
    // fresh trail draws no unfilled slot.
    if (n == 0 || m_samples < 2 * n || g_pRenderSysD3D == nullptr || g_pHwBufferMgr == nullptr) {
        return;
    }
    m_full = 1;
    if (device == nullptr) {
        device = g_pRenderSysD3D->GetDevice();
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g_pRenderSysD3D->SetWorldMatrix(&identity);
    g_pRenderSysD3D->SetTexture(0, m_texture);
    g_pRenderSysD3D->SetCullMode(CULL_NONE);
    g_pRenderSysD3D->SetBlendFunc(BLEND_SRCALPHA, BLEND_ONE);
    g_pRenderSysD3D->SetDepthState(true, true);

    CHwVtxBufferD3D* vertices = g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColorTex);
    CHwIdxBufferD3D* indexes = g_pHwBufferMgr->GetDynamicIndexBuffer();
    if (vertices == nullptr || indexes == nullptr) {
        return;
    }
    const auto vertexCount = static_cast<uint32_t>(m_vertices.size());
    const auto indexCount = static_cast<uint32_t>(m_indexes.size());
    uint32_t firstVertex = 0;
    void* v = vertices->LockAppend(&firstVertex, vertexCount);
    if (v == nullptr) {
        return;
    }
    std::memcpy(v, m_vertices.data(), vertexCount * sizeof(RibbonVertex));
    vertices->Unlock();
    uint32_t firstIndex = 0;
    void* idx = indexes->LockAppend(&firstIndex, indexCount);
    if (idx == nullptr) {
        return;
    }
    std::memcpy(idx, m_indexes.data(), indexCount * sizeof(uint16_t));
    indexes->Unlock();
    g_pRenderSysD3D->SetVertexBuffer(0, vertices);
    g_pRenderSysD3D->SetIndexBuffer(indexes);
    device->SetFVF(kRibbonFvf);
    // The indexes count from 0, so the device adds firstVertex: with 100 there, index 3 reads
    // vertex 103.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<int32_t>(firstVertex), 0,
                                 vertexCount, firstIndex, 4 * n);
}

// With no segments left, AddPoints and Render return at once and Shift moves nothing.
void CRibbonTrail::Release() {
    m_segments = 0;
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_indexes.clear();
    m_indexes.shrink_to_fit();
}
